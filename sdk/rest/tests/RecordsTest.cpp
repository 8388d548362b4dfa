/*
 * Covers the small REST record types. Each record is written to JSON, compared with its exact
 * text, checked by a strict external parser, and read back into the type. Message and Version need
 * their key when read. Optional members are left out when unset on writing and become nullopt when
 * null or absent on reading. Unknown severities and hash algorithms throw both when writing and
 * when reading. A failed read keeps the members already read and leaves the rest as they were. The
 * last test checks that the peer parser rejects malformed JSON.
 */
#include <halvoran/application/core/restful/Records.h>

#include "JsonPeer.h"
#include "testing/MessageOf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Halvoran::Application::Core;
using namespace Halvoran::Application::Core::Restful;
using Halvoran::UserManagement::QzPassword;
using Halvoran::UserManagement::QzUser;
using Halvoran::UserManagement::Permissions::QzLevel;
using nlohmann::json;
using testing_support::MessageOf;
using Texts = std::vector<std::string>;

TEST(Records, WrittenForms)
{
    // Each row names a case, gives the record converted to JSON and the exact text expected. Rows
    // with optional members unset show those keys omitted; for example, HashingAlgorithm{} and
    // Users{} both write {}.
    struct Row {
        char const* name;
        json written;
        char const* text;
    } const rows[] = {
        {"message", Message{"Bad \"id\""}, R"({"message":"Bad \"id\""})"},
        {"empty message", Message{}, R"({"message":""})"},
        {"version", Version{"3"}, R"({"version":"3"})"},
        {"coredumps", Coredumps{{"core.1", "core.2"}}, R"({"coredumps":["core.1","core.2"]})"},
        {"partial reset", PartialReset{}, R"({"only":[]})"},
        {"hashing", HashingAlgorithm{CryptographicHashAlgorithm::SHA256}, R"({"algorithm_type":"SHA256"})"},
        {"no hashing", HashingAlgorithm{}, "{}"},
        {"logs", Logs{.level = QZLS_WARN}, R"({"level":"Warning"})"},
        {"all logs", Logs{std::vector{QZLS_DEBUG, QZLS_SYSLOG}, QZLS_INFO, Texts{"a"}},
         R"({"available_levels":["Debug","Syslog"],"level":"Info","logs":["a"]})"},
        {"no users", Users{}, "{}"},
        {"users", Users{std::vector{QzLevel::User}, std::vector{QzUser("1", "ann", QzPassword("pw"), QzLevel::User)}},
         R"({"available_permission_levels":["User"],"users":[{"id":"1","permission_level":"User","username":"ann"}]})"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // dump() emits compact text with keys in alphabetical order, so each row's text must
        // follow that order.
        EXPECT_EQ(row.written.dump(), row.text);
        // The external peer must also accept the written text as JSON and read it back.
        rest_testing::ExpectPeerReadsBack(row.written);
    }
}

TEST(Records, ReadBack)
{
    EXPECT_EQ(json(Message{"m"}).get<Message>().message, "m");
    EXPECT_EQ(json(Version{"3"}).get<Version>().version, "3");
    EXPECT_EQ(json(Coredumps{{"a"}}).get<Coredumps>().coredumps, Texts{"a"});
    EXPECT_EQ(json(PartialReset{{"network", "time"}}).get<PartialReset>().only, (Texts{"network", "time"}));
    // The algorithm is read from an integer, here 1, while it is written as its name, "SHA256".
    EXPECT_EQ(json::parse(R"({"algorithm_type":1})").get<HashingAlgorithm>().algorithm_type,
              CryptographicHashAlgorithm::SHA256);
    EXPECT_EQ(json::parse("{}").get<HashingAlgorithm>().algorithm_type, std::nullopt);

    // Severity names match regardless of case, so "WARNING" reads as QZLS_WARN. An empty array
    // stays an empty vector, and null becomes nullopt.
    auto const logs = json::parse(R"({"available_levels":[],"level":"WARNING","logs":null})").get<Logs>();
    EXPECT_EQ(logs.available_levels, std::vector<QzLogSeverity>{});
    EXPECT_EQ(logs.level, QZLS_WARN);
    EXPECT_EQ(logs.logs, std::nullopt);

    auto const users = json::parse(R"({"users":[{"id":"1","username":"ann","password":"pw","permission_level":"User"}],)"
                                   R"("available_permission_levels":null})")
                           .get<Users>();
    EXPECT_EQ(users.users, std::vector{QzUser("1", "ann", QzPassword("pw"), QzLevel::User)});
    EXPECT_EQ(users.available_permission_levels, std::nullopt);
    // A non-object body reads as a Users with no users rather than failing.
    EXPECT_EQ(json::parse("[]").get<Users>().users, std::nullopt);
}

TEST(Records, ReadingFailures)
{
    // Message and Version need their key: a missing one throws json::out_of_range, unlike the
    // optional members of the other records.
    EXPECT_THROW(json::parse("{}").get<Message>(), json::out_of_range);
    EXPECT_THROW(json::parse("{}").get<Version>(), json::out_of_range);
    EXPECT_THROW(json::parse(R"({"coredumps":"x"})").get<Coredumps>(), json::type_error);
    EXPECT_THROW(json::parse("[]").get<PartialReset>(), json::type_error);
    // A single non-string entry inside logs fails the whole read with json::type_error.
    EXPECT_THROW(json::parse(R"({"level":"Info","logs":[1]})").get<Logs>(), json::type_error);
    // The message quotes the name in lower case, which shows the input is folded before the
    // lookup.
    EXPECT_EQ(MessageOf<std::runtime_error>([] { json::parse(R"({"level":"LOUD"})").get<Logs>(); }),
              "Unrecognised QzLogSeverity value: loud");
    EXPECT_EQ(MessageOf<std::runtime_error>([] { json::parse(R"({"algorithm_type":2})").get<HashingAlgorithm>(); }),
              "Unrecognised CryptographicHashAlgorithm value: 2");
    // Writing is strict too: an unnamed severity, whether alone or inside available_levels, throws
    // rather than falling back to a default name.
    EXPECT_EQ(MessageOf<std::runtime_error>([] { json(Logs{.level = static_cast<QzLogSeverity>(5)}); }),
              "Unrecognised QzLogSeverity value: 5");
    EXPECT_EQ(MessageOf<std::runtime_error>(
                  [] { json(Logs{.available_levels = std::vector{static_cast<QzLogSeverity>(7)}}); }),
              "Unrecognised QzLogSeverity value: 7");
    EXPECT_EQ(MessageOf<std::runtime_error>(
                  [] { json(HashingAlgorithm{static_cast<CryptographicHashAlgorithm>(9)}); }),
              "Unrecognised CryptographicHashAlgorithm value: 9");
    // Users inside the list go through the QzUser reader, so its level error comes through
    // unchanged.
    EXPECT_EQ(MessageOf<std::runtime_error>(
                  [] { json::parse(R"({"users":[{"permission_level":"Root"}]})").get<Users>(); }),
              "Root is not a valid permission level");
}

// Refusing an algorithm quotes it; a value too deep to write out is refused
// for its depth before anything descends into it.
TEST(Records, DeepAlgorithmIsRefusedForItsDepth)
{
    // Builds {"algorithm_type": ...} whose value is depth arrays nested inside each other; for
    // example, depth 2 gives [[]].
    auto const nested = [](std::size_t depth) {
        return json::parse(R"({"algorithm_type":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
    };
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { nested(512).get<HashingAlgorithm>(); }),
              "Unrecognised CryptographicHashAlgorithm value: " + std::string(512, '[') + std::string(512, ']'));
    // One level past 512 is refused with the depth message instead of the unrecognised-value
    // message.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { nested(513).get<HashingAlgorithm>(); }),
              "JSON nested deeper than 512 levels");
    // At 100000 levels the refusal is the same, and the call returns normally with the exception.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { nested(100000).get<HashingAlgorithm>(); }),
              "JSON nested deeper than 512 levels");
}

TEST(Records, FailedListKeepsItsMember)
{
    // Every member starts with an old value, so a partial read shows which members changed.
    Logs logs{std::vector{QZLS_ERROR}, QZLS_ERROR, Texts{"old"}};
    EXPECT_THROW(json::parse(R"({"available_levels":["Info"],"level":"Info","logs":[1]})").get_to(logs),
                 json::type_error);
    // available_levels and level were read before logs failed, and they keep their new values. The
    // read goes member by member, unlike QzUser's.
    EXPECT_EQ(logs.available_levels, std::vector{QZLS_INFO});
    EXPECT_EQ(logs.level, QZLS_INFO);
    // logs keeps its old value, because the bad entry aborted only its own conversion.
    EXPECT_EQ(logs.logs, Texts{"old"});
}

} // namespace

namespace {

// The peer is a real, strict parser: what it refuses fails the tests above.
TEST(JsonPeer, RefusesWhatIsNotJson)
{
    // Single quotes, a trailing comma, NaN, a string byte that is not valid UTF-8, and trailing
    // text must each be refused.
    for (auto const* text : {"{'a':1}", "{\"a\":1,}", "NaN", "\"\xff\"", "{\"a\":1} x"}) {
        SCOPED_TRACE(text);
        // A refusal is reported as text starting with "(refused", not as an error. The second call
        // only puts the output into the failure message.
        EXPECT_TRUE(rest_testing::PythonReserialised(text).starts_with("(refused")) << rest_testing::PythonReserialised(text);
    }
    EXPECT_EQ(rest_testing::PythonReserialised(R"({ "b" : [1, "\u00e9"], "a" : null })"), "{\"a\":null,\"b\":[1,\"\xc3\xa9\"]}");
}

} // namespace
