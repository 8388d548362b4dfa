/*
 * Writes log lines to numbered part files in a directory from a dedicated writer thread. Callers'
 * threads only append to a queue under queue_mutex_; ThreadMain swaps the whole queue out, and
 * Handle writes it without holding that lock. Write opens log_0.txt on demand. Once the byte count
 * passes the limit, RotateLogs shifts each part up one number, deletes the highest and starts a
 * fresh log_0.txt with banners. Copies of Disk share one Impl, whose destructor drains the queue
 * before the thread ends.
 */
#include "qor/logging/outputter/Disk.h"

#include "DiskImpl.h"

#include <qor/chrono/Iso8601.h>

#include <boost/filesystem.hpp>

#include <iostream>
#include <stdexcept>

namespace qor::logging::outputter {
namespace {

namespace fs = boost::filesystem;

constexpr char kBannerEdge[] = "############";
// Written after the Start banner of a fresh part when rotation had to delete the highest part.
constexpr char kTruncatedBanner[] = "############ Data was truncated due to high log size ############";

// Only the first active part opened in the process gets a Start banner on
// opening; later ones get it through rotation.
std::atomic<bool> start_banner_written{false};

} // namespace

Disk::Impl::Impl(std::string path_, unsigned long max_parts_, unsigned long bytes_per_part_)
    : path(std::move(path_)), max_parts(max_parts_), bytes_per_part(bytes_per_part_),
      start_time_stamp_(GetTimeStamp())
{
    // Zero parts would leave rotation nowhere to keep the active part.
    if (max_parts == 0)
        throw std::invalid_argument("A disk outputter needs at least one part: " + path);
    // Throws when the directory cannot be created, for example when a path component is a regular
    // file, so no thread is started.
    fs::create_directories(path);
    // Set before the thread starts so that ThreadMain does not see a stopped outputter and return
    // at once.
    running_ = true;
    writer_ = std::thread(&Impl::ThreadMain, this);
}

Disk::Impl::~Impl()
{
    {
        std::lock_guard lock(queue_mutex_);
        // Changed under the queue lock so the writer cannot miss it between testing its predicate
        // and sleeping.
        running_ = false;
    }
    queue_changed_.notify_all();
    try {
        // ThreadMain writes whatever is still queued before returning, so joining waits for every
        // line pushed so far.
        writer_.join();
    } catch (std::exception const& e) {
        std::cerr << "The was an error joining the logging writer thread: " << e.what() << std::endl;
        writer_.detach();
    } catch (...) {
        std::cerr << "The was an error joining the logging writer thread: UNKNOWN EXCEPTION OBJECT" << std::endl;
    }
    std::lock_guard lock(write_mutex_);
    file_.close();
}

void Disk::Impl::Push(std::unique_ptr<std::string> line, bool flush)
{
    bool was_empty = false;
    {
        std::lock_guard lock(queue_mutex_);
        was_empty = queue_.empty();
        queue_.push_back(std::move(line));
        // A null entry after the line asks the writer to flush once it has written that line.
        if (flush)
            queue_.emplace_back();
    }
    // The writer sleeps only on an empty queue; anything more is already signalled.
    if (was_empty)
        queue_changed_.notify_one();
}

void Disk::Impl::ThreadMain()
{
    Queue backlog;
    std::unique_lock lock(queue_mutex_);
    while (true) {
        if (!running_) {
            // The final drain: lines pushed before running_ was cleared are still written.
            backlog.swap(queue_);
            lock.unlock();
            Handle(backlog);
            return;
        }
        queue_changed_.wait(lock, [this] { return !queue_.empty() || !running_; });
        // Loops back to the drain branch above instead of handling the batch here.
        if (!running_)
            continue;
        // Takes the whole queue so producers can push again while this batch is written outside
        // the lock.
        backlog.swap(queue_);
        lock.unlock();
        Handle(backlog);
        lock.lock();
    }
}

void Disk::Impl::Handle(Queue& queue)
{
    std::lock_guard lock(write_mutex_);
    for (auto& line : queue) {
        // A null entry is a flush request and does nothing while no part is open.
        if (line)
            Write(*line);
        else if (file_.is_open())
            file_.flush();
    }
    queue.clear();
}

void Disk::Impl::Write(std::string const& line)
{
    if (!Open())
        return;
    file_.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!file_) {
        std::cerr << "There was an error writing to the logging file, opening the next part" << std::endl;
        // The failed line is dropped; the next Write reopens log_0.txt, which rotation has just
        // made fresh.
        RotateLogs();
        return;
    }
    // Counts the line and its line feed, so a 30-character line adds 31 bytes.
    byte_count_ += line.size();
    file_.put('\n');
    ++byte_count_;
}

bool Disk::Impl::Open()
{
    // The test is strictly greater. With a 100-byte limit and 31-byte lines, three lines (93
    // bytes) stay in the part, four reach 124, and the fifth line rotates.
    if (byte_count_ > bytes_per_part)
        RotateLogs();
    std::string const part = GetFilePath(0);
    if (!file_.is_open()) {
        file_.clear();
        file_.open(part, std::ios::out | std::ios::app | std::ios::binary);
        // Only the first part opened in the process gets a Start banner here; later fresh parts
        // get theirs from RotateLogs.
        if (file_ && !start_banner_written.exchange(true)) {
            file_ << StartBanner() << '\n';
            file_.flush();
        }
        boost::system::error_code error;
        auto const size = fs::file_size(part, error);
        // Read from the file system so an existing part's content counts toward the limit; on
        // error the count starts at zero.
        byte_count_ = error ? 0 : static_cast<unsigned long>(size);
    }
    if (!file_.is_open() || !file_) {
        std::cerr << "Failed to open the logging file: \"" << part << '"' << std::endl;
        file_.close();
        return false;
    }
    return true;
}

void Disk::Impl::RotateLogs()
{
    file_.close();
    bool truncated = false;
    // Counts down so each part moves to a free number. With three parts, log_2 is deleted, then
    // log_1 becomes log_2 and log_0 becomes log_1.
    for (unsigned long n = max_parts; n-- > 0;) {
        std::string const part = GetFilePath(n);
        boost::system::error_code error;
        if (!fs::exists(part, error))
            continue;
        // The highest part has nowhere to go. With one part this is log_0 itself, so every
        // rotation truncates.
        if (n == max_parts - 1) {
            truncated = true;
            if (!fs::remove(part, error) && error)
                std::cerr << "Failed to remove log file: \"" << part << "\" exception: " << error.message()
                          << std::endl;
        } else {
            ShiftPartFile(n);
        }
    }
    std::ofstream fresh(GetFilePath(0), std::ios::out | std::ios::trunc | std::ios::binary);
    fresh << StartBanner() << '\n';
    if (truncated)
        fresh << kTruncatedBanner << '\n';
    fresh.close();
    // Open reads the fresh part's size when it reopens it, so the banners count toward the next
    // limit.
    byte_count_ = 0;
}

void Disk::Impl::ShiftPartFile(unsigned long n)
{
    if (file_.is_open())
        file_.close();
    std::string const source = GetFilePath(n);
    std::string const target = GetFilePath(n + 1);
    boost::system::error_code error;
    if (fs::exists(target, error) && !fs::remove(target, error) && error)
        std::cerr << "Failed to remove old log file: \"" << target << "\" exception: " << error.message()
                  << std::endl;
    // Up to four tries; after the last failure the error is reported and the source part stays
    // where it is.
    for (int attempt = 0; attempt < 4; ++attempt) {
        error.clear();
        fs::rename(source, target, error);
        if (!error)
            return;
    }
    std::cerr << "Failed to rename: \"" << source << "\" to: \"" << target << "\": " << error.category().name()
              << " (" << error.message() << ") - log data may be lost" << std::endl;
}

std::string Disk::Impl::GetFilePath(unsigned long n) const
{
    return (fs::path(path) / ("log_" + std::to_string(n) + ".txt")).string();
}

std::string Disk::Impl::GetTimeStamp()
{
    std::string stamp = qor::chrono::ToIso8601(std::chrono::system_clock::now(),
                                               qor::chrono::Iso8601Format::BasicNanoseconds,
                                               qor::chrono::TimeZone::Local);
    // Erases only the first ':' in the stamp, if there is one.
    if (auto const colon = stamp.find(':'); colon != std::string::npos)
        stamp.erase(colon, 1);
    return stamp;
}

std::string Disk::Impl::StartBanner() const
{
    // Uses the stamp taken at construction, so every Start banner of one Disk is identical.
    return std::string(kBannerEdge) + " Start " + start_time_stamp_ + ' ' + kBannerEdge;
}

Disk::Disk(std::string path, unsigned long max_parts, unsigned long bytes_per_part)
    : impl_(std::make_shared<Impl>(std::move(path), max_parts, bytes_per_part))
{
}

Disk::~Disk() = default;

void Disk::operator()(std::unique_ptr<std::string> line, bool flush) const
{
    // A null line with flush becomes a bare flush request; a null line without flush is dropped.
    if (line)
        impl_->Push(std::move(line), flush);
    else if (flush)
        impl_->Push(nullptr, false);
}

std::string Disk::GetPath() const
{
    return impl_->path;
}

unsigned long Disk::GetMaxParts() const noexcept
{
    return impl_->max_parts;
}

unsigned long Disk::GetBytesPerPart() const noexcept
{
    return impl_->bytes_per_part;
}

std::ostream& operator<<(std::ostream& stream, Disk const& disk)
{
    return stream << "{\"path\":\"" << disk.GetPath() << "\",\"max_parts\":" << disk.GetMaxParts()
                  << ",\"bytes_per_part\":" << disk.GetBytesPerPart() << '}';
}

} // namespace qor::logging::outputter
