/*
 * Converts QzLogSeverity to and from text, JSON and stream output through one table indexed by the
 * enum's numeric value.
 */
#include "halvoran/application/core/QzLogSeverity.h"

#include <boost/algorithm/string/predicate.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace Halvoran::Application::Core {

namespace {

struct SeverityForms {
    std::string_view text;
    std::string_view json;
    std::string_view stream;
};

// Row i stands for the severity with value i, so the rows must follow the enum order.
constexpr std::array<SeverityForms, 5> forms{{
    {"debug", "Debug", "QzLogSeverity::QZLS_DEBUG"},
    {"info", "Info", "QzLogSeverity::QZLS_INFO"},
    {"warning", "Warning", "QzLogSeverity::QZLS_WARN"},
    {"error", "Error", "QzLogSeverity::QZLS_ERROR"},
    {"syslog", "Syslog", "QzLogSeverity::QZLS_SYSLOG"},
}};

} // namespace

QzLogSeverity ToQzLogSeverity(std::string const& text)
{
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // The match ignores case, so "WARNING" gives QZLS_WARN, while "warn" or the stream form
        // throws.
        if (boost::algorithm::iequals(text, forms[i].text, std::locale()))
            return static_cast<QzLogSeverity>(i);
    }
    throw std::runtime_error(fmt::format("Unable to convert {} to a log severity value", text));
}

std::ostream& operator<<(std::ostream& stream, QzLogSeverity severity)
{
    // Values past the table print as '?' instead of throwing, unlike to_json.
    if (severity < forms.size())
        return stream << forms[severity].stream;
    return stream << '?';
}

void to_json(nlohmann::json& json, QzLogSeverity const& severity)
{
    if (severity >= forms.size())
        throw std::runtime_error("Unrecognised QzLogSeverity value: " + std::to_string(severity));
    json = forms[severity].json;
}

void from_json(nlohmann::json const& json, QzLogSeverity& severity)
{
    // A non-string JSON value throws from get. The text is lowercased, so "Warning", as written by
    // to_json, matches "warning".
    auto text = json.get<std::string>();
    auto const& facet = std::use_facet<std::ctype<char>>(std::locale());
    for (auto& c : text)
        c = facet.tolower(c);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (text == forms[i].text) {
            severity = static_cast<QzLogSeverity>(i);
            return;
        }
    }
    throw std::runtime_error("Unrecognised QzLogSeverity value: " + text);
}

} // namespace Halvoran::Application::Core
