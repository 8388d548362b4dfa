// Mustache rendering over mstch.
//
// The first call in a process sets mstch's escape hook to the identity, so
// {{name}} inserts values unchanged, exactly like {{{name}}}: templates of
// this family produce text, not HTML. Render may be called from any number of
// threads at once; a context must not change while it is being rendered.
#pragma once

#include <qor/templating/Export.h>

#include <mstch/mstch.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qor::templating {

using Partials = std::map<std::string, std::string>;

// How deep partials may include partials while rendering. mstch renders each
// inclusion by recursion, so a partial that includes itself without end would
// otherwise exhaust the stack.
inline constexpr std::size_t MaxPartialDepth = 32;

// Renders `text` with `context` and the named partial templates. Whatever
// mstch throws for a malformed template passes through; a partial included
// more than MaxPartialDepth levels deep throws std::invalid_argument
// "Mustache partials nest deeper than 32 levels". Recursive partials whose
// data ends the recursion in time render as usual.
QOR_TEMPLATING_API std::string Render(std::string const& text, mstch::node const& context,
                                      Partials const& partials = {});
// The same with a map context, such as the one the template-data archive
// fills; the map is copied into a node on every call.
QOR_TEMPLATING_API std::string Render(std::string const& text, mstch::map const& context,
                                      Partials const& partials = {});

// The bytes of `text` with "\\" and "\xHH" escapes replaced; any other or
// malformed escape stays as it is.
QOR_TEMPLATING_API std::vector<unsigned char> EscapeSequences(std::string const& text);

} // namespace qor::templating
