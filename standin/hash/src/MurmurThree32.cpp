/*
 * Out-of-line MurmurThree32 members: the string_view id, hashed with the fixed Seed, and printing
 * the id as a decimal number.
 */
#include "qor/hash/MurmurThree32.h"

#include <ostream>

namespace qor::hash {

MurmurThree32 MurmurThree32::MakeData(boost::string_view data) noexcept
{
    return MurmurThree32(detail::Murmur3X86(data.data(), data.size(), Seed));
}

std::ostream& operator<<(std::ostream& out, MurmurThree32 const& id)
{
    return out << id.GetValue();
}

} // namespace qor::hash
