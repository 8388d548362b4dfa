// Python's json module as an independent reader of the JSON we write: a text
// it refuses, or reads as something else, is a fault of the writer.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace rest_testing {

// The text as Python reads it and writes it back compactly with sorted keys;
// "(refused: ...)" with Python's error when it cannot read it.
std::string PythonReserialised(std::string const& text);

// Expects Python to read value.dump() back to the same compact text.
void ExpectPeerReadsBack(nlohmann::json const& value);

} // namespace rest_testing
