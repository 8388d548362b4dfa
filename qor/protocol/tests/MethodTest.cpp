/*
 * Checks the SSL method enum against its string names and the Boost.Asio context methods it maps
 * to, and checks the bit values of the SSL flags. A single table drives the name, parse and
 * conversion checks, so each method is covered by all three checks at once.
 */
#include <qor/protocol/network/ssl/Method.h>

#include <qor/protocol/network/ssl/Flags.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using qor::protocol::network::ssl::Method;
using Boost = boost::asio::ssl::context_base;

TEST(Method, NamesAndBoostMethods)
{
    struct Case {
        Method method;
        char const* name;
        Boost::method boost;
    } const cases[] = {
        {Method::Sslv3, "sslv3", Boost::sslv3},   {Method::Sslv23, "sslv2_3", Boost::sslv23},
        {Method::Tlsv11, "tlsv11", Boost::tlsv11}, {Method::Tlsv12, "tlsv12", Boost::tlsv12},
        {Method::Tlsv13, "tlsv13", Boost::tlsv13}, {Method::Tls, "tls", Boost::tls},
    };
    // The map size must equal the number of table rows. This way a method added to the string map
    // without a row here fails the test.
    EXPECT_EQ(qor::type::Strings<Method>::GetMap().size(), std::size(cases));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qor::type::ToString(c.method), c.name);
        EXPECT_EQ(qor::type::FromString<Method>(c.name), c.method);
        EXPECT_EQ(qor::protocol::network::ssl::method::ToBoost(c.method), c.boost);
    }
}

TEST(Method, ValuesOutsideTheTableAreRefused)
{
    // Neither value is in the table. ToBoost must throw rather than return some Boost method for
    // them.
    for (int value : {6, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(testing_support::MessageOf<std::runtime_error>(
                      [&] { qor::protocol::network::ssl::method::ToBoost(static_cast<Method>(value)); }),
                  "Unknown SSL method");
    }
}

TEST(Flags, UseTlsAndVerifyPeerAreTheBitsOfValueOneAndTwo)
{
    using qor::protocol::network::ssl::FlagSet;
    using qor::protocol::network::ssl::Flags;
    // GetBits exposes the raw bitset, so these checks pin UseTls to bit 0 (value 1) and VerifyPeer
    // to bit 1 (value 2).
    EXPECT_EQ(FlagSet{Flags::UseTls}.GetBits().to_ulong(), 1u);
    EXPECT_EQ(FlagSet{Flags::VerifyPeer}.GetBits().to_ulong(), 2u);
    FlagSet const both{Flags::UseTls, Flags::VerifyPeer};
    EXPECT_TRUE(both.Test(Flags::UseTls));
    EXPECT_TRUE(both.Test(Flags::VerifyPeer));
    // An empty set tests false for every flag.
    EXPECT_FALSE(FlagSet{}.Test(Flags::UseTls));
}

} // namespace
