// The JSON parse failure of the cereal archives and the check hook that raises it.
//
// ThrowJsonParseError turns the text of a failed parser check into a readable
// message; its look-up table is built once, thread-safely, on first use.
#pragma once

#include <qor/serialize/Export.h>

#include <stdexcept>
#include <string>

namespace cereal {

class QOR_SERIALIZE_API ParseError : public std::runtime_error {
public:
    explicit ParseError(char const* what);
    explicit ParseError(std::string const& what);
    ~ParseError() override;
};

namespace archive {

// Throws ParseError: "Expecting a string" and the like for the known type
// checks, otherwise the check text itself. Checks worded differently by the
// installed parser are first brought to the wording of the table.
[[noreturn]] QOR_SERIALIZE_API void ThrowJsonParseError(char const* check);

} // namespace archive
} // namespace cereal
