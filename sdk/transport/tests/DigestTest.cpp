/*
 * Checks the digest authentication helpers: parsing a server challenge into a DigestInfo,
 * computing the response hash, generating client nonces and formatting the answer header.
 * Malformed and hostile input pins down which texts give empty fields, which throw
 * std::out_of_range and which throw std::invalid_argument.
 */
#include <halvoran/web/digest/Digest.h>

#include <boost/beast/core/detail/base64.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace Halvoran::Web::Digest;

TEST(Digest, ParsesAChallenge)
{
    auto const info = Helpers::ProcessDigestInfo(R"(Digest realm="r", nonce="n", qop="auth", opaque="o", algorithm="MD5")");
    EXPECT_EQ(info.realm, "r");
    EXPECT_EQ(info.nonce, "n");
    EXPECT_EQ(info.qop, "auth");
    EXPECT_EQ(info.opaque, "o");
    EXPECT_EQ(info.algorithm, "MD5");
    EXPECT_TRUE(info.nc.empty() && info.username.empty() && info.response.empty() && info.cnonce.empty());
}

TEST(Digest, ChallengeEdgeCases)
{
    // A lowercase scheme or a capitalised key yields nothing, and unknown keys are ignored. A
    // repeated key keeps its last value. An unquoted value ends at its first '=', so abc== gives
    // abc. With a space after '=', the space is kept and only the closing quote is dropped.
    struct Case {
        char const* text;
        char const* realm;
        char const* nonce;
    } const cases[] = {
        {"digest realm=\"r\"", "", ""},
        {"Digest", "", ""},
        {"", "", ""},
        {"Digest nonce=\"abc==\"", "", "abc=="},
        {"Digest nonce=abc==", "", "abc"},
        {"Digest realm= \"r\"", " \"r", ""},
        {"Digest Realm=\"r\", stale=true, domain=\"/\"", "", ""},
        {"Digest nonce=\"a\", nonce=\"b\"", "", "b"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const info = Helpers::ProcessDigestInfo(c.text);
        EXPECT_EQ(info.realm, c.realm);
        EXPECT_EQ(info.nonce, c.nonce);
    }
}

TEST(Digest, ItemWithoutEqualsThrows)
{
    // Each text has an item with no '=': the empty one after a trailing space or comma, auth-int
    // split off at the comma inside the quoted qop, and the empty one between two commas.
    for (char const* text : {"Digest ", "Digest realm=\"r\",", "Digest qop=\"auth,auth-int\"", "Digest a=1,,b=2"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Helpers::ProcessDigestInfo(text), std::out_of_range);
    }
}

TEST(Digest, ResponseMatchesTheRfc2617Example)
{
    DigestInfo info;
    info.realm = "testrealm@host.com";
    info.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    info.nc = "00000001";
    info.cnonce = "0a4f113b";
    info.qop = "auth";
    EXPECT_EQ(Helpers::CalculateDigestResponse(info, "Mufasa", "Circle Of Life", "GET", "/dir/index.html"),
              "6629fae49393a05397450978507c4ef1");
}

TEST(Digest, NoncesDifferAndCarryTheTime)
{
    auto const first = Helpers::GenerateNonce();
    auto const second = Helpers::GenerateNonce();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.substr(62), "==");
    // 64 base64 characters with two padding characters decode to 64 / 4 * 3 - 2 = 46 bytes, so the
    // buffer is sized exactly.
    std::string decoded(46, '\0');
    auto const [written, read] = boost::beast::detail::base64::decode(decoded.data(), first.data(), first.size());
    decoded.resize(written);
    ASSERT_EQ(decoded.size(), 46u);
    EXPECT_EQ(decoded[13], ':');
    EXPECT_EQ(decoded.substr(10, 3), "000");
}

TEST(Digest, AnswerHasNineFieldsInOrder)
{
    DigestInfo info;
    info.username = "admin";
    info.realm = "r";
    info.nonce = "n";
    info.response = "0123";
    info.qop = "auth";
    info.nc = "00000001";
    info.cnonce = "c";
    EXPECT_EQ(Helpers::BuildDigestAnswer(info),
              R"(Digest username="admin", realm="r", nonce="n", algorithm="", response="0123", opaque="", )"
              R"(qop=auth, nc="00000001", cnonce="c")");
}

TEST(Digest, AnswerRefusesValuesThatCouldInjectFields)
{
    for (char const* name : {"a\"b", "a\\b", "a\r\nb"}) {
        SCOPED_TRACE(name);
        DigestInfo info;
        info.username = name;
        EXPECT_THROW(Helpers::BuildDigestAnswer(info), std::invalid_argument);
    }
    // qop goes out unquoted, so a comma in it could add a field; it is refused just as a quote,
    // backslash or line break in the username is.
    DigestInfo info;
    info.qop = "auth, nc=\"2\"";
    EXPECT_THROW(Helpers::BuildDigestAnswer(info), std::invalid_argument);
}

} // namespace
