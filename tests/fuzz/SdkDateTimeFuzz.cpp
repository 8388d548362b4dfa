// The SDK's date and time texts: Xml::DateTime and the ISO 8601 readers of
// the core. A text Xml::DateTime accepts must print; the readers that report
// failure as not-a-date-time must never throw.
#include <halvoran/application/core/DateTime.h>
#include <halvoran/xml/DateTime.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    namespace Core = Halvoran::Application::Core::DateTime;
    std::string const text(reinterpret_cast<char const*>(data), size);
    try {
        Halvoran::Xml::DateTime const time(text);
        Halvoran::Xml::DateTime const again(time.ToString());
        if (again != time)
            __builtin_trap();
        time.ToTimePoint();
    } catch (Halvoran::Xml::InvalidValueException const&) {
    }
    for (auto const& parsed : {Core::ParseUtcIsoTime(text), Core::ParseUtcIsoExtendedTime(text)}) {
        if (!parsed.is_special())
            Core::PosixTimeToUtcIso8601Ex(parsed);
    }
    Core::UtcIso8601ExToNanosecondsSinceEpoch(text);
    return 0;
}
