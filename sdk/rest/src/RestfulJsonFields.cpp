/*
 * Checks that a JSON request body carries expected fields. ValidateJsonFields parses the body and
 * then applies one of two rules. When the required list is not empty, every required name must be
 * present. Only when that list is empty does it apply the optional rule, which needs at least one
 * of the optional names. Each returns no value on success, or a message naming the fields.
 */
#include "halvoran/application/core/RestfulJsonFields.h"

#include <halvoran/utility/JsonNesting.h>

#include <boost/algorithm/string/join.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Halvoran::Application::Core::RestfulUtilities {

namespace {

bool Holds(nlohmann::json const& body, std::string const& name)
{
    return body.is_object() && body.contains(name);
}

} // namespace

std::optional<std::string> ValidateJsonFields(std::vector<std::string> const& required,
                                              std::vector<std::string> const& optional, std::string const& body)
{
    if (body.empty())
        return "Invalid Json data. Body was empty";
    // Malformed JSON is not caught here: nlohmann's parse_error propagates to the caller.
    auto const parsed = nlohmann::json::parse(body);
    // A body too deep for the readers it goes on to is refused before them.
    Utility::Json::CheckJsonNesting(parsed);
    if (!required.empty())
        return Detail::ValidateRequiredFields(required, parsed);
    return Detail::ValidateOptionalFields(optional, parsed);
}

std::vector<std::string> MissingJsonFields(nlohmann::json const& body, std::vector<std::string> const& fields)
{
    // empty() is true for null, {} and [], so each field is reported missing.
    if (body.empty())
        return fields;
    std::vector<std::string> missing;
    std::ranges::copy_if(fields, std::back_inserter(missing), [&](auto const& name) { return !Holds(body, name); });
    return missing;
}

namespace Detail {

std::optional<std::string> ValidateRequiredFields(std::vector<std::string> const& required,
                                                  nlohmann::json const& body)
{
    auto const missing = MissingJsonFields(body, required);
    if (missing.empty())
        return std::nullopt;
    // Example: required {"a", "b"} and body {"a": 1} give "...missing and are required: b".
    return "The following fields are missing and are required: " + boost::algorithm::join(missing, ", ");
}

std::optional<std::string> ValidateOptionalFields(std::vector<std::string> const& optional,
                                                  nlohmann::json const& body)
{
    if (std::ranges::any_of(optional, [&](auto const& name) { return Holds(body, name); }))
        return std::nullopt;
    // An empty optional list never matches, so it yields this message with nothing after the
    // colon.
    return "The following fields are optional however at least one is required: "
        + boost::algorithm::join(optional, ", ");
}

} // namespace Detail

} // namespace Halvoran::Application::Core::RestfulUtilities
