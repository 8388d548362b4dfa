/*
 * Tests JsonMultiRecordParser on string streams, on a streambuf that hands out bytes in chunks,
 * and on a real pipe fed by another thread. ReadAll gathers records until the first system_error,
 * so end of input and a cut-off record both just end the list. The cases cover the cutting rules,
 * the broken_pipe error at the end, and records larger than the parser's buffer. They also cover
 * Fail following the stream's state and waiting for bytes that have not yet arrived.
 */
#include <qor/serialize_utils/JsonMultiRecordParser.h>

#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using qor::serialize_utils::JsonMultiRecordParser;
using namespace std::string_literals;

// Every record until the end of input.
std::vector<std::string> ReadAll(JsonMultiRecordParser& parser)
{
    std::vector<std::string> records;
    for (;;) {
        try {
            records.push_back(parser.ReadNext().str());
        } catch (std::system_error const&) {
            return records;
        }
    }
}

// Notable cases: in "7{}" the record ends before the brace, which stays for the next record. A
// form feed is not whitespace, so it is read as a scalar. A comma alone is complete. "]{}[" is one
// record because the "[" returns the depth to zero.
TEST(JsonMultiRecordParser, CutsConcatenatedValuesIntoRecords)
{
    struct Case {
        char const* name;
        std::string input;
        std::vector<std::string> records;
    } const cases[] = {
        {"objects on lines", "{\"a\":1}\n{\"b\":[2,3]}\n", {"{\"a\":1}", "{\"b\":[2,3]}"}},
        {"arrays back to back", "[1,2][3]", {"[1,2]", "[3]"}},
        {"brace in a string", R"({"a":"}"} {"b":2})", {R"({"a":"}"})", R"({"b":2})"}},
        {"escaped quote then brace", R"({"a":"\"}"})", {R"({"a":"\"}"})"}},
        {"escaped backslash ends the string", R"({"a":"\\"}[])", {R"({"a":"\\"})", "[]"}},
        {"leading whitespace", " \t\r\n {} ", {"{}"}},
        {"whitespace inside kept", "{ \"a\" :\n [ 1 ] }", {"{ \"a\" :\n [ 1 ] }"}},
        {"a string record", R"("text" "more")", {R"("text")", R"("more")"}},
        {"bare numbers whole", "123 -4.5e+6\n7{}", {"123", "-4.5e+6", "7", "{}"}},
        {"literals", "true false null[]", {"true", "false", "null", "[]"}},
        {"number at the very end", "{} 42", {"{}", "42"}},
        {"form feed is not whitespace", "\f {}", {"\f", "{}"}},
        {"NUL where a record begins", "\0{}"s, {"", "{}"}},
        {"comma is a record", ",{}", {",", "{}"}},
        {"stray closing bracket runs to balance", "]{}[ {}", {"]{}[", "{}"}},
        {"nothing", "", {}},
        {"only whitespace", " \n\t ", {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        JsonMultiRecordParser parser(in);
        EXPECT_EQ(ReadAll(parser), c.records);
    }
}

TEST(JsonMultiRecordParser, EndOfInputIsBrokenPipe)
{
    std::istringstream in("{\"a\":1}\n");
    JsonMultiRecordParser parser(in);
    EXPECT_EQ(parser.ReadNext().str(), "{\"a\":1}");
    try {
        parser.ReadNext();
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        EXPECT_EQ(error.code(), std::errc::broken_pipe);
        EXPECT_EQ(error.code().category(), std::generic_category());
        EXPECT_EQ(std::string(error.what()).rfind("Read failed", 0), 0u) << error.what();
    }
    // Reaching the end does not set the stream's failbit, so the parser still tests true.
    EXPECT_FALSE(parser.Fail());
    EXPECT_TRUE(parser);
}

TEST(JsonMultiRecordParser, RecordCutOffByTheEndIsDiscarded)
{
    std::istringstream in("{} {\"a\": [1, ");
    JsonMultiRecordParser parser(in);
    EXPECT_EQ(parser.ReadNext().str(), "{}");
    // Every later call throws as well, since the input stays at its end.
    EXPECT_THROW(parser.ReadNext(), std::system_error);
    EXPECT_THROW(parser.ReadNext(), std::system_error);
}

TEST(JsonMultiRecordParser, RecordsSpanManyBlocks)
{
    // Each record is about 8,900 bytes, so it spans many 1,024-byte reads. The "}]" inside the
    // string tests that quoting is tracked across those reads.
    std::string big = "{\"list\":[";
    for (int i = 0; i < 2000; ++i)
        big += (i ? "," : "") + std::to_string(i);
    big += "],\"s\":\"}]\"}";
    std::istringstream in(big + big + "\n" + big);
    JsonMultiRecordParser parser(in);
    EXPECT_EQ(ReadAll(parser), (std::vector<std::string>{big, big, big}));
}

TEST(JsonMultiRecordParser, FailReportsTheStreamsState)
{
    std::istringstream in("{}");
    JsonMultiRecordParser parser(in);
    EXPECT_FALSE(parser.Fail());
    in.setstate(std::ios::badbit);
    EXPECT_TRUE(parser.Fail());
    // The parser converts to false once the stream is bad.
    EXPECT_FALSE(parser);
    EXPECT_THROW(parser.ReadNext(), std::system_error);
}

// A stream whose bytes arrive in chunks, with nothing buffered between them,
// the way a pipe or socket looks to readsome.
class ChunkedBuf : public std::streambuf {
public:
    explicit ChunkedBuf(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}

protected:
    int_type underflow() override
    {
        if (next_ == chunks_.size())
            return traits_type::eof();
        std::string& chunk = chunks_[next_++];
        setg(chunk.data(), chunk.data(), chunk.data() + chunk.size());
        // Each chunk must be non-empty, since front() is read.
        return traits_type::to_int_type(chunk.front());
    }
    // Reporting nothing buffered makes readsome return zero between chunks, as a pipe with no
    // waiting data does.
    std::streamsize showmanyc() override { return 0; }

private:
    std::vector<std::string> chunks_;
    std::size_t next_ = 0;
};

TEST(JsonMultiRecordParser, WaitsForMoreBytesInsteadOfEnding)
{
    // The number 1234 spans the chunks " 12" and "34 ", so a scalar at a chunk boundary waits for
    // more bytes instead of ending there.
    ChunkedBuf buffer({"{\"a\":", "[1,", "2]}", " 12", "34 ", "\"x\"", "\n"});
    std::istream in(&buffer);
    JsonMultiRecordParser parser(in);
    EXPECT_EQ(ReadAll(parser), (std::vector<std::string>{"{\"a\":[1,2]}", "1234", "\"x\""}));
}

// A real pipe written by another thread in pieces: the reader blocks until
// each record is complete.
TEST(JsonMultiRecordParser, ReadsRecordsFromAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // stdio_filebuf, a libstdc++ extension, lets an istream read the pipe's file descriptor.
    __gnu_cxx::stdio_filebuf<char> buffer(fds[0], std::ios::in);
    std::istream in(&buffer);

    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;
    std::thread writer([&] {
        auto write = [&](std::string const& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size())); };
        write("{\"first\":");
        write("[1, 2]}\n{\"sec");
        {
            std::unique_lock lock(mutex);
            // The rest of the second record is held back until the reader has the first, so the
            // first ReadNext must return without more bytes.
            changed.wait(lock, [&] { return taken == 1; });
        }
        write("ond\": true}\n");
        ::close(fds[1]);
    });

    JsonMultiRecordParser parser(in);
    EXPECT_EQ(parser.ReadNext().str(), "{\"first\":[1, 2]}");
    {
        std::lock_guard lock(mutex);
        taken = 1;
    }
    changed.notify_one();
    EXPECT_EQ(parser.ReadNext().str(), "{\"second\": true}");
    // Closing the write end is the end of input, so the third read throws.
    EXPECT_THROW(parser.ReadNext(), std::system_error);
    writer.join();
}

} // namespace
