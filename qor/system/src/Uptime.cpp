/*
 * Reports how long the system has been up, read from the proc uptime file, and how long the
 * process has run, measured on the steady clock from this library's static initialisation. Impl
 * holds no data; it only marks a live object, and both readings return zero without it.
 */
#include "qor/system/Uptime.h"

#include "HostFiles.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qor::system {

// The origin of the process uptime: when the library was loaded.
std::chrono::steady_clock::time_point const Start = std::chrono::steady_clock::now();

struct Uptime::Impl {};

Uptime::Uptime() : impl_(std::make_unique<Impl>()) {}

// Builds a fresh Impl first, so the source still holds one after the swap.
Uptime::Uptime(Uptime&& other) : Uptime()
{
    swap(*this, other);
}

Uptime& Uptime::operator=(Uptime other) noexcept
{
    swap(*this, other);
    return *this;
}

Uptime::~Uptime() = default;

void swap(Uptime& a, Uptime& b) noexcept
{
    a.impl_.swap(b.impl_);
}

std::chrono::milliseconds Uptime::GetSystem() const
{
    if (!impl_)
        return std::chrono::milliseconds(0);
    // Preset so that a failed open which leaves errno untouched still throws a code other than
    // success.
    errno = EOPNOTSUPP;
    std::ifstream file(host::ProcFile("/uptime"));
    if (!file.is_open())
        throw std::system_error(errno, std::system_category(), "Failed to open the uptime information file");
    double seconds = 0;
    // An empty or unparsable file reads as zero seconds rather than failing.
    if (!(file >> seconds))
        seconds = 0;
    double const milliseconds = seconds * 1000;
    // Converting such a value to an integer has no defined result.
    if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds >= 9.2e18)
        throw std::range_error("The uptime reading is out of range");
    // The 9.2e18 bound keeps the value below the int64 maximum of about 9.22e18; e.g. 12345.67 s
    // gives 12345670 ms, truncated toward zero.
    return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<std::uint64_t>(milliseconds)));
}

std::chrono::milliseconds Uptime::GetProcess() const
{
    if (!impl_)
        return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
}

boost::json::object Uptime::ToJson() const
{
    boost::json::object json;
    try {
        json["system"] = GetSystem().count();
    } catch (std::range_error const&) {
        json["system"] = nullptr;
    }
    json["process"] = GetProcess().count();
    return json;
}

} // namespace qor::system
