// Uptime: how long the machine has been up (<proc root>/uptime) and how long
// libqor_system has been loaded in this process. Reads anew on every call;
// safe from any thread.
#pragma once

#include <qor/system/Export.h>

#include <boost/json/object.hpp>

#include <chrono>
#include <memory>

namespace qor::system {

class QOR_SYSTEM_API Uptime {
public:
    Uptime();
    Uptime(Uptime&& other);
    Uptime& operator=(Uptime other) noexcept;
    ~Uptime();

    // Milliseconds since boot. std::system_error when the uptime file cannot
    // be opened; std::range_error when it holds a negative or non-finite time.
    std::chrono::milliseconds GetSystem() const;
    // Milliseconds of the steady clock since the library was loaded.
    std::chrono::milliseconds GetProcess() const;

    // {"system": ms, "process": ms}; "system" is null when the file holds a
    // negative or non-finite time.
    boost::json::object ToJson() const;

    QOR_SYSTEM_API friend void swap(Uptime& a, Uptime& b) noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::system
