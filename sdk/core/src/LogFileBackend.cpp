/*
 * Writes the records Boost.Log hands to this backend into files in one directory. consume opens a
 * file lazily through Open, which sets written_ from the size of any file it continues. consume
 * then adds each record's size to written_ and rotates by closing the file, so the next record
 * opens a fresh name. Every close runs Prune, which deletes the oldest log files until the
 * directory's total fits.
 */
#include "LogFileBackend.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <vector>

namespace Halvoran::Application::Core::Detail {
namespace fs = boost::filesystem;

namespace {

std::string const namePrefix = "QzLog_";
std::string const extension = ".log";

std::string TimeStem()
{
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    // The fixed format gives a 25-character stem, which Counter and Prune rely on.
    std::strftime(text, sizeof text, "QzLog_%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

// The counter that orders files opened within one second; 0 for the first.
unsigned Counter(std::string const& stem)
{
    // "QzLog_YYYY-MM-DD_HH-MM-SS" is 25 characters; a counter follows as "_N".
    unsigned counter = 0;
    // A stem ending in "_12" gives 12; a bare time stem or a non-numeric suffix leaves 0.
    if (stem.size() > 26 && stem[25] == '_')
        std::from_chars(stem.data() + 26, stem.data() + stem.size(), counter);
    return counter;
}

} // namespace

LogFileBackend::LogFileBackend(fs::path directory, std::uintmax_t rotationSize, std::uintmax_t totalSize)
    : directory_(std::move(directory)), rotationSize_(rotationSize), totalSize_(totalSize)
{
}

LogFileBackend::~LogFileBackend()
{
    try {
        Close();
    } catch (std::exception const&) {
        // A destructor reports nothing; the records are already on disk.
    }
}

bool LogFileBackend::IsLogFileName(std::string const& fileName)
{
    return fileName.starts_with(namePrefix) && fileName.ends_with(extension);
}

void LogFileBackend::consume(boost::log::record_view const&, string_type const& message)
{
    // The written_ > 0 test lets a record larger than the rotation size go into an empty file
    // instead of rotating forever. Otherwise, with a rotation size of 100 and 90 bytes written, a
    // 10-byte record rotates first.
    if (file_.is_open() && written_ > 0 && written_ + message.size() >= rotationSize_)
        Rotate();
    if (!file_.is_open())
        Open(message.size());
    file_.write(message.data(), static_cast<std::streamsize>(message.size()));
    file_.put('\n');
    file_.flush();
    if (!file_)
        throw std::system_error(errno, std::generic_category(), "Failed to write log file");
    // The extra byte is the newline.
    written_ += message.size() + 1;
}

void LogFileBackend::flush()
{
    if (file_.is_open())
        file_.flush();
}

void LogFileBackend::Close()
{
    if (!file_.is_open())
        return;
    file_.close();
    Prune();
}

void LogFileBackend::Rotate()
{
    file_.close();
    Prune();
}

void LogFileBackend::Open(std::uintmax_t nextRecord)
{
    fs::create_directories(directory_);
    std::string const stem = TimeStem();
    for (unsigned counter = 0;; ++counter) {
        fs::path const candidate =
            directory_ / (counter == 0 ? stem + extension : stem + "_" + std::to_string(counter) + extension);
        boost::system::error_code ec;
        // An absent file starts at 0 and an empty one is reused. With a rotation size of 100, a
        // 95-byte file and a 10-byte record move on to "_1", and so on until a name fits.
        std::uintmax_t const size = fs::file_size(candidate, ec);
        // An existing file is continued only while the next record fits.
        if (ec)
            written_ = 0;
        else if (size == 0 || size + nextRecord < rotationSize_)
            written_ = size;
        else
            continue;
        // Appends, so a continued file keeps its earlier records.
        file_.open(candidate.string(), std::ios::out | std::ios::app | std::ios::binary);
        if (!file_)
            throw std::system_error(errno, std::generic_category(), "Failed to open log file " + candidate.string());
        return;
    }
}

void LogFileBackend::Prune() const
{
    struct Entry {
        std::filesystem::file_time_type time;
        std::string stem;
        unsigned counter;
        std::uintmax_t size;
        std::filesystem::path path;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    // An unreadable directory yields no entries, so nothing is pruned.
    for (auto const& entry : std::filesystem::directory_iterator(directory_.string(), ec)) {
        std::string const name = entry.path().filename().string();
        if (!IsLogFileName(name) || !entry.is_regular_file(ec))
            continue;
        std::uintmax_t const size = entry.file_size(ec);
        if (ec)
            continue;
        std::string const stem = entry.path().stem().string();
        // The stem is cut to its time part and the counter is kept as a number, so ties sort "_2"
        // before "_10".
        entries.push_back({entry.last_write_time(ec), stem.substr(0, 25), Counter(stem), size, entry.path()});
        total += size;
    }
    std::sort(entries.begin(), entries.end(), [](Entry const& a, Entry const& b) {
        return std::tie(a.time, a.stem, a.counter) < std::tie(b.time, b.stem, b.counter);
    });
    for (Entry const& entry : entries) {
        // Files go oldest first while the total exceeds the limit; a file that cannot be removed
        // still counts, and the next one is tried.
        if (total <= totalSize_)
            break;
        if (std::filesystem::remove(entry.path, ec))
            total -= entry.size;
    }
}

} // namespace Halvoran::Application::Core::Detail
