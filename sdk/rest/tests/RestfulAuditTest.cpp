/*
 * Checks the audit events raised for REST traffic, using a sink registered for each test. A
 * response event carries the code, the body, the request's unique id and the time of the call. A
 * request event carries the user name, URL, method and body. When the body parses as JSON, the
 * values of chosen keys are blanked to null at any depth; when it does not, the raw body is kept.
 * Bodies nested past the depth limit throw and raise no event.
 */
#include <halvoran/application/core/audit/RestfulAudit.h>

#include "RestTesting.h"
#include "testing/MessageOf.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace Halvoran::Application::Core::Audit::Restful;
using Halvoran::UserManagement::AuthResult;
using Halvoran::UserManagement::QzPassword;
using Halvoran::UserManagement::QzUser;
using Halvoran::Web::HttpMethod;
using rest_testing::FakeRequest;
using rest_testing::ScopedRecordingSink;
using testing_support::MessageOf;

TEST(RestfulAudit, ResponseRecord)
{
    ScopedRecordingSink sink;
    FakeRequest request("/api/x", "", HttpMethod::GET, "id-42");
    auto const before = boost::posix_time::microsec_clock::universal_time();
    AuditResponse(request, 204, "");
    // A code above 65535 is recorded as 201 here, so the 65536 part is dropped.
    AuditResponse(request, 65536 + 201, "{\"a\":1}");
    ASSERT_EQ(sink.responses.size(), 2u);
    auto const& event = sink.responses[0];
    EXPECT_EQ(event.response_code, 204);
    EXPECT_EQ(event.response_body, "");
    EXPECT_EQ(event.unique_id, "id-42");
    EXPECT_EQ(event.node_id, "NODEIDPLACEHOLDER");
    EXPECT_EQ(event.reserved, 0);
    // The timestamp, in UTC, lies between the clock reads taken before and after the calls.
    EXPECT_GE(event.time, before);
    EXPECT_LE(event.time, boost::posix_time::microsec_clock::universal_time());
    EXPECT_EQ(sink.responses[1].response_code, 201);
    EXPECT_EQ(sink.responses[1].response_body, "{\"a\":1}");
}

TEST(RestfulAudit, RequestBodiesBlankedAtEveryDepth)
{
    // Each row gives a body, the keys to blank and the body as audited. A matched key's whole
    // value becomes null, even an object, and keys inside objects within arrays are matched too.
    // Parsed bodies come back compact with sorted keys even when nothing is blanked. A top-level
    // string, non-JSON text, an empty body, trailing text and a number too large to hold are all
    // kept byte for byte.
    struct Row {
        char const* body;
        std::vector<std::string> keys;
        char const* audited;
    } const rows[] = {
        {R"({"id": 12, "permission_level": 50})", {"id"}, R"({"id":null,"permission_level":50})"},
        {R"({"username": 1})", {"id"}, R"({"username":1})"},
        {R"({ "username": 1, "id": 2 })", {}, R"({"id":2,"username":1})"},
        {R"({"users": {"id": 1, "x": 2}})", {"id"}, R"({"users":{"id":null,"x":2}})"},
        {R"({"users": [{"name": "a", "password": "p1"}, {"password": {"old": "p0"}}]})", {"password"},
         R"({"users":[{"name":"a","password":null},{"password":null}]})"},
        {R"([{"password": "p"}, 1])", {"password"}, R"([{"password":null},1])"},
        {R"("password")", {"password"}, R"("password")"},
        {"not json, password=p", {"password"}, "not json, password=p"},
        {"", {"password"}, ""},
        {R"({"password": "p"} trailing)", {"password"}, R"({"password": "p"} trailing)"},
        {R"({"password": "p", "n": 1e999})", {"password"}, R"({"password": "p", "n": 1e999})"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.body);
        ScopedRecordingSink sink;
        FakeRequest request("/api/users", row.body, HttpMethod::POST, "u-1");
        // The AuthResult is empty, since only the body matters in these rows.
        AuditRequest({}, request, row.keys);
        ASSERT_EQ(sink.requests.size(), 1u);
        EXPECT_EQ(sink.requests[0].request_body, row.audited);
    }
}

// Builds depth empty arrays nested inside each other; for example, Nested(2) is [[]].
std::string Nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// Blanking and re-serialising recurse once per level: a body nested deeper
// than the limit is refused before either runs, and nothing is audited.
TEST(RestfulAudit, DeeplyNestedBodiesAreRefused)
{
    {
        ScopedRecordingSink sink;
        FakeRequest request("/api/x", Nested(512), HttpMethod::POST);
        AuditRequest({}, request, {"password"});
        ASSERT_EQ(sink.requests.size(), 1u);
        // 512 levels are still accepted, and since the text is already compact it is audited
        // unchanged.
        EXPECT_EQ(sink.requests[0].request_body, Nested(512));
    }
    {
        ScopedRecordingSink sink;
        FakeRequest request("/api/x", R"({"password": "p", "a": )" + Nested(512) + "}", HttpMethod::POST);
        // The enclosing object adds one level, making 513, so the call throws the depth error.
        EXPECT_EQ(MessageOf<std::runtime_error>([&] { AuditRequest({}, request, {"password"}); }),
                  "JSON nested deeper than 512 levels");
        // The throw comes before the event is raised, so nothing is recorded.
        EXPECT_TRUE(sink.requests.empty());
    }

    // 50 KB that would exhaust the stack, in a child process so that a crash
    // fails this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the child as a fresh run of the test binary instead of a plain
    // fork. Inside the child, _Exit ends the process at once, without destructors or exit
    // handlers, so the exit code alone carries the result. The code is 0 only when the depth error
    // was thrown and nothing was audited.
    EXPECT_EXIT(
        {
            ScopedRecordingSink sink;
            FakeRequest request("/api/x", Nested(25000), HttpMethod::POST);
            auto const error = MessageOf<std::runtime_error>([&] { AuditRequest({}, request, {"password"}); });
            std::_Exit(error == "JSON nested deeper than 512 levels" && sink.requests.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RestfulAudit, RequestRecord)
{
    ScopedRecordingSink sink;
    FakeRequest request("/api/users?all=1", "{}", HttpMethod::DELETE, "same-id");
    AuthResult auth;
    // With no user, the event's user name is empty.
    AuditRequest(auth, request, {});
    // {} value-initialises the level to 0, which is None. The level plays no part in the event.
    auth.user = QzUser("1", "ann", QzPassword("secret"), {});
    AuditRequest(auth, request, {});
    AuditResponse(request, 200, "");
    ASSERT_EQ(sink.requests.size(), 2u);
    EXPECT_EQ(sink.requests[0].username, "");
    EXPECT_EQ(sink.requests[1].username, "ann");
    EXPECT_EQ(sink.requests[1].url, "/api/users?all=1");
    EXPECT_EQ(sink.requests[1].request_method, HttpMethod::DELETE);
    EXPECT_EQ(sink.requests[1].node_id, "NODEIDPLACEHOLDER");
    // The request and response events of the same request share its unique id, so the two can be
    // matched.
    EXPECT_EQ(sink.requests[1].unique_id, sink.responses.at(0).unique_id);
}

} // namespace
