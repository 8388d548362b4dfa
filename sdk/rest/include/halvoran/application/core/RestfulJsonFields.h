// Checks that a JSON request body names the top-level members a handler
// needs, before the handler reads it into a record. A failing check gives
// one error text, ready to be sent to the client. Pure functions.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Halvoran::Application::Core::RestfulUtilities {

// Empty when body passes. An empty text gives "Invalid Json data. Body was
// empty"; a text that is no JSON throws the library's parse error (or its
// out-of-range error for a number beyond a double, such as 1e999), and JSON
// nested deeper than Utility::Json::MaxJsonNesting levels throws
// std::runtime_error "JSON nested deeper than 512 levels". With
// required names only they are checked, else at least one optional name
// must be present.
std::optional<std::string> ValidateJsonFields(std::vector<std::string> const& required,
                                              std::vector<std::string> const& optional, std::string const& body);

// The names of fields that body does not hold as members (a member holding
// null counts as held), in the order of fields. A null, empty object or
// empty array body holds none of them.
std::vector<std::string> MissingJsonFields(nlohmann::json const& body, std::vector<std::string> const& fields);

namespace Detail {

// "The following fields are missing and are required: a, b"
std::optional<std::string> ValidateRequiredFields(std::vector<std::string> const& required,
                                                  nlohmann::json const& body);
// "The following fields are optional however at least one is required: a, b"
std::optional<std::string> ValidateOptionalFields(std::vector<std::string> const& optional,
                                                  nlohmann::json const& body);

} // namespace Detail

} // namespace Halvoran::Application::Core::RestfulUtilities
