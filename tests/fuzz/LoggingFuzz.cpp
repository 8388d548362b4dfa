// Logger names and level texts, as QOR_LOGGING_LEVELS gives them.
#include <qor/logging/Level.h>
#include <qor/logging/Levels.h>
#include <qor/logging/Name.h>

#include <qor/type/Strings.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace qor::logging;
    std::string const text(reinterpret_cast<char const*>(data), size);
    // Validate's verdict is taken first: a valid name must construct and keep its exact text, and
    // an invalid one must throw std::invalid_argument.
    bool const valid = Name::Validate(text.data(), text.size());
    try {
        Name const name(text);
        if (!valid || name.GetText() != text)
            __builtin_trap();
    } catch (std::invalid_argument const&) {
        if (valid)
            __builtin_trap();
    }
    std::ostringstream out;
    try {
        // Only text that FromString accepts is printed; its refusals, as std::logic_error or a
        // subclass, are ignored.
        out << Levels(qor::type::FromString<Level>(text));
    } catch (std::logic_error const&) {
    }
    // The first byte, or 0 for empty input, reaches FromValue unchecked.
    out << Levels::FromValue(size > 0 ? data[0] : 0);
    return 0;
}
