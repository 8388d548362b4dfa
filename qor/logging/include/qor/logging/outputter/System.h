// System: writes each line, a line end and a flush to standard error, each
// line in one write so that concurrent records do not interleave.
#pragma once

#include "qor/logging/Export.h"

#include <memory>
#include <string>

namespace qor::logging::outputter {

class QOR_LOGGING_API System {
public:
    class Impl;

    System();
    System(System const& other) = default;
    System(System&& other) noexcept = default;
    System& operator=(System other) noexcept
    {
        swap(other);
        return *this;
    }
    ~System();

    void swap(System& other) noexcept { impl_.swap(other.impl_); }
    friend void swap(System& a, System& b) noexcept { a.swap(b); }

    void operator()(std::unique_ptr<std::string> line, bool flush) const;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::logging::outputter
