// The processor's vendor and product, named from the "CPU implementer" and
// "CPU part" codes of <proc root>/cpuinfo through built-in tables of the Arm
// implementer codes and of Arm's own part numbers. Safe from any thread.
#pragma once

#include <qor/system/Export.h>
#include <qor/system/resource/cpu/Device.h>

#include <boost/optional/optional.hpp>
#include <boost/utility/string_view.hpp>

#include <charconv>
#include <limits>
#include <map>
#include <vector>

namespace qor::system::resource::posix {

// Replaces `devices` with the one device named by the cpuinfo file
// ("UnknownVendor" / "UnknownProduct" for codes it cannot name); leaves it
// unchanged when the file does not exist.
QOR_SYSTEM_API void ReadVendorAndProduct(std::vector<cpu::Device>& devices);

// Reads `text` as a Key ("0x" then hexadecimal, else decimal; reading stops
// at the first character that is not a digit) and looks it up in `table`.
// No value for an empty text, a leading '+', '-' or space, a number that does
// not fit Key or is not a key of the table.
template <typename Key, typename Value>
boost::optional<Value> GetMapValue(boost::basic_string_view<char> text, std::map<Key, Value> const& table)
{
    int base = 10;
    if (text.size() > 1 && text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text.front() == '+' || text.front() == '-' || text.front() == ' ')
        return boost::none;
    unsigned long long number = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    (void)end;
    if (error == std::errc::result_out_of_range || number > std::numeric_limits<Key>::max())
        return boost::none;
    if (error != std::errc())
        number = 0; // no leading digit
    auto const found = table.find(static_cast<Key>(number));
    if (found == table.end())
        return boost::none;
    return found->second;
}

} // namespace qor::system::resource::posix
