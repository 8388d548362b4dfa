// Every kind of answer, served over a loopback socket and read back by curl
// and by Node's HTTP client, both strict: a response either refuses is a
// fault of the writer.
#include <halvoran/application/core/RestfulUtilities.h>

#include "LoopbackHttpServer.h"
#include "RestTesting.h"
#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"

#include <boost/beast/core/detail/base64.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Halvoran::Application::Core;
using namespace Halvoran::Application::Core::RestfulUtilities;
using Halvoran::Web::HttpMethod;
using rest_testing::FakeRequest;

// A path, paired with the call that writes its response into a FakeRequest.
struct Served {
    char const* path;
    std::function<void(FakeRequest&)> respond;
};

// One entry per response writer and variant. SetUp renders each once, and the rendered text is
// what both peers must read back unchanged.
std::vector<Served> const kinds = {
    {"/ok", [](auto& r) { OKResponse(r); }},
    {"/accepted", [](auto& r) { AcceptedResponse(r); }},
    {"/no-content", [](auto& r) { NoContentResponse(r); }},
    {"/bad-request", [](auto& r) { BadRequestResponse(r); }},
    {"/not-found", [](auto& r) { NotFoundResponse(r); }},
    {"/server-error", [](auto& r) { InternalServerErrorResponse(r); }},
    {"/ok-message", [](auto& r) { OKResponse(r, "caf\xc3\xa9 \"ok\""); }},
    {"/bad-request-message", [](auto& r) { BadRequestResponse(r, "line\nbreak"); }},
    {"/forbidden", [](auto& r) { ForbiddenResponse(r, "no"); }},
    {"/not-found-message", [](auto& r) { NotFoundResponse(r, "gone"); }},
    {"/server-error-message", [](auto& r) { InternalServerErrorResponse(r, "oops"); }},
    {"/factory-reset", [](auto& r) { FactoryResetServerError(r); }},
    {"/ok-json", [](auto& r) { OKResponseJSON(r, R"({"a":[1,2]})"); }},
    {"/multi-status", [](auto& r) { MultiStatusResponseJSON(r, R"([{"status":200},{"status":404}])"); }},
    {"/bad-request-json", [](auto& r) { BadRequestResponseJSON(r, "{}"); }},
    {"/server-error-json", [](auto& r) { InternalServerErrorResponseJSON(r, "{}"); }},
    {"/soap", [](auto& r) { OKResponse(r, "<a/>", WEB_DATA::Soap); }},
    {"/unavailable", [](auto& r) { ServiceUnavailableResponse(r, "busy", 30); }},
    {"/redirect-get", [](auto& r) { RedirectResponse(r, "/elsewhere", HttpMethod::GET); }},
    {"/redirect-put", [](auto& r) { RedirectResponse(r, "/elsewhere", HttpMethod::PUT); }},
    {"/unauthenticated", [](auto& r) { UserNotAuthenticated(r, {"WWW-Authenticate", R"(Digest realm="nvr")"}); }},
    {"/data", [](auto& r) { OKResponseData(r, "abc", HeaderMap{{"Content-Length", "99"}, {"X-A", "1"}}, "text/css"); }},
    {"/custom-phrase", [](auto& r) { HttpResponseWriter(r.OutputStream(), std::string("Custom"), 299); }},
};

std::string Base64(std::string const& bytes)
{
    // encoded_size gives the room needed for the input. encode returns the number of characters
    // written, and the resize trims the string to that count.
    std::string encoded(boost::beast::detail::base64::encoded_size(bytes.size()), '\0');
    encoded.resize(boost::beast::detail::base64::encode(encoded.data(), bytes.data(), bytes.size()));
    return encoded;
}

// The status code, the phrase and the body of a served response.
struct Expected {
    int status;
    std::string phrase;
    std::string body;
};

Expected ExpectedOf(std::string const& response)
{
    auto const lineEnd = response.find("\r\n");
    auto const statusLine = response.substr(0, lineEnd);
    // A status line such as "HTTP/1.1 204 No Content" has the code in the three characters from
    // offset 9 and the phrase from offset 13. The body is everything after the first blank line.
    return {std::stoi(statusLine.substr(9, 3)), statusLine.substr(13), response.substr(response.find("\r\n\r\n") + 4)};
}

// Before each test, renders every response into responses_, keyed by path, and writes the served
// file into the temporary directory.
class RestfulHttpPeers : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (auto const& kind : kinds) {
            FakeRequest request(kind.path);
            kind.respond(request);
            // Written holds the whole response, so the map keeps exactly the bytes the writer
            // produced.
            responses_[kind.path] = request.Written();
        }
        // A file sent chunk by chunk, as a transport would.
        std::string content(10000, 'x');
        WriteFile("site/logo.png", content);
        // These are shared pointers because SendFile and the transport keep the request beyond
        // this call.
        auto const request = std::make_shared<FakeRequest>("/logo.png");
        auto const transport = std::make_shared<rest_testing::RecordingTransport>();
        // SendFile hands the first chunk to the transport, which records it instead of sending it.
        SendFile(transport, request, Dir() / "site/logo.png", nullptr);
        // Each pass resumes with the most recent chunk. The list is cleared first, so only what
        // SendResource hands next remains, and the loop ends once a call hands nothing more.
        while (!transport->handed.empty()) {
            auto handed = transport->handed.back();
            transport->handed.clear();
            SendResource(transport, handed.request, handed.source, handed.buffer, handed.completion);
        }
        // After the last chunk, the request holds the full response for the 10000-byte file.
        responses_["/logo.png"] = request->Written();
    }

    std::map<std::string, std::string> responses_;
};

TEST_F(RestfulHttpPeers, CurlReadsEveryResponseAsSent)
{
    // Serves each path with the response stored for it.
    rest_testing::LoopbackHttpServer server(responses_);
    for (auto const& [path, response] : responses_) {
        SCOPED_TRACE(path);
        // --include prints the headers too, so the output can be compared with the whole response.
        // --noproxy "*" keeps any configured proxy off the loopback connection, and --max-time
        // limits each request to 10 seconds.
        auto const result = testing_support::RunProcess(
            CURL_EXECUTABLE, {"--silent", "--show-error", "--http1.1", "--include", "--max-time", "10",
                              "--noproxy", "*", server.Url(path)},
            {});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        // curl's output must equal the written bytes exactly.
        EXPECT_EQ(result.out, response);
    }
}

TEST_F(RestfulHttpPeers, NodeReadsEveryResponseAsSent)
{
    rest_testing::LoopbackHttpServer server(responses_);
    for (auto const& [path, response] : responses_) {
        SCOPED_TRACE(path);
        // The script prints one JSON object holding the status, phrase, headers and body it read.
        auto const result = testing_support::RunProcess(NODE_EXECUTABLE, {HTTP_GET_SCRIPT, server.Url(path)}, {});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        auto const read = nlohmann::json::parse(result.out);
        auto const expected = ExpectedOf(response);
        EXPECT_EQ(read["status"], expected.status);
        EXPECT_EQ(read["statusMessage"], expected.phrase);
        // The body is compared as base64 text, which is the form read["body"] holds it in.
        EXPECT_EQ(read["body"], Base64(expected.body));
        int lengths = 0;
        // headers is a flat list of alternating names and values, so the even indices hold the
        // names.
        for (std::size_t i = 0; i < read["headers"].size(); i += 2)
            lengths += read["headers"][i].get<std::string>() == "Content-Length";
        // Every response must carry exactly one Content-Length, including /data, whose header map
        // brings its own Content-Length of 99.
        EXPECT_EQ(lengths, 1);
    }
}

} // namespace
