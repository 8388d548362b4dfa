/*
 * Picks the lines of a "Key: number unit" file whose start matches a requested key and scales each
 * number to bytes by its unit.
 */
#include "resource/ParseProcFile.h"

#include <fstream>
#include <sstream>

namespace qor::system::resource::detail {

namespace {

// Gives a power-of-two shift: kB is 2^10, so 16 kB becomes 16 << 10 = 16384; an unknown or missing
// unit shifts by 0.
unsigned Shift(std::string const& unit)
{
    if (unit == "kB")
        return 10;
    if (unit == "MB")
        return 20;
    if (unit == "GB")
        return 30;
    if (unit == "TB")
        return 40;
    if (unit == "PB")
        return 50;
    return 0;
}

} // namespace

std::vector<std::pair<boost::string_view, std::uint64_t>> ParseProcFile(std::string const& path,
                                                                        std::vector<boost::string_view> const& keys)
{
    std::vector<std::pair<boost::string_view, std::uint64_t>> result;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        for (auto const& key : keys) {
            // This is a prefix match, so key "Cached" accepts "Cached:" but not "SwapCached:".
            if (line.compare(0, key.size(), key.data(), key.size()) != 0)
                continue;
            std::istringstream in(line);
            std::string label;
            std::uint64_t number = 0;
            std::string unit;
            in >> label;
            // A line with no readable number records 0. The pair stores `key` as a view, so
            // results stay valid only while the caller's key strings live.
            if (!(in >> number))
                number = 0;
            in >> unit;
            result.emplace_back(key, number << Shift(unit));
            break;
        }
    }
    return result;
}

} // namespace qor::system::resource::detail
