// The state behind every copy of a Disk outputter: the queue fed by logging
// threads and the writer thread that owns the part files.
#pragma once

#include "qor/logging/outputter/Disk.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor::logging::outputter {

class Disk::Impl {
public:
    Impl(std::string path, unsigned long max_parts, unsigned long bytes_per_part);
    ~Impl();

    // Queues a line, or a flush request for a null line; caller's thread.
    void Push(std::unique_ptr<std::string> line, bool flush);

    std::string const path;
    unsigned long const max_parts;
    unsigned long const bytes_per_part;

private:
    using Queue = std::vector<std::unique_ptr<std::string>>;

    void ThreadMain();
    void Handle(Queue& queue);
    void Write(std::string const& line);
    bool Open();
    void RotateLogs();
    void ShiftPartFile(unsigned long n);
    std::string GetFilePath(unsigned long n) const;
    static std::string GetTimeStamp();
    std::string StartBanner() const;

    std::string const start_time_stamp_;

    std::mutex queue_mutex_;
    std::condition_variable queue_changed_;
    Queue queue_;
    std::atomic<bool> running_{false};

    // Only the writer thread touches these.
    std::mutex write_mutex_;
    std::ofstream file_;
    unsigned long byte_count_ = 0;

    std::thread writer_;
};

} // namespace qor::logging::outputter
