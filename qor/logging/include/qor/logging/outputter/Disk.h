// Disk: writes log lines into a directory as a ring of part files.
//
// log_0.txt is the active part; log_1.txt ... log_<parts - 1>.txt are older
// ones, a higher number being older. Once the active part has grown past
// `bytes_per_part`, the next line first rotates: the oldest part is deleted,
// the others move up by one and a fresh log_0.txt begins with a Start banner
// (and a truncation banner when data was deleted).
//
// Callers never wait for the disk: each line is queued for a writer thread
// owned by the outputter. Copies share one outputter; the writer thread ends
// with the last copy, after it has written every queued line. Calls are
// thread-safe. Disk errors are reported on standard error, never to callers.
#pragma once

#include "qor/logging/Export.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace qor::logging::outputter {

class QOR_LOGGING_API Disk {
public:
    class Impl;

    // Creates the directory with its missing parents and starts the writer.
    // Throws when the directory cannot be created, the thread cannot start,
    // or `max_parts` is 0.
    Disk(std::string path, unsigned long max_parts, unsigned long bytes_per_part);
    Disk(Disk const& other) = default;
    Disk(Disk&& other) noexcept = default;
    Disk& operator=(Disk other) noexcept
    {
        swap(other);
        return *this;
    }
    ~Disk();

    void swap(Disk& other) noexcept { impl_.swap(other.impl_); }
    friend void swap(Disk& a, Disk& b) noexcept { a.swap(b); }

    // Queues the line and, when `flush` is set, a flush of the file after it.
    void operator()(std::unique_ptr<std::string> line, bool flush) const;

    std::string GetPath() const;
    unsigned long GetMaxParts() const noexcept;
    unsigned long GetBytesPerPart() const noexcept;

    friend bool operator==(Disk const& a, Disk const& b) noexcept { return a.impl_ == b.impl_; }

private:
    std::shared_ptr<Impl> impl_;
};

// {"path":"logs","max_parts":2,"bytes_per_part":41943040}
QOR_LOGGING_API std::ostream& operator<<(std::ostream& stream, Disk const& disk);

} // namespace qor::logging::outputter
