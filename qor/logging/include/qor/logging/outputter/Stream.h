// Stream: writes each line, a line end and a flush to a stream the caller
// owns, which must outlive every copy. Copies share one lock, so lines of
// concurrent records never interleave.
#pragma once

#include "qor/logging/Export.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace qor::logging::outputter {

class QOR_LOGGING_API Stream {
public:
    class Impl;

    explicit Stream(std::ostream& stream);
    Stream(Stream const& other) = default;
    Stream(Stream&& other) noexcept = default;
    Stream& operator=(Stream other) noexcept
    {
        swap(other);
        return *this;
    }
    ~Stream();

    void swap(Stream& other) noexcept { impl_.swap(other.impl_); }
    friend void swap(Stream& a, Stream& b) noexcept { a.swap(b); }

    // Every line is flushed, whatever `flush` says.
    void operator()(std::unique_ptr<std::string> line, bool flush) const;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::logging::outputter
