/*
 * Tests QzPlatformFileStream against real files in a per-test temporary directory. The fixture
 * publishes a RecordingLog as the platform log, so each test can check which error records a call
 * leaves as well as what it returns or throws. Most tests open a stream with some create and
 * access mode, then compare exception text, length, position, the bytes on disk and the log
 * records. Table-driven tests loop over cases under SCOPED_TRACE. Whether a descriptor is still
 * open is read from /proc/self/fd, so that check only works on Linux.
 */
#include "halvoran/application/core/QzPlatformFileStream.h"

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>


namespace Halvoran::Application::Core {
namespace {

using IO::AccessMode;
using IO::CreateMode;
using IO::SeekOrigin;
using store_testing::RecordingLog;
using store_testing::ScopedPlatformLog;

// Built from strerror at run time, so the expected texts use the C library's own wording for these
// error numbers.
std::string const existsText = std::strerror(EEXIST);
std::string const missingText = std::strerror(ENOENT);
std::string const badDescriptorText = std::strerror(EBADF);

// Whether a descriptor of this process refers to the path.
bool IsOpenInThisProcess(std::string const& path)
{
    // canonical throws when the path does not exist, so the caller must only ask about a file that
    // is present; the resolved form is what the descriptor links show.
    auto const target = std::filesystem::canonical(path);
    std::error_code ec;
    // With ec, a missing or unreadable /proc directory gives an empty loop and a false result
    // instead of an exception.
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        // A link that cannot be read sets linkError and yields an empty path, which never equals
        // the canonical target.
        if (std::filesystem::read_symlink(entry.path(), linkError) == target)
            return true;
    }
    return false;
}

class QzPlatformFileStreamTest : public testing_support::TempDirTest {
protected:
    // Declared before published_ so it exists when published_ is built from it; the destructor
    // removes the publication before the log goes away.
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
    ScopedPlatformLog published_{log_};

    // Full path of a name inside the fixture's temporary directory.
    std::string Path(char const* name) const { return (Dir() / name).string(); }

    // The text of the std::runtime_error that opening throws.
    std::string OpenError(char const* name, CreateMode createMode, AccessMode accessMode)
    {
        // The stream is destroyed at the end of the try block, so a successful open also closes
        // the file again.
        try {
            QzPlatformFileStream stream(Path(name), createMode, accessMode);
        } catch (std::runtime_error const& e) {
            return e.what();
        }
        // Same sentinel as the case table's expected text for a successful open.
        return "opened";
    }
};

TEST_F(QzPlatformFileStreamTest, OpeningFollowsTheCreateMode)
{
    // Each case says whether the file is written first, how it is opened, and what the open should
    // lead to.
    struct Case {
        char const* name;
        bool existing;
        CreateMode createMode;
        AccessMode accessMode;
        std::string expected;   // "opened" or the exception's text
        std::int64_t length;    // after opening
        std::string record;     // the error record, if any
    } const cases[] = {
        {"OpenExisting missing", false, CreateMode::OpenExisting, AccessMode::ReadWrite, "File does not exist", 0,
         "QzPlatformFileStream::Initialise: File does not exist for OpenExisting "},
        {"OpenExisting read-only missing", false, CreateMode::OpenExisting, AccessMode::Read, "File does not exist", 0,
         "QzPlatformFileStream::Initialise: File does not exist for OpenExisting "},
        {"Append missing", false, CreateMode::Append, AccessMode::Write, "File does not exist", 0,
         "QzPlatformFileStream::Initialise: File does not exist for Append "},
        {"CreateNew existing", true, CreateMode::CreateNew, AccessMode::ReadWrite, "Open failed with " + existsText, 0,
         "QzPlatformFileStream::Initialise: Failed to open file "},
        {"CreateNew missing", false, CreateMode::CreateNew, AccessMode::Write, "opened", 0, ""},
        {"CreateAlways existing", true, CreateMode::CreateAlways, AccessMode::ReadWrite, "opened", 10, ""},
        {"CreateAlways missing", false, CreateMode::CreateAlways, AccessMode::ReadWrite, "opened", 0, ""},
        {"TruncateExisting existing", true, CreateMode::TruncateExisting, AccessMode::Write, "opened", 0, ""},
        {"TruncateExisting missing", false, CreateMode::TruncateExisting, AccessMode::Write,
         "Open failed with " + missingText, 0, "QzPlatformFileStream::Initialise: Failed to open file "},
        {"OpenOrCreate missing", false, CreateMode::OpenOrCreate, AccessMode::ReadWrite, "opened", 0, ""},
        {"OpenOrCreate read-only existing", true, CreateMode::OpenOrCreate, AccessMode::Read, "opened", 10, ""},
        {"OpenOrCreate read-only missing", false, CreateMode::OpenOrCreate, AccessMode::Read, "IO Permission", 0,
         "QzPlatformFileStream::Initialise: Invalid permissions for OpenOrCreate "},
        {"Append read-only", true, CreateMode::Append, AccessMode::Read, "IO Permission", 0,
         "QzPlatformFileStream::Initialise: Invalid permissions for Append "},
        {"CreateNew read-only", false, CreateMode::CreateNew, AccessMode::Read, "IO Permission", 0,
         "QzPlatformFileStream::Initialise: Invalid permissions for CreateNew "},
        {"CreateAlways read-only", true, CreateMode::CreateAlways, AccessMode::Read, "IO Permission", 0,
         "QzPlatformFileStream::Initialise: Invalid permissions for CreateAlways "},
        {"TruncateExisting read-only", true, CreateMode::TruncateExisting, AccessMode::Read, "IO Permission", 0,
         "QzPlatformFileStream::Initialise: Invalid permissions for TruncateExisting "},
    };
    // Each case gets its own file, for example the third case uses "file2", so files made by
    // earlier cases never change later ones.
    int index = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = "file" + std::to_string(index++);
        if (c.existing)
            WriteFile(name, "0123456789");
        // Only records added after this point belong to the current case.
        auto const before = log_->Records().size();
        std::string const path = Path(name.c_str());
        std::string outcome = "opened";
        std::int64_t length = 0;
        try {
            QzPlatformFileStream stream(path, c.createMode, c.accessMode);
            // Read inside the try; when opening throws, length stays 0, which is what every
            // failing case expects.
            length = stream.Length();
            EXPECT_EQ(stream.Name(), path);
        } catch (std::runtime_error const& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(length, c.length);
        auto const records = log_->Records();
        // An empty record text means the case must add no log record at all.
        if (c.record.empty()) {
            EXPECT_EQ(records.size(), before);
        } else {
            ASSERT_EQ(records.size(), before + 1);
            EXPECT_EQ(records.back().first, QZLS_ERROR);
            // rfind with position 0 is a prefix test: the record must begin with the case's text
            // followed by the full path, and anything after that is not compared.
            EXPECT_EQ(records.back().second.rfind(c.record + path, 0), 0u) << records.back().second;
        }
    }
}

TEST_F(QzPlatformFileStreamTest, ReadsAndWritesAtThePosition)
{
    QzPlatformFileStream stream(Path("data"), CreateMode::CreateNew, AccessMode::ReadWrite);
    EXPECT_TRUE(stream.CanRead());
    EXPECT_TRUE(stream.CanWrite());
    EXPECT_TRUE(stream.CanSeek());
    std::uint8_t const text[] = "..hello";
    // Offset 2 and count 5 take "hello" and skip the two dots; the return value is the number of
    // bytes written.
    EXPECT_EQ(stream.Write(text, 2, 5), 5);
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.Length(), 5);

    stream.SetPosition(1);
    std::uint8_t buffer[8] = {};
    // From position 1 only four bytes are left, so asking for five into buffer offset 3 returns 4
    // and fills buffer[3..6] with "ello".
    EXPECT_EQ(stream.Read(buffer, 3, 8 - 3), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 3), 4), "ello");
    // At the end of the file, Read returns 0 instead of throwing.
    EXPECT_EQ(stream.Read(buffer, 0, 8), 0); // at the end
    // Flushed before the file is read through a separate handle.
    stream.Flush();
    EXPECT_EQ(ReadFile("data"), "hello");
}

TEST_F(QzPlatformFileStreamTest, AppendWritesAtTheEndWhateverThePosition)
{
    WriteFile("log", "abc");
    QzPlatformFileStream stream(Path("log"), CreateMode::Append, AccessMode::ReadWrite);
    // Positions set in Append mode do not affect where bytes go: "de" and then "d" both land after
    // "abc", giving "abcded".
    stream.SetPosition(0);
    std::uint8_t const text[] = "de";
    stream.Write(text, 0, 2);
    stream.SetPosition(1);
    stream.Write(text, 0, 1);
    EXPECT_EQ(ReadFile("log"), "abcded");
}

TEST_F(QzPlatformFileStreamTest, ReadOnAWriteOnlyStreamFails)
{
    // Write access only; the Read below still reaches the operating system, which refuses it with
    // EBADF.
    QzPlatformFileStream stream(Path("w"), CreateMode::CreateNew, AccessMode::Write);
    EXPECT_FALSE(stream.CanRead());
    std::uint8_t buffer[4];
    try {
        stream.Read(buffer, 0, 4);
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_EQ(std::string(e.what()), "Read failed with " + badDescriptorText);
    }
    auto const records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    // The record starts with the method, the path and the handle, and the error text comes later
    // in the same record.
    EXPECT_EQ(records[0].second.rfind("QzPlatformFileStream::Read: Failed " + Path("w") + " with handle ", 0), 0u);
    EXPECT_NE(records[0].second.find(" error " + badDescriptorText), std::string::npos);
}

TEST_F(QzPlatformFileStreamTest, NegativeRangesAreRefused)
{
    QzPlatformFileStream stream(Path("n"), CreateMode::CreateNew, AccessMode::ReadWrite);
    std::uint8_t buffer[4] = {};
    // Negative counts and offsets throw invalid_argument; a length of 0 afterwards shows that the
    // refused write left nothing behind.
    EXPECT_THROW(stream.Read(buffer, 0, -1), std::invalid_argument);
    EXPECT_THROW(stream.Write(buffer, -1, 1), std::invalid_argument);
    EXPECT_EQ(stream.Length(), 0);
}

TEST_F(QzPlatformFileStreamTest, SeekClampsItsTarget)
{
    WriteFile("hundred", std::string(100, 'x'));
    QzPlatformFileStream stream(Path("hundred"), CreateMode::OpenExisting, AccessMode::Read);
    // All cases share one stream, so each one sets its start position first.
    struct Case {
        char const* name;
        std::int64_t start;
        std::int64_t offset;
        SeekOrigin origin;
        std::int64_t expected;
    } const cases[] = {
        {"negative from the start", 0, -10, SeekOrigin::Begin, 0},
        {"beyond the end from the start", 0, 500, SeekOrigin::Begin, 100},
        {"inside from the start", 0, 42, SeekOrigin::Begin, 42},
        {"positive from the end", 0, 10, SeekOrigin::End, 100},
        {"before the start from the end", 50, -101, SeekOrigin::End, 0},
        {"inside from the end", 0, -30, SeekOrigin::End, 70},
        {"before the start from here", 2, -5, SeekOrigin::Current, 0},
        {"beyond the end from here", 80, 50, SeekOrigin::Current, 130},
        {"unknown origin", 10, 7, static_cast<SeekOrigin>(9), 7},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        stream.SetPosition(c.start);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected);
        EXPECT_EQ(stream.Position(), c.expected);
    }
}

TEST_F(QzPlatformFileStreamTest, SetLengthExtendsWithZeros)
{
    WriteFile("grow", std::string(100, 'x'));
    QzPlatformFileStream stream(Path("grow"), CreateMode::OpenExisting, AccessMode::ReadWrite);
    stream.SetPosition(10);
    // Growing to 200 fills bytes 100..199 with zeros and leaves the position at 10.
    stream.SetLength(200);
    EXPECT_EQ(stream.Length(), 200);
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(ReadFile("grow"), std::string(100, 'x') + std::string(100, '\0'));
    // Shrinking cuts the file to its first five bytes.
    stream.SetLength(5);
    EXPECT_EQ(ReadFile("grow"), "xxxxx");
}

TEST_F(QzPlatformFileStreamTest, SetLengthNeedsWriteAccessAndLogsNothing)
{
    WriteFile("ro", "abc");
    QzPlatformFileStream stream(Path("ro"), CreateMode::OpenExisting, AccessMode::Read);
    try {
        // The write-access check throws "IO Permission" before the file is touched, and it adds no
        // log record.
        stream.SetLength(10);
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "IO Permission");
    }
    EXPECT_TRUE(log_->Records().empty());
    EXPECT_EQ(ReadFile("ro"), "abc");
}

TEST_F(QzPlatformFileStreamTest, SetPositionBeforeTheStartFails)
{
    QzPlatformFileStream stream(Path("p"), CreateMode::CreateNew, AccessMode::ReadWrite);
    try {
        // The negative position goes to the operating system, which rejects it with EINVAL; the
        // log record includes the position it was given.
        stream.SetPosition(-1);
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_EQ(std::string(e.what()), std::string("SetPosition failed with ") + std::strerror(EINVAL));
    }
    auto const records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].second.find(" position -1 error "), std::string::npos) << records[0].second;
}

TEST_F(QzPlatformFileStreamTest, ClosedStreamRefusesWork)
{
    WriteFile("c", "abc");
    QzPlatformFileStream stream(Path("c"), CreateMode::OpenExisting, AccessMode::ReadWrite);
    stream.Close();
    // A second Close on an already closed stream is accepted without throwing.
    stream.Close();
    EXPECT_FALSE(stream.CanRead());
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_FALSE(stream.CanSeek());
    // Once closed, the stream reports no access, a length of 0 and its old name; Flush is silent
    // and SetLength still throws.
    EXPECT_EQ(stream.Length(), 0);
    EXPECT_EQ(stream.Name(), Path("c"));
    EXPECT_NO_THROW(stream.Flush());
    EXPECT_THROW(stream.SetLength(1), std::runtime_error);

    std::uint8_t buffer[4];
    struct Case {
        char const* operation;
        std::function<void()> call;
    } const cases[] = {
        {"Position", [&] { stream.Position(); }},
        {"SetPosition", [&] { stream.SetPosition(1); }},
        {"Read", [&] { stream.Read(buffer, 0, 1); }},
        {"Write", [&] { stream.Write(buffer, 0, 1); }},
        {"Seek", [&] { stream.Seek(0, SeekOrigin::Begin); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "File closed");
        }
        // back() is checked after every call, so each refused call must add its own "Invalid
        // handle" record.
        EXPECT_EQ(log_->Records().back().second,
                  std::string("QzPlatformFileStream::") + c.operation + ": Invalid handle " + Path("c"));
    }
}

TEST_F(QzPlatformFileStreamTest, DestroyedIsRaisedAfterTheDescriptorIsClosed)
{
    std::string const path = Path("d");
    int calls = 0;
    // Starts as true, so a false value proves the subscriber ran and found the descriptor already
    // closed.
    bool openWhenCalled = true;
    {
        // The stream's destructor runs at the closing brace of this block, and that raises
        // Destroyed.
        auto stream = std::make_unique<QzPlatformFileStream>(path, CreateMode::CreateNew, AccessMode::Write);
        ASSERT_TRUE(IsOpenInThisProcess(path));
        stream->Destroyed.connect([&] {
            ++calls;
            openWhenCalled = IsOpenInThisProcess(path);
        });
        // Subscribers run in the order they were connected; this one throws, so the third
        // subscriber never runs, and the exception does not leave the destructor.
        stream->Destroyed.connect([] { throw std::runtime_error("subscriber failure"); });
        stream->Destroyed.connect([&] { ++calls; });
    }
    // The throwing subscriber ends the notification, and destruction goes on.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(openWhenCalled);
}

TEST_F(QzPlatformFileStreamTest, ConstructionNeedsThePlatformLog)
{
    // Replaces the fixture's log with none for this scope; building a stream then throws
    // runtime_error.
    ScopedPlatformLog none{nullptr};
    WriteFile("x", "1");
    EXPECT_THROW(QzPlatformFileStream(Path("x"), CreateMode::OpenExisting, AccessMode::Read), std::runtime_error);
}

} // namespace
} // namespace Halvoran::Application::Core
