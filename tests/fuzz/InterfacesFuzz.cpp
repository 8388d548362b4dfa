// The interfaces file. A tree that reads and validates must write a text
// that reads back to the same text, so a commit never changes what it keeps.
#include <halvoran/platformconfiguration/InterfacesParser.h>

#include <boost/system/system_error.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

std::string Written(boost::property_tree::ptree const& tree)
{
    std::ostringstream out;
    Halvoran::PlatformConfiguration::WriteInterfaces(out, tree);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    namespace pc = Halvoran::PlatformConfiguration;
    std::string const text(reinterpret_cast<char const*>(data), size);
    boost::property_tree::ptree tree;
    try {
        std::istringstream in(text);
        tree = pc::ReadInterfaces(in);
        pc::ValidateInterfaces(tree);
    } catch (pc::parse_error const&) {
        return 0;
    } catch (pc::validation_error const&) {
        return 0;
    }
    auto const written = Written(tree);
    std::istringstream again(written);
    if (Written(pc::ReadInterfaces(again)) != written)
        __builtin_trap();
    try {
        std::istringstream in(text);
        pc::InterfacesParser(in, {}).GetInterfaces();
    } catch (boost::system::system_error const&) {
    }
    return 0;
}
