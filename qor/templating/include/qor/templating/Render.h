// Mustache rendering over mstch.
//
// The first call in a process sets mstch's escape hook to the identity, so
// {{name}} inserts values unchanged, exactly like {{{name}}}: templates of
// this family produce text, not HTML. Render may be called from any number of
// threads at once; a context must not change while it is being rendered.
#pragma once

#include <qor/templating/Export.h>

#include <mstch/mstch.hpp>

#include <map>
#include <string>
#include <vector>

namespace qor::templating {

using Partials = std::map<std::string, std::string>;

// Renders `text` with `context` and the named partial templates. Whatever
// mstch throws for a malformed template passes through.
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
