// The date and time texts of libqor_chrono: ISO 8601 instants and durations
// and HTTP dates. Whatever an instant reader accepts must print and read back
// as the same instant.
#include <qor/chrono/HttpDate.h>
#include <qor/chrono/Iso8601.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

void CheckRoundTrip(std::chrono::system_clock::time_point t)
{
    using qor::chrono::Iso8601Format;
    using qor::chrono::TimeZone;
    std::string text;
    try {
        text = qor::chrono::ToIso8601(t, Iso8601Format::ExtendedNanoseconds, TimeZone::Utc);
    } catch (std::runtime_error const&) {
        return; // beyond what the C library's calendar converts
    }
    try {
        if (qor::chrono::FromIso8601(text) != t) {
            std::abort();
        }
    } catch (std::out_of_range const&) {
        // Years beyond 2262 print but do not fit the nanosecond clock.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    try {
        CheckRoundTrip(qor::chrono::FromIso8601(text));
    } catch (std::invalid_argument const&) {
    } catch (std::out_of_range const&) {
    }
    try {
        qor::chrono::duration::FromIso8601(text);
    } catch (std::invalid_argument const&) {
    } catch (std::out_of_range const&) {
    }
    try {
        CheckRoundTrip(qor::chrono::FromHttpDate(text));
    } catch (std::invalid_argument const&) {
    } catch (std::out_of_range const&) {
    }
    return 0;
}
