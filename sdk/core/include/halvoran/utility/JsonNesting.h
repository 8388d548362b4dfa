// The nesting guard for JSON from outside. The JSON library parses and
// destroys values without recursion, but its writer (dump), copies and
// comparisons descend once per level of arrays and objects, and so do
// readers that walk a whole value: a deep enough document exhausts the stack
// in any of them. A reader of outside JSON checks the parsed value here
// before anything recursive touches it. Pure function; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

namespace Halvoran::Utility::Json {

// Arrays and objects open at once in a document from outside; the writer's
// recursion stays far from the stack's end below this.
inline constexpr std::size_t MaxJsonNesting = 512;

// Throws std::runtime_error "JSON nested deeper than <limit> levels" when
// more than `limit` arrays and objects are open at once in `value` (a scalar
// opens none, [] one, [{}] two). Walks without recursion, with memory in
// proportion to `limit`.
void CheckJsonNesting(nlohmann::json const& value, std::size_t limit = MaxJsonNesting);

} // namespace Halvoran::Utility::Json
