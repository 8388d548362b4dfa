/*
 * Builds the tags that mark a serialized value's type: an "is" pair whose value names the type and
 * ends in true, or that nests one name under another.
 */
#include <qor/serialize/Is.h>

namespace cereal {
namespace {

// Every tag points at this one flag.
constexpr bool True = true;

} // namespace

IsTag Is(char const* name)
{
    return make_nvp("is", Recursive<bool const>(name, True));
}

IsTag Is(std::string const& name)
{
    return Is(name.c_str());
}

IsValueTag Is(char const* name, char const* value)
{
    return make_nvp("is", NamedTag<Recursive<bool const>>(name, Recursive<bool const>(value, True)));
}

IsValueTag Is(std::string const& name, std::string const& value)
{
    return Is(name.c_str(), value.c_str());
}

} // namespace cereal
