/*
 * Checks the REST response helpers against a table of expected audit records and wire bytes, and
 * checks SendFile's chunked file transfer. Each case installs a ScopedRecordingSink to catch the
 * response event the helper reports, calls the helper on a FakeRequest, then splits what the
 * request received with Parse and compares the status line, the sorted headers and the body. Input
 * the writer would refuse has to throw before the audit, so neither an event nor a byte appears.
 * SendFile writes the head and the first chunk itself and hands a continuation to a
 * RecordingTransport; the tests drive the rest by passing each handed continuation to SendResource
 * until none is left.
 */
#include <halvoran/application/core/RestfulUtilities.h>

#include "RestTesting.h"
#include "testing/MessageOf.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace {

using namespace Halvoran::Application::Core;
using namespace Halvoran::Application::Core::RestfulUtilities;
using Halvoran::Web::HttpMethod;
using rest_testing::FakeRequest;
using rest_testing::RecordingTransport;
using rest_testing::ScopedRecordingSink;
using testing_support::MessageOf;

// One helper call and everything it should produce: the event the sink records (code and
// auditedBody) and the bytes written (statusLine, headers, body).
struct Answer {
    char const* name;
    // Calls one response helper on the request under test.
    std::function<void(IWebRequest&)> respond;
    int code;
    // Body recorded in the audit event; for the file header row it is the file's extension, not
    // the bytes sent.
    std::string auditedBody;
    // The response with its header lines in any order.
    std::string statusLine;
    // Compared only after sorting, so the order the helper emits them in does not matter.
    std::vector<std::string> headers;
    std::string body;
};

// The text bad "id" as the helpers wrap it: a JSON object with its quotes escaped, 24 bytes in
// all, so the length entries show that the escapes count toward Content-Length.
std::string const message = R"({"message":"bad \"id\""})";
// Fixed body that FactoryResetServerError sends with its 500 status.
std::string const resetMessage = R"({"message":"System has been factory reset. Please wait until reboot"})";

// Built afresh on each call, so a test may sort one row's headers without touching the table.
std::vector<Answer> Answers()
{
    // Derives the Content-Length line from a body; the 24-byte message gives "Content-Length: 24".
    auto length = [](std::string const& body) { return "Content-Length: " + std::to_string(body.size()); };
    // Rows without a text send Content-Length: 0 and no Content-Type, while an empty text still
    // yields a JSON body: {"message":""} is 14 bytes. Redirects give 302 for GET and 308 for POST,
    // and the unavailable row takes Retry-After from its seconds argument.
    return {
        {"ok", [](auto& r) { OKResponse(r); }, 200, "", "HTTP/1.1 200 OK", {"Content-Length: 0"}, ""},
        {"accepted", [](auto& r) { AcceptedResponse(r); }, 202, "", "HTTP/1.1 202 Accepted", {"Content-Length: 0"}, ""},
        {"no content", [](auto& r) { NoContentResponse(r); }, 204, "", "HTTP/1.1 204 No Content",
         {"Content-Length: 0"}, ""},
        {"bad request", [](auto& r) { BadRequestResponse(r); }, 400, "", "HTTP/1.1 400 Bad Request",
         {"Content-Length: 0"}, ""},
        {"not found", [](auto& r) { NotFoundResponse(r); }, 404, "", "HTTP/1.1 404 Not Found", {"Content-Length: 0"}, ""},
        {"server error", [](auto& r) { InternalServerErrorResponse(r); }, 500, "", "HTTP/1.1 500 Internal Server Error",
         {"Content-Length: 0"}, ""},
        {"ok message", [](auto& r) { OKResponse(r, "bad \"id\""); }, 200, message, "HTTP/1.1 200 OK",
         {"Content-Type: application/json", length(message)}, message},
        {"bad request message", [](auto& r) { BadRequestResponse(r, "bad \"id\""); }, 400, message,
         "HTTP/1.1 400 Bad Request", {"Content-Type: application/json", length(message)}, message},
        {"empty message", [](auto& r) { BadRequestResponse(r, ""); }, 400, R"({"message":""})",
         "HTTP/1.1 400 Bad Request", {"Content-Type: application/json", "Content-Length: 14"}, R"({"message":""})"},
        {"forbidden", [](auto& r) { ForbiddenResponse(r, "bad \"id\""); }, 403, message, "HTTP/1.1 403 Forbidden",
         {"Content-Type: application/json", length(message)}, message},
        {"not found message", [](auto& r) { NotFoundResponse(r, "bad \"id\""); }, 404, message,
         "HTTP/1.1 404 Not Found", {"Content-Type: application/json", length(message)}, message},
        {"server error message", [](auto& r) { InternalServerErrorResponse(r, "bad \"id\""); }, 500, message,
         "HTTP/1.1 500 Internal Server Error", {"Content-Type: application/json", length(message)}, message},
        {"factory reset", [](auto& r) { FactoryResetServerError(r); }, 500, resetMessage,
         "HTTP/1.1 500 Internal Server Error", {"Content-Type: application/json", length(resetMessage)},
         resetMessage},
        {"ok json", [](auto& r) { OKResponseJSON(r, "[1,2]"); }, 200, "[1,2]", "HTTP/1.1 200 OK",
         {"Content-Type: application/json", "Content-Length: 5"}, "[1,2]"},
        {"multi-status json", [](auto& r) { MultiStatusResponseJSON(r, "[1,2]"); }, 207, "[1,2]",
         "HTTP/1.1 207 Multi-Status", {"Content-Type: application/json", "Content-Length: 5"}, "[1,2]"},
        {"bad request json", [](auto& r) { BadRequestResponseJSON(r, "{}"); }, 400, "{}", "HTTP/1.1 400 Bad Request",
         {"Content-Type: application/json", "Content-Length: 2"}, "{}"},
        {"server error json", [](auto& r) { InternalServerErrorResponseJSON(r, "{}"); }, 500, "{}",
         "HTTP/1.1 500 Internal Server Error", {"Content-Type: application/json", "Content-Length: 2"}, "{}"},
        {"text", [](auto& r) { OKResponse(r, "hi", WEB_DATA::Text); }, 200, "hi", "HTTP/1.1 200 OK",
         {"Content-Type: text/plain", "Content-Length: 2"}, "hi"},
        {"json", [](auto& r) { OKResponse(r, "{}", WEB_DATA::Json); }, 200, "{}", "HTTP/1.1 200 OK",
         {"Content-Type: application/json", "Content-Length: 2"}, "{}"},
        {"xml", [](auto& r) { OKResponse(r, "<a/>", WEB_DATA::Xml); }, 200, "<a/>", "HTTP/1.1 200 OK",
         {"Content-Type: application/xml", "Content-Length: 4"}, "<a/>"},
        {"soap", [](auto& r) { OKResponse(r, "<a/>", WEB_DATA::Soap); }, 200, "<a/>", "HTTP/1.1 200 OK",
         {"Content-Type: application/soap+xml; charset=utf-8", "Content-Length: 4"}, "<a/>"},
        {"unavailable", [](auto& r) { ServiceUnavailableResponse(r, "busy", 30); }, 503, "busy",
         "HTTP/1.1 503 Service Unavailable", {"Retry-After: 30", "Content-Type: text/plain", "Content-Length: 4"},
         "busy"},
        {"redirect get", [](auto& r) { RedirectResponse(r, "/new", HttpMethod::GET); }, 302, "", "HTTP/1.1 302 Found",
         {"Location: /new", "Content-Type: text/plain", "Content-Length: 0"}, ""},
        {"redirect post", [](auto& r) { RedirectResponse(r, "/new", HttpMethod::POST); }, 308, "",
         "HTTP/1.1 308 Permanent Redirect", {"Location: /new", "Content-Type: text/plain", "Content-Length: 0"}, ""},
        {"unauthenticated",
         [](auto& r) { UserNotAuthenticated(r, {"WWW-Authenticate", R"(Digest realm="nvr", nonce="abc")"}); }, 401,
         "", "HTTP/1.1 401 Unauthorized",
         {R"(WWW-Authenticate: Digest realm="nvr", nonce="abc")", "Content-Type: text/plain", "Content-Length: 0"}, ""},
        {"file header", [](auto& r) { OKResponseFileHeader(r, 10000, ".png"); }, 200, ".png", "HTTP/1.1 200 OK",
         {"Content-Type: image/png", "Content-Length: 10000"}, ""},
    };
}

// Splits a response into status line, sorted header lines and body.
struct Parsed {
    std::string statusLine;
    std::vector<std::string> headers;
    std::string body;
};

// Takes the first CRLF-ended line as the status line and every later one up to the blank line as a
// header.
Parsed Parse(std::string const& response)
{
    Parsed parsed;
    // The blank line between head and body; a response without one is reported as a failure.
    auto const headEnd = response.find("\r\n\r\n");
    EXPECT_NE(headEnd, std::string::npos) << response;
    std::size_t at = 0;
    // Each pass takes one line; the last header ends at headEnd itself, so at becomes headEnd + 2
    // and the loop stops there.
    for (bool first = true; at < headEnd; first = false) {
        auto const end = response.find("\r\n", at);
        auto line = response.substr(at, end - at);
        (first ? parsed.statusLine : parsed.headers.emplace_back()) = std::move(line);
        // Skips the two bytes of the CRLF.
        at = end + 2;
    }
    // The body starts after the four bytes of the blank line.
    parsed.body = response.substr(headEnd + 4);
    // Sorted so that comparisons ignore header order.
    std::ranges::sort(parsed.headers);
    return parsed;
}

TEST(RestfulUtilities, EveryKindOfAnswerIsAuditedThenWritten)
{
    // Taken by value so this row's expected headers can be sorted in place further down.
    for (auto answer : Answers()) {
        SCOPED_TRACE(answer.name);
        // A fresh sink for each row sees only that row's events, so exactly one is expected.
        ScopedRecordingSink sink;
        FakeRequest request;
        answer.respond(request);
        ASSERT_EQ(sink.responses.size(), 1u);
        EXPECT_EQ(sink.responses[0].response_code, answer.code);
        EXPECT_EQ(sink.responses[0].response_body, answer.auditedBody);
        // The audit carries the request's id; the default FakeRequest is expected to give req-1.
        EXPECT_EQ(sink.responses[0].unique_id, "req-1");

        auto const parsed = Parse(request.Written());
        std::ranges::sort(answer.headers);
        EXPECT_EQ(parsed.statusLine, answer.statusLine);
        EXPECT_EQ(parsed.headers, answer.headers);
        EXPECT_EQ(parsed.body, answer.body);
    }
}

TEST(RestfulUtilities, NoContentIsByteExact)
{
    FakeRequest request;
    NoContentResponse(request);
    // The exact bytes, beyond what the table compares: a single header, no Content-Type, then the
    // blank line.
    EXPECT_EQ(request.Written(), "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
}

TEST(RestfulUtilities, OKResponseDataIsNotAudited)
{
    ScopedRecordingSink sink;
    FakeRequest request;
    // The passed headers go out as given and the type argument is added as another Content-Type,
    // so both text/html and text/plain appear; in sorted order Content-Length comes first.
    OKResponseData(request, "abc", HeaderMap{{"Content-Type", "text/html"}, {"X-A", "1"}}, "text/plain");
    EXPECT_TRUE(sink.responses.empty());
    auto const parsed = Parse(request.Written());
    EXPECT_EQ(parsed.headers,
              (std::vector<std::string>{"Content-Length: 3", "Content-Type: text/html", "Content-Type: text/plain",
                                        "X-A: 1"}));
    EXPECT_EQ(parsed.body, "abc");
}

// A sink that throws stops the response before a byte is written.
TEST(RestfulUtilities, FailedAuditWritesNothing)
{
    // Overrides only the response-event overload; the using declaration keeps RecordingSink's
    // other HandleEvent overloads from being hidden.
    struct Throwing : rest_testing::RecordingSink {
        void HandleEvent(Halvoran::Events::RestfulApiResponseEvent const&) override
        {
            throw std::runtime_error("audit store full");
        }
        using RecordingSink::HandleEvent;
    } sink;
    // Registered by hand rather than through ScopedRecordingSink, and removed again before the
    // last check so the singleton does not keep holding this local.
    Halvoran::Events::EventSinkSingleton().AddEventSink(sink);
    FakeRequest request;
    EXPECT_THROW(NotFoundResponse(request, "x"), std::runtime_error);
    Halvoran::Events::EventSinkSingleton().RemoveEventSink(sink);
    // The throw from the audit left the request with no bytes.
    EXPECT_EQ(request.Written(), "");
}

TEST(RestfulUtilities, InvalidUtf8MessageIsRefusedBeforeTheAudit)
{
    ScopedRecordingSink sink;
    FakeRequest request;
    // A lone 0xff byte is not valid UTF-8, so serializing the JSON message throws nlohmann's
    // type_error, and that happens before any event goes out.
    EXPECT_THROW(BadRequestResponse(request, "\xff"), nlohmann::json::type_error);
    EXPECT_TRUE(sink.responses.empty());
    EXPECT_EQ(request.Written(), "");
}

// What the writer would refuse is refused before the audit, so that no
// record tells of a response that was never sent.
TEST(RestfulUtilities, RefusedHeadersAreNotAudited)
{
    // Each row calls a helper with a header the writer refuses: CR, LF or a control character in a
    // value, a space in a name, or an empty name.
    struct Row {
        char const* name;
        std::function<void(IWebRequest&)> respond;
        // Exact message expected from the std::invalid_argument.
        char const* error;
    } const rows[] = {
        {"location with CRLF", [](auto& r) { RedirectResponse(r, "/a\r\nSet-Cookie: x=1", HttpMethod::GET); },
         "Invalid header value"},
        {"location with a control character", [](auto& r) { RedirectResponse(r, "/a\x01", HttpMethod::POST); },
         "Invalid header value"},
        {"challenge name", [](auto& r) { UserNotAuthenticated(r, {"WWW Authenticate", "Digest"}); },
         "Invalid header name"},
        // The writer would drop it, and the challenge with it.
        {"empty challenge name", [](auto& r) { UserNotAuthenticated(r, {"", "Digest realm=\"x\""}); },
         "Invalid header name"},
        {"challenge value", [](auto& r) { UserNotAuthenticated(r, {"WWW-Authenticate", "Digest\nX: 1"}); },
         "Invalid header value"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedRecordingSink sink;
        FakeRequest request;
        // MessageOf yields the message of the std::invalid_argument the call throws, which is
        // compared with the row's error.
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { row.respond(request); }), row.error);
        EXPECT_TRUE(sink.responses.empty());
        EXPECT_EQ(request.Written(), "");
    }
}

TEST(RestfulUtilities, Version)
{
    EXPECT_EQ(GetRestfulVersion(), "3");
}

// Gives each test a temporary directory through Dir() and WriteFile.
class SendFileTest : public testing_support::TempDirTest {};

TEST_F(SendFileTest, SendsTheHeaderThenOneChunkPerCall)
{
    std::string content(10000, '\0');
    // Byte i is i*7 modulo 256, so neighbouring bytes differ and zeros occur; a chunk sent twice,
    // dropped or out of order changes the final comparison.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    WriteFile("image.png", content);

    ScopedRecordingSink sink;
    // Shared pointers because the continuation handed to the transport keeps the request for later
    // calls.
    auto const request = std::make_shared<FakeRequest>("/image.png");
    auto const transport = std::make_shared<RecordingTransport>();
    SendFile(transport, request, Dir() / "image.png", nullptr);
    ASSERT_EQ(sink.responses.size(), 1u);
    // The audit records the extension, not the file's bytes.
    EXPECT_EQ(sink.responses[0].response_body, ".png");

    std::vector<std::size_t> chunks;
    auto written = request->Written().size();
    // Only the head is parsed; the first chunk follows it in the same write.
    auto const head = Parse(request->Written().substr(0, request->Written().find("\r\n\r\n") + 4));
    EXPECT_EQ(head.headers, (std::vector<std::string>{"Content-Length: 10000", "Content-Type: image/png"}));
    auto const headSize = request->Written().find("\r\n\r\n") + 4;
    // SendFile itself wrote the head plus the first chunk, so that chunk's size is whatever
    // follows the head.
    chunks.push_back(written - headSize);
    // Plays the transport: takes the continuation handed over last, clears the list so a new one
    // can be seen, and resumes with SendResource; a call that writes nothing adds no entry.
    while (!transport->handed.empty()) {
        auto handed = transport->handed.back();
        transport->handed.clear();
        EXPECT_EQ(handed.request, request);
        SendResource(transport, handed.request, handed.source, handed.buffer, handed.completion);
        if (request->Written().size() > written)
            chunks.push_back(request->Written().size() - written);
        written = request->Written().size();
    }
    // 10000 bytes in chunks of at most 4096: 4096 + 4096 + 1808.
    EXPECT_EQ(chunks, (std::vector<std::size_t>{4096, 4096, 1808}));
    EXPECT_EQ(request->Written().substr(headSize), content);
}

TEST_F(SendFileTest, SizesPast4GiBAreReportedWhole)
{
    auto const path = Dir() / "big.gz";
    {
        std::ofstream file(path);
    }
    // Makes a sparse file of 5 GiB + 3 bytes, 5368709123, which is more than the 4294967295 a
    // 32-bit count can hold; no data is written.
    std::filesystem::resize_file(path, (std::uintmax_t{5} << 30) + 3);
    auto const request = std::make_shared<FakeRequest>("/big.gz");
    auto const transport = std::make_shared<RecordingTransport>();
    SendFile(transport, request, path, nullptr);
    auto const written = request->Written();
    EXPECT_NE(written.find("Content-Length: 5368709123\r\n"), std::string::npos);
    // SendFile sends only the first 4096 bytes and leaves one continuation; the test never resumes
    // it, so the rest is never read.
    EXPECT_EQ(written.size() - (written.find("\r\n\r\n") + 4), 4096u);
    EXPECT_EQ(transport->handed.size(), 1u);
}

TEST_F(SendFileTest, FailuresBeforeAnythingIsWritten)
{
    ScopedRecordingSink sink;
    auto const request = std::make_shared<FakeRequest>("/missing.png");
    auto const transport = std::make_shared<RecordingTransport>();
    // The message names the request's URL, not the file path.
    EXPECT_EQ(MessageOf<std::invalid_argument>([&] { SendFile(transport, request, Dir() / "missing.png", nullptr); }),
              "could not read file: /missing.png");
    std::filesystem::create_directory(Dir() / "folder.png");
    // A directory is refused like a missing file, and the message still names /missing.png because
    // the same request is passed.
    EXPECT_EQ(MessageOf<std::invalid_argument>([&] { SendFile(transport, request, Dir() / "folder.png", nullptr); }),
              "could not read file: /missing.png");
    EXPECT_TRUE(sink.responses.empty());

    WriteFile("notes.txt", "text");
    // An unknown extension throws only after the audit event, which the next check counts, but
    // before any byte or continuation.
    EXPECT_EQ(MessageOf<std::invalid_argument>([&] { SendFile(transport, request, Dir() / "notes.txt", nullptr); }),
              "Unknown file type");
    EXPECT_EQ(sink.responses.size(), 1u);
    EXPECT_EQ(request->Written(), "");
    EXPECT_TRUE(transport->handed.empty());
}

// Opening a FIFO for reading would wait for a writer that never comes.
TEST_F(SendFileTest, FifoIsRefusedWithoutWaitingForAWriter)
{
    auto const fifo = Dir() / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ScopedRecordingSink sink;
    auto const request = std::make_shared<FakeRequest>("/pipe.png");
    auto const transport = std::make_shared<RecordingTransport>();
    // Run on another thread so that a blocking open shows up as a timeout rather than a hung test.
    auto sent = std::async(std::launch::async, [&] {
        return MessageOf<std::invalid_argument>([&] { SendFile(transport, request, fifo, nullptr); });
    });
    if (sent.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "SendFile waits for a writer";
        // A writer that comes and goes at once releases the open.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // Once the open returns, the refusal names the request's URL.
    EXPECT_EQ(sent.get(), "could not read file: /pipe.png");
    EXPECT_TRUE(sink.responses.empty());
    EXPECT_EQ(request->Written(), "");
    EXPECT_TRUE(transport->handed.empty());
}

// A name that turns into a FIFO between a look at it and the open is
// refused without waiting for a writer all the same.
TEST_F(SendFileTest, AFifoSwappedInIsRefusedWithoutWaiting)
{
    WriteFile("file.png", "data");
    ASSERT_EQ(mkfifo((Dir() / "pipe.png").c_str(), 0600), 0);
    auto const target = Dir() / "target.png";
    auto const next = Dir() / "next.png";
    // The target starts as a hard link to the regular file.
    ASSERT_EQ(link((Dir() / "file.png").c_str(), target.c_str()), 0);
    std::atomic<bool> swapping{true};
    // A fresh link renamed over the target replaces it at once; the last one
    // is the file again.
    std::thread swapper([&] {
        // Even swaps put the FIFO in place, odd ones the file.
        for (int swap = 0; swap < 2000; ++swap) {
            auto const from = Dir() / (swap % 2 == 0 ? "pipe.png" : "file.png");
            // link fails if next already exists; each rename moves next away, so the name is free
            // for the following swap.
            if (link(from.c_str(), next.c_str()) != 0 || rename(next.c_str(), target.c_str()) != 0) {
                ADD_FAILURE() << "swap " << swap << ": " << std::strerror(errno);
                break;
            }
        }
        swapping = false;
    });
    auto sends = std::async(std::launch::async, [&] {
        // Keeps sending until the swapper finishes, or for at most 100000 sends.
        for (int send = 0; swapping && send < 100000; ++send) {
            auto const request = std::make_shared<FakeRequest>("/target.png");
            try {
                // A send that catches the regular file succeeds; only refusals are checked.
                SendFile(std::make_shared<RecordingTransport>(), request, target, nullptr);
            } catch (std::invalid_argument const& error) {
                EXPECT_STREQ(error.what(), "could not read file: /target.png");
            }
        }
    });
    // Sends still running after 10 s are taken to be stuck opening the FIFO.
    if (sends.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "SendFile waits for a writer";
        // A writer that comes and goes releases the open.
        for (int tries = 0; tries < 100 && sends.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
             ++tries)
            close(open((Dir() / "pipe.png").c_str(), O_WRONLY | O_NONBLOCK));
    }
    // The swapper is joined first; get then rethrows anything that escaped the sends thread.
    swapper.join();
    sends.get();
}

// Continues a transfer as a transport would, until a call sends nothing.
void Continue(std::shared_ptr<RecordingTransport> const& transport)
{
    // Each time it takes the continuation handed over last; the cap of 1000 calls ends a transfer
    // that keeps handing on.
    for (int calls = 0; !transport->handed.empty() && calls < 1000; ++calls) {
        auto const handed = transport->handed.back();
        transport->handed.clear();
        SendResource(transport, handed.request, handed.source, handed.buffer, handed.completion);
    }
}

// The body is as long as the header says, though the file changes after the
// header is written: a file that grows is cut at that length (the rest would
// be read as the next response), and one that shrinks fails the transfer.
TEST_F(SendFileTest, TheBodyKeepsTheAnnouncedLength)
{
    // 5000 bytes: SendFile writes the head and 4096 of them, leaving 904 for the continuation.
    WriteFile("grows.png", std::string(5000, 'a'));
    auto request = std::make_shared<FakeRequest>("/grows.png");
    auto transport = std::make_shared<RecordingTransport>();
    SendFile(transport, request, Dir() / "grows.png", nullptr);
    // Appends text shaped like a second response, so any of it sent past the 5000 bytes would
    // show.
    std::ofstream(Dir() / "grows.png", std::ios::app) << "HTTP/1.1 200 OK\r\n" << std::string(3000, 'b');
    Continue(transport);
    auto const written = request->Written();
    auto const headSize = written.find("\r\n\r\n") + 4;
    EXPECT_NE(written.substr(0, headSize).find("Content-Length: 5000\r\n"), std::string::npos);
    EXPECT_EQ(written.size() - headSize, 5000u);
    // Only the original 'a' bytes follow the head.
    EXPECT_EQ(written.find_first_not_of('a', headSize), std::string::npos);

    WriteFile("shrinks.png", std::string(300000, 'c'));
    request = std::make_shared<FakeRequest>("/shrinks.png");
    transport = std::make_shared<RecordingTransport>();
    SendFile(transport, request, Dir() / "shrinks.png", nullptr);
    // Cut to 4096 bytes, exactly what SendFile already sent, so the next read finds nothing while
    // 295904 bytes are still owed.
    std::filesystem::resize_file(Dir() / "shrinks.png", 4096);
    // The failure comes from the continuation, as a std::runtime_error naming the request's URL.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { Continue(transport); }),
              "file ended before its announced length: /shrinks.png");
}

TEST_F(SendFileTest, EmptyFileSendsOnlyTheHeader)
{
    WriteFile("empty.css", "");
    auto const request = std::make_shared<FakeRequest>("/empty.css");
    auto const transport = std::make_shared<RecordingTransport>();
    SendFile(transport, request, Dir() / "empty.css", nullptr);
    EXPECT_TRUE(request->Written().ends_with("Content-Length: 0\r\n\r\n") ||
                request->Written().find("Content-Length: 0\r\n") != std::string::npos);
    EXPECT_TRUE(request->Written().ends_with("\r\n\r\n"));
    // With nothing to send after the head, no continuation is handed to the transport.
    EXPECT_TRUE(transport->handed.empty());
}

} // namespace
