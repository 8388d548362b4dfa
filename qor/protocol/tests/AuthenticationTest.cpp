/*
 * Tests the HTTP authentication schemes. It covers parsing WWW-Authenticate challenges into Basic
 * or Digest objects, the Authorization fields they build on copies of a request, and digest values
 * against a known example. It also covers escaping, refused input, and a real server on loopback
 * that must accept what both schemes send. A Digest subclass with a fixed client nonce makes the
 * digests reproducible. The server suite starts one peer for all its tests and sends each request
 * in a single exchange with Host and Connection: close.
 */
#include <qor/protocol/network/http/Authentication.h>

#include "HttpPeers.h"

#include <qor/container/Buffer.h>
#include <qor/hash/Md5.h>
#include <qor/protocol/network/http/Response.h>

#include <testing/MessageOf.h>


#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using qor::protocol::network::http::Authentication;
using qor::protocol::network::http::Request;
using qor::protocol::network::http::Response;
using qor::protocol::network::http::authentication::Basic;
using qor::protocol::network::http::authentication::Digest;
using qor::protocol::network::http::authentication::ParseField;
using Method = qor::protocol::network::http::request::Method;
using Qop = Digest::QopDirective;

// The client nonce of RFC 2617's example, so its response digest can be checked.
class RfcDigest : public Digest {
public:
    using Digest::Digest;
    std::string GetCnonce() const override { return "0a4f113b"; }
};

// The example's challenge parameters, written with their quotes and passed straight to the Digest
// constructor.
std::map<std::string, std::string> RfcChallenge()
{
    return {{"realm", "\"testrealm@host.com\""},
            {"qop", "\"auth,auth-int\""},
            {"nonce", "\"dcd98b7102dd2f0e8b11d0f600bfb0c093\""},
            {"opaque", "\"5ccc069c403ebaf9f0171e9517f40e41\""}};
}

// The same challenge as header text, folded over lines with CRLF and a leading space, which the
// parser accepts.
std::string const RfcChallengeText = "Digest realm=\"testrealm@host.com\",\r\n qop=\"auth,auth-int\",\r\n"
                                     " nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\",\r\n"
                                     " opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";

// at throws out_of_range when the request has no Authorization field, which fails the test.
std::string AuthorizationOf(Request const& request)
{
    return request.GetFields().at("Authorization");
}

TEST(BasicAuthentication, EncodesUserAndPassword)
{
    struct Case {
        char const* user;
        char const* password;
        char const* authorization;
    } const cases[] = {
        {"Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"user", "", "Basic dXNlcjo="},
    };
    // ParseField picks the scheme from the first word and reads the realm without its quotes.
    auto const scheme = ParseField("Basic realm=\"x\"", "");
    ASSERT_EQ(scheme->GetType(), Authentication::Type::Basic);
    EXPECT_EQ(scheme->GetProperty("realm"), "x");
    // The request already carries an Authorization field. Each copy must replace it and keep X,
    // and the original must stay untouched, which is checked after the loop.
    Request const request(Method::Get, "/", "", {{"Authorization", "old"}, {"X", "kept"}});
    for (auto const& c : cases) {
        SCOPED_TRACE(c.user);
        auto const authenticated = scheme->CreateRequest(request, c.user, c.password);
        EXPECT_EQ(AuthorizationOf(authenticated), c.authorization);
        EXPECT_EQ(authenticated.GetFields().at("X"), "kept");
        // Two fields, the replaced Authorization and X, so no duplicate is added.
        EXPECT_EQ(authenticated.GetFields().size(), 2u);
    }
    EXPECT_EQ(AuthorizationOf(request), "old");
}

TEST(DigestAuthentication, AnswersTheRfc2617Example)
{
    // The quoted parameters and the fixed client nonce reproduce the example's request, so the
    // whole expected field can be compared.
    RfcDigest digest(RfcChallenge(), "");
    Request const request(Method::Get, "/dir/index.html", "");
    // The count starts at zero and each request raises it before use, so the first request sends
    // 00000001.
    EXPECT_EQ(digest.GetNonceCount(), "00000000");
    // Parameters come out sorted by name. qop=auth is chosen as the first listed in auth,auth-int,
    // and no algorithm parameter appears.
    EXPECT_EQ(AuthorizationOf(digest.CreateRequest(request, "Mufasa", "Circle Of Life")),
              "Digest cnonce=\"0a4f113b\",nc=00000001,nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
              "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\",qop=auth,realm=\"testrealm@host.com\","
              "response=\"6629fae49393a05397450978507c4ef1\",uri=\"/dir/index.html\",username=\"Mufasa\"");
    EXPECT_EQ(digest.GetNonceCount(), "00000001");

    // The same nonce again: the count goes up and the digest follows it.
    auto const second = AuthorizationOf(digest.CreateRequest(request, "Mufasa", "Circle Of Life"));
    EXPECT_NE(second.find("nc=00000002,"), std::string::npos) << second;
    EXPECT_NE(second.find("response=\"15b6bb427e3fecd23a43cb702ce447d5\""), std::string::npos) << second;
}

TEST(DigestAuthentication, ParsesTheRfc2617ChallengeWithAFreshClientNonce)
{
    auto const scheme = ParseField(RfcChallengeText, "");
    ASSERT_EQ(scheme->GetType(), Authentication::Type::Digest);
    EXPECT_EQ(scheme->GetProperty("realm"), "testrealm@host.com");
    EXPECT_EQ(scheme->GetProperty("qop"), "auth,auth-int");
    EXPECT_EQ(scheme->GetProperty("opaque"), "5ccc069c403ebaf9f0171e9517f40e41");

    auto const& digest = dynamic_cast<Digest const&>(*scheme);
    auto const again = std::dynamic_pointer_cast<Digest>(ParseField(RfcChallengeText, ""));
    // A parsed challenge gets a random client nonce of 32 hex digits, different for each object
    // but fixed within one.
    EXPECT_TRUE(std::regex_match(digest.GetCnonce(), std::regex("[0-9a-f]{32}"))) << digest.GetCnonce();
    EXPECT_NE(digest.GetCnonce(), again->GetCnonce());
    EXPECT_EQ(digest.GetCnonce(), digest.GetCnonce());

    auto const authorization =
        AuthorizationOf(scheme->CreateRequest(Request(Method::Get, "/dir/index.html", ""), "Mufasa", "x"));
    // The request uses the object's own client nonce.
    EXPECT_NE(authorization.find("cnonce=\"" + digest.GetCnonce() + "\""), std::string::npos);
}

TEST(DigestAuthentication, ResponseDigestsOfEachProtectionAndAlgorithm)
{
    struct Case {
        char const* name;
        std::map<std::string, std::string> extra;
        char const* response;
        char const* qop; // nullptr: no qop parameter
    } const cases[] = {
        {"no qop", {}, "670fd8c2df070c60b045671b8b24ff02", nullptr},
        {"auth-int over an empty body", {{"qop", "auth-int"}}, "5e6610ecf9ba3017a4870ad48e3ad30b", "auth-int"},
        {"MD5-sess", {{"qop", "auth"}, {"algorithm", "MD5-sess"}}, "8e3825c57e897f5a0dec6c2d4e5059d0", "auth"},
        {"MD5", {{"qop", "auth"}, {"algorithm", "MD5"}}, "6629fae49393a05397450978507c4ef1", "auth"},
    };
    // The MD5 case expects the same digest as the default, so MD5 is what the default uses.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Only realm and nonce are fixed; each case adds its qop or algorithm, and the fixed
        // client nonce keeps every response reproducible.
        std::map<std::string, std::string> challenge{{"realm", "testrealm@host.com"},
                                                     {"nonce", "dcd98b7102dd2f0e8b11d0f600bfb0c093"}};
        challenge.insert(c.extra.begin(), c.extra.end());
        RfcDigest digest(challenge, "");
        auto const authorization = AuthorizationOf(
            digest.CreateRequest(Request(Method::Get, "/dir/index.html", ""), "Mufasa", "Circle Of Life"));
        EXPECT_NE(authorization.find(std::string("response=\"") + c.response + "\""), std::string::npos)
            << authorization;
        EXPECT_NE(authorization.find("nc=00000001,"), std::string::npos);
        EXPECT_NE(authorization.find("cnonce=\"0a4f113b\""), std::string::npos);
        // The algorithm is never echoed back, whichever one the challenge named.
        EXPECT_EQ(authorization.find("algorithm"), std::string::npos);
        // Without qop the field has no qop at all; with one, the chosen value sits between commas.
        if (c.qop)
            EXPECT_NE(authorization.find(std::string(",qop=") + c.qop + ","), std::string::npos);
        else
            EXPECT_EQ(authorization.find("qop"), std::string::npos);
    }
}

TEST(DigestAuthentication, AuthIntHashesTheBody)
{
    RfcDigest const digest({{"realm", "r"}, {"nonce", "n"}}, "");
    Request const request(Method::Post, "/p", "body");
    // auth-int hashes the method, the URI and the body's MD5 hex, joined by colons; auth leaves
    // the body out.
    EXPECT_EQ(digest.GenerateHA2(request, Qop::AuthInt).GetHexString(),
              qor::hash::Md5("POST:/p:" + qor::hash::Md5("body").GetHexString()).GetHexString());
    EXPECT_EQ(digest.GenerateHA2(request, Qop::Auth).GetHexString(), qor::hash::Md5("POST:/p").GetHexString());
}

TEST(DigestAuthentication, SessionCookieAndFieldsOfTheCopy)
{
    Request const request(Method::Get, "/", "", {{"Set-Cookie", "x"}, {"Authorization", "old"}});
    Digest withSession({{"realm", "r"}, {"nonce", "n"}}, "abc");
    // The session id becomes a Cookie field named session, and Set-Cookie is dropped from the
    // copy; the original request keeps its fields.
    auto const copy = withSession.CreateRequest(request, "u", "p");
    EXPECT_FALSE(copy.HasField("Set-Cookie"));
    EXPECT_EQ(copy.GetFields().at("Cookie"), "session=abc");
    EXPECT_NE(AuthorizationOf(copy), "old");
    EXPECT_TRUE(request.HasField("Set-Cookie"));

    Digest withoutSession({{"realm", "r"}, {"nonce", "n"}}, "");
    // An empty session adds no Cookie.
    EXPECT_FALSE(withoutSession.CreateRequest(request, "u", "p").HasField("Cookie"));
}

TEST(DigestAuthentication, QuotedValuesAreEscaped)
{
    // Backslash escapes inside quotes are undone on parsing, and a quoted comma does not end the
    // value.
    auto const scheme = ParseField(R"(Digest realm="a \"b\", c", nonce="n\\1", opaque="o\\", x="\"")", "");
    EXPECT_EQ(scheme->GetProperty("opaque"), "o\\");
    EXPECT_EQ(scheme->GetProperty("x"), "\"");
    EXPECT_EQ(scheme->GetProperty("realm"), R"(a "b", c)");
    EXPECT_EQ(scheme->GetProperty("nonce"), R"(n\1)");
    // On output, quotes and backslashes in the realm, nonce, username and URI are escaped again.
    auto const authorization =
        AuthorizationOf(scheme->CreateRequest(Request(Method::Get, "/a\"b", ""), "x\"y", "p"));
    EXPECT_NE(authorization.find(R"(realm="a \"b\", c")"), std::string::npos) << authorization;
    EXPECT_NE(authorization.find(R"(nonce="n\\1")"), std::string::npos) << authorization;
    EXPECT_NE(authorization.find(R"(username="x\"y")"), std::string::npos) << authorization;
    EXPECT_NE(authorization.find(R"(uri="/a\"b")"), std::string::npos) << authorization;
}

TEST(DigestAuthentication, ChallengeParameters)
{
    // Extra spaces, a line break between parameters and an unquoted value are all accepted. A
    // repeated name keeps its last value, and a parameter without = is dropped.
    auto const scheme = ParseField("Digest  realm=first ,\nrealm=\"second\", noequals, qop=\"auth-int,auth\"", "s");
    EXPECT_EQ(scheme->GetProperty("realm"), "second");
    EXPECT_FALSE(scheme->HasProperty("noequals"));
    EXPECT_EQ(scheme->GetProperty("qop"), "auth-int,auth");
    std::string const fallback = "none";
    EXPECT_EQ(scheme->GetProperty("absent", fallback), "none");
    // GetProperty without a fallback uses map::at, so an absent name throws out_of_range.
    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([&] { scheme->GetProperty("absent"); }), "map::at");
    // An unknown scheme name parses to nullptr rather than throwing.
    EXPECT_EQ(ParseField("None realm=x", ""), nullptr);
}

TEST(DigestAuthentication, SelectsTheFirstListedProtection)
{
    // An empty challenge is enough here, since the qop list is passed in directly.
    Digest const digest({}, "");
    struct Case {
        char const* qop;
        Qop expected;
    } const cases[] = {{"auth", Qop::Auth},         {"auth-int", Qop::AuthInt}, {"auth,auth-int", Qop::Auth},
                       {"auth-int,auth", Qop::AuthInt}, {"", Qop::None},     {" auth", Qop::None},
                       {"AUTH", Qop::None}};
    // The first listed token wins, and matching is exact, so a leading space or capitals give
    // None.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.qop);
        EXPECT_EQ(digest.SelectProtection(c.qop), c.expected);
    }
    using qor::protocol::network::http::authentication::ToString;
    EXPECT_EQ(ToString(Qop::AuthInt), "auth-int");
    EXPECT_EQ(ToString(Qop::None), "");
    // A value outside the enum makes ToString throw runtime_error.
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([] { ToString(static_cast<Qop>(3)); }),
              "Unhandled value in QopDirective enum!");
}

TEST(Authentication, RefusedChallengesAndCredentials)
{
    // Constructs a Digest and creates one request, so either step may throw what the cases below
    // expect.
    auto create = [](std::map<std::string, std::string> challenge) {
        Digest digest(std::move(challenge), "");
        digest.CreateRequest(Request(Method::Get, "/", ""), "u", "p");
    };
    // An empty field and a lowercase scheme name are refused with different exceptions; scheme
    // names are case-sensitive.
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([] { ParseField("", ""); }),
              "Unexpected value for WWW-Authenticate");
    EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>([] { ParseField("digest realm=x", ""); }),
              "Failed to convert string into a flag: digest");
    // A leading space also fails, with out_of_range.
    EXPECT_THROW(ParseField(" realm=x", ""), std::out_of_range);
    // A line break from the server would start a field of its making.
    struct Case {
        char const* challenge;
        char const* session;
        char const* error;
    };
    // A CR or LF in any quoted or bare value, even after a backslash, or in the session cookie is
    // refused, and the message names the parameter.
    Case const lineBreaks[] = {
        {"Digest realm=\"r\", nonce=\"n\nInjected: yes\"", "", "Line break in the challenge's nonce"},
        {"Digest realm=\"r\rInjected: yes\", nonce=\"n\"", "", "Line break in the challenge's realm"},
        {"Digest realm=\"r\", nonce=\"n\", opaque=\"o\\\nx\"", "", "Line break in the challenge's opaque"},
        {"Basic realm=a\rb", "", "Line break in the challenge's realm"},
        {"Digest realm=\"r\", nonce=\"n\"", "s\nInjected: yes", "Line break in the session cookie"},
    };
    for (auto const& row : lineBreaks) {
        SCOPED_TRACE(row.challenge);
        EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>([&] { ParseField(row.challenge, row.session); }),
                  row.error);
    }
    // A missing nonce or realm throws out_of_range from a map lookup; a lowercase md5 algorithm is
    // refused with runtime_error.
    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([&] { create({{"nonce", "n"}}); }), "map::at");
    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([&] { create({{"realm", "r"}}); }), "map::at");
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>(
                  [&] { create({{"realm", "r"}, {"nonce", "n"}, {"algorithm", "md5"}}); }),
              "qop value not supported/unknown");
}

// A real server checks what the schemes send: apache2 with mod_auth_digest
// and mod_auth_basic on loopback.
class AuthenticationWithApache : public ::testing::Test {
protected:
    // One server serves the whole suite, with one digest realm and user and one basic realm and
    // user.
    static void SetUpTestSuite()
    {
        apache_ = http_test::Peer::ApacheWithAuthentication({"Private, Inc.", "Mufasa", "Circle Of Life"},
                                                            {"Basic area", "Aladdin", "open sesame"});
    }
    static void TearDownTestSuite() { apache_.reset(); }

    // Connection: close asks the server to close after one answer; the whole exchange is then
    // parsed as a single response.
    static Response Send(Request request)
    {
        request.SetField("Host", "127.0.0.1");
        request.SetField("Connection", "close");
        std::ostringstream text;
        text << request;
        return Response::Parse(std::make_shared<qor::container::Buffer>(http_test::Exchange(apache_->Port(), text.str())));
    }

    // Requests the path without credentials and expects a 401 whose WWW-Authenticate field is
    // parsed into a scheme. A missing field parses the empty string, which throws.
    static std::shared_ptr<Authentication> Challenge(std::string const& path)
    {
        auto const refused = Send(Request(Method::Get, path, ""));
        EXPECT_EQ(refused.GetStatusCode(), 401);
        auto const field = refused.GetHeader().GetField("WWW-Authenticate");
        EXPECT_TRUE(field);
        return ParseField(field.value_or(""), "");
    }

    // Shared by all tests of the suite, and created and released by the suite hooks.
    static inline std::unique_ptr<http_test::Peer> apache_;
};

TEST_F(AuthenticationWithApache, DigestIsAccepted)
{
    auto const scheme = Challenge("/digest/index.html");
    ASSERT_EQ(scheme->GetType(), Authentication::Type::Digest);
    EXPECT_EQ(scheme->GetProperty("realm"), "Private, Inc.");

    Request const request(Method::Get, "/digest/index.html", "");
    // Two rounds with one scheme object: the second request, with its raised nonce count, must be
    // accepted too.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        auto const answer = Send(scheme->CreateRequest(request, "Mufasa", "Circle Of Life"));
        EXPECT_EQ(answer.GetStatusCode(), 200) << answer;
        EXPECT_EQ(answer.GetBody(), "inside digest\n");
    }
    // A wrong password must be refused.
    EXPECT_EQ(Send(scheme->CreateRequest(request, "Mufasa", "wrong")).GetStatusCode(), 401);
}

TEST_F(AuthenticationWithApache, BasicIsAccepted)
{
    auto const scheme = Challenge("/basic/index.html");
    ASSERT_EQ(scheme->GetType(), Authentication::Type::Basic);
    EXPECT_EQ(scheme->GetProperty("realm"), "Basic area");
    Request const request(Method::Get, "/basic/index.html", "");
    auto const answer = Send(scheme->CreateRequest(request, "Aladdin", "open sesame"));
    EXPECT_EQ(answer.GetStatusCode(), 200) << answer;
    EXPECT_EQ(answer.GetBody(), "inside basic\n");
    // Basic has no count, so one accepted request and one refused request suffice.
    EXPECT_EQ(Send(scheme->CreateRequest(request, "Aladdin", "wrong")).GetStatusCode(), 401);
}

} // namespace
