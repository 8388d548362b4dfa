// Reader of the kernel's "Key: number unit" files (meminfo, status).
#pragma once

#include <boost/utility/string_view.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::system::resource::detail {

// One pair per line that begins with one of `keys` (the first that does), in
// file order; the number is scaled by its unit (kB, MB, GB, TB, PB). A file
// that cannot be opened gives nothing.
std::vector<std::pair<boost::string_view, std::uint64_t>> ParseProcFile(std::string const& path,
                                                                        std::vector<boost::string_view> const& keys);

} // namespace qor::system::resource::detail
