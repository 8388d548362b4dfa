// Text helpers for URLs.
#pragma once

#include <string>
#include <vector>

namespace Halvoran::Web::Helpers {

// Cuts text at every character of delimiters: n separators give n + 1 parts,
// empty ones included; an empty text gives one empty part.
std::vector<std::string> Split(std::string text, std::string delimiters);
// Split(url, "/").
std::vector<std::string> GetUrlParts(std::string url);

} // namespace Halvoran::Web::Helpers
