/*
 * Tests the Disk outputter against real files in a temporary directory. Each test writes numbered
 * fixed-width lines and lets the Disk go out of scope so its writer drains the queue. It then
 * reads the part files back, and Parts reduces each file to tokens so that expected rotation
 * results stay compact. Further tests cover existing parts, bad paths, write errors, copies and
 * many threads logging at once.
 */
#include "qor/logging/outputter/Disk.h"

#include "qor/logging/Logger.h"

#include "Capture.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::logging::outputter::Disk;

std::string Line(int n)
{
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(30, 'x');
    return line;
}

class DiskTest : public testing_support::TempDirTest {
protected:
    static void SetUpTestSuite()
    {
        // Only the first part opened in a process gets a Start banner on
        // opening; use it up so that every test sees later openings.
        fs::path const warmup = fs::temp_directory_path() / ("disk-warmup-" + std::to_string(::getpid()));
        {
            Disk disk(warmup.string(), 1, 1000);
            // One flushed line makes the writer open a part, which uses up the process's opening
            // banner.
            disk(std::make_unique<std::string>("warm-up"), true);
        }
        fs::remove_all(warmup);
    }

    static void Write(Disk const& disk, int first, int last)
    {
        for (int n = first; n <= last; ++n)
            disk(std::make_unique<std::string>(Line(n)), false);
    }

    // The files of `dir`, each as a list of tokens: "S" for the Start banner,
    // "T" for the truncation banner, and the number of each line.
    std::map<std::string, std::string> Parts(fs::path const& dir)
    {
        // Matches a Start banner with any time stamp in the basic ISO 8601 form the outputter
        // writes.
        std::regex const start(R"(#{12} Start \d{8}T\d{6}\.\d{9}(Z|[+-]\d{4}) #{12})");
        std::map<std::string, std::string> parts;
        for (auto const& entry : fs::directory_iterator(dir)) {
            std::istringstream lines(ReadFile(entry.path()));
            std::string tokens;
            for (std::string line; std::getline(lines, line);) {
                if (std::regex_match(line, start)) {
                    tokens += "S ";
                    // The first banner found becomes the reference and is cleared after each
                    // directory, so banners are compared only within one outputter's files.
                    if (banner_.empty())
                        banner_ = line;
                    EXPECT_EQ(line, banner_) << "every Start banner carries the outputter's start time";
                } else if (line == "############ Data was truncated due to high log size ############") {
                    tokens += "T ";
                } else {
                    // Any other line must be a Line: the number starts after "line ", and the
                    // whole text is compared with the regenerated line.
                    int const n = std::stoi(line.substr(5));
                    EXPECT_EQ(line, Line(n));
                    tokens += std::to_string(n) + " ";
                }
            }
            parts[entry.path().filename().string()] = tokens;
        }
        banner_.clear();
        return parts;
    }

private:
    std::string banner_;
};

TEST_F(DiskTest, RotatesPartsAtTheSizeLimit)
{
    using PartMap = std::map<std::string, std::string>;
    struct Case {
        unsigned long parts;
        int lines;
        PartMap expected;
    };
    // Lines are 31 bytes with their line feed and the limit is 100 bytes: an
    // empty part takes four lines, one that begins with a Start banner two,
    // one with both banners (over 100 bytes already) one.
    Case const cases[] = {
        {2, 4, PartMap{{"log_0.txt", "1 2 3 4 "}}},
        {2, 6, PartMap{{"log_0.txt", "S 5 6 "}, {"log_1.txt", "1 2 3 4 "}}},
        {2, 7, PartMap{{"log_0.txt", "S T 7 "}, {"log_1.txt", "S 5 6 "}}},
        {2, 8, PartMap{{"log_0.txt", "S T 8 "}, {"log_1.txt", "S T 7 "}}},
        {3, 7, PartMap{{"log_0.txt", "S 7 "}, {"log_1.txt", "S 5 6 "}, {"log_2.txt", "1 2 3 4 "}}},
        {3, 9, PartMap{{"log_0.txt", "S T 9 "}, {"log_1.txt", "S 7 8 "}, {"log_2.txt", "S 5 6 "}}},
        {1, 5, PartMap{{"log_0.txt", "S T 5 "}}},
        {1, 6, PartMap{{"log_0.txt", "S T 6 "}}},
    };
    int run = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.parts) + " parts, " + std::to_string(c.lines) + " lines");
        // Each case gets its own directory and its own Disk, whose end of scope writes every line
        // before Parts reads them.
        fs::path const dir = Dir() / ("run" + std::to_string(run++));
        {
            Disk disk(dir.string(), c.parts, 100);
            Write(disk, 1, c.lines);
        }
        EXPECT_EQ(Parts(dir), c.expected);
    }
}

TEST_F(DiskTest, AppendsToAnExistingPartAndCountsItsSize)
{
    WriteFile("logs/log_0.txt", std::string(69, 'p') + "\n");  // 70 bytes already
    {
        Disk disk("logs", 2, 100);
        Write(disk, 1, 2);  // 101 after the first line: the second one rotates
    }
    EXPECT_EQ(ReadFile("logs/log_1.txt"), std::string(69, 'p') + "\n" + Line(1) + "\n");
    EXPECT_TRUE(std::regex_match(ReadFile("logs/log_0.txt"),
                                 std::regex(R"(#{12} Start \d{8}T\d{6}\.\d{9}(Z|[+-]\d{4}) #{12}\n)" + Line(2) + "\n")))
        << ReadFile("logs/log_0.txt");
}

TEST_F(DiskTest, RefusesZeroParts)
{
    try {
        Disk disk("zero", 0, 100);
        // Reached only if the constructor did not throw.
        ADD_FAILURE() << "accepted";
    } catch (std::invalid_argument const& e) {
        EXPECT_STREQ(e.what(), "A disk outputter needs at least one part: zero");
    }
}

TEST_F(DiskTest, CreatesTheDirectoryAndFailsWhenItCannot)
{
    Disk disk("a/b/c", 2, 100);
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    EXPECT_FALSE(fs::exists("a/b/c/log_0.txt"));  // nothing opened before the first line
    WriteFile("file", "");
    // "file" is a regular file, so creating "file/sub" fails and the constructor throws.
    EXPECT_ANY_THROW(Disk("file/sub", 2, 100));
}

TEST_F(DiskTest, DestructionWritesEveryQueuedLine)
{
    {
        // A 1 GiB part never rotates, so all 20000 lines reach log_0.txt in order only if
        // destruction waits for the queue.
        Disk disk("logs", 2, 1ul << 30);
        Write(disk, 1, 20000);
    }
    std::istringstream lines(ReadFile("logs/log_0.txt"));
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        ASSERT_EQ(line, Line(++n));
    EXPECT_EQ(n, 20000);
}

TEST_F(DiskTest, UnopenablePartDropsLinesAndIsReported)
{
    fs::create_directories("logs/log_0.txt");  // a directory where the part should be
    std::ostringstream captured;
    auto* const previous = std::cerr.rdbuf(captured.rdbuf());
    {
        Disk disk("logs", 2, 100);
        Write(disk, 1, 2);
    }
    std::cerr.rdbuf(previous);
    std::string const message = "Failed to open the logging file: \"" + fs::path("logs/log_0.txt").string() + "\"\n";
    // Each line tries to open the part again and fails, so two lines give two reports.
    EXPECT_EQ(captured.str(), message + message);

    fs::remove("logs/log_0.txt");
    {
        Disk disk("logs", 2, 100);
        Write(disk, 3, 3);
    }
    // A later Disk writes to the same path without a Start banner, because only the first opening
    // in the process gets one.
    EXPECT_EQ(ReadFile("logs/log_0.txt"), Line(3) + "\n");
}

TEST_F(DiskTest, WriteErrorIsReportedAndMovesToTheNextPart)
{
    // A part that takes no data: writes fail once the stream's buffer spills.
    fs::create_directories("logs");
    // Writes to /dev/full fail, but the ofstream notices only when its buffer is flushed.
    fs::create_symlink("/dev/full", "logs/log_0.txt");
    std::ostringstream captured;
    auto* const previous = std::cerr.rdbuf(captured.rdbuf());
    {
        Disk disk("logs", 2, 1ul << 20);
        Write(disk, 1, 1000);
    }
    std::cerr.rdbuf(previous);
    // Only one report: after the rotation, writes go to a fresh regular file.
    EXPECT_EQ(captured.str(), "There was an error writing to the logging file, opening the next part\n");
    // Rotation renames the link itself, not the device it points to.
    EXPECT_TRUE(fs::is_symlink("logs/log_1.txt"));  // the failed part moved on
    std::string const fresh = ReadFile("logs/log_0.txt");
    EXPECT_TRUE(fresh.starts_with("############ Start ")) << fresh;
    // Lines written after the failure land in the fresh part; the line whose write failed is
    // dropped.
    EXPECT_TRUE(fresh.ends_with(Line(1000) + "\n"));
}

TEST_F(DiskTest, CopiesShareOneOutputter)
{
    // 41943040 bytes is the 40 MiB default part size.
    Disk const disk("logs", 2, 41943040);
    Disk copy = disk;
    Disk other("logs", 2, 41943040);
    // The copy compares equal, while a separately built Disk on the same path does not.
    EXPECT_TRUE(copy == disk);
    EXPECT_FALSE(other == disk);
    EXPECT_TRUE(other != disk);
    std::ostringstream stream;
    stream << disk;
    EXPECT_EQ(stream.str(), R"({"path":"logs","max_parts":2,"bytes_per_part":41943040})");
    EXPECT_EQ(disk.GetPath(), "logs");
    EXPECT_EQ(disk.GetMaxParts(), 2u);
    EXPECT_EQ(disk.GetBytesPerPart(), 41943040u);
}

TEST_F(DiskTest, ManyThreadsLoggingLoseAndInterleaveNoLine)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 5000;
    qor::logging::OutputterFunction const saved = qor::logging::GetOutputter();
    {
        // Parts big enough that none is deleted, small enough to rotate often.
        qor::logging::SetOutputter(Disk("logs", 1000, 64 * 1024));
        // A Unique name gives repeated runs a fresh logger; a Trace threshold lets both the Info
        // and Error records through.
        qor::logging::Logger const logger(qor::logging::Name(qor::logging::testing::Unique("test.disk.threads")), qor::logging::Level::Trace);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&logger, t] {
                for (int n = 0; n < kLines; ++n)
                    logger.Log(n % 100 == 0 ? qor::logging::Level::Error : qor::logging::Level::Info,
                               "thread %0% line %1% %2%", t, n, std::string(40, static_cast<char>('a' + t)));
            });
        }
        for (auto& thread : threads)
            thread.join();
        qor::logging::SetOutputter(saved);  // drops the last handle: the writer finishes
    }
    std::vector<int> next(kThreads, 0);
    int parts = 0;
    std::regex const record(R"(.*\|(info|error)\|test\.disk\.threads\.run\d+\|thread (\d) line (\d+) ([a-h]{40}))");
    // Scans from the highest part down, because rotation moves older data to higher numbers, so
    // lines are met in write order.
    for (int part = 999; part >= 0; --part) {
        fs::path const path = Dir() / "logs" / ("log_" + std::to_string(part) + ".txt");
        if (!fs::exists(path))
            continue;
        ++parts;
        std::istringstream lines(ReadFile(path));
        for (std::string line; std::getline(lines, line);) {
            // Start and truncation banners carry no records and are skipped.
            if (line.starts_with("############"))
                continue;
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, record)) << line;
            int const t = std::stoi(match[2]);
            // Each thread's lines must all appear, in its own order, whole, across every part.
            ASSERT_EQ(std::stoi(match[3]), next[t]) << "thread " << t;
            ASSERT_EQ(match[4].str(), std::string(40, static_cast<char>('a' + t)));
            ++next[t];
        }
    }
    // More than one part shows that rotation happened while threads were logging.
    EXPECT_GT(parts, 1);
    EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
}

} // namespace
