/*
 * Tests the conversions of QzLogSeverity. ToQzLogSeverity reads the lower-case words, JSON uses
 * capitalised words in both directions, and streaming prints the qualified enumerator name. The
 * table gives the expected forms for each severity. Further cases cover case-insensitive reading,
 * refused words, non-string JSON and an out-of-range value.
 */
#include "halvoran/application/core/QzLogSeverity.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace Halvoran::Application::Core {
namespace {

// One row per severity: text feeds ToQzLogSeverity, json is the JSON string, and stream is
// operator<< output.
struct Forms {
    QzLogSeverity severity;
    char const* text;
    char const* json;
    char const* stream;
};

constexpr Forms table[] = {
    {QZLS_DEBUG, "debug", "Debug", "QzLogSeverity::QZLS_DEBUG"},
    {QZLS_INFO, "info", "Info", "QzLogSeverity::QZLS_INFO"},
    {QZLS_WARN, "warning", "Warning", "QzLogSeverity::QZLS_WARN"},
    {QZLS_ERROR, "error", "Error", "QzLogSeverity::QZLS_ERROR"},
    {QZLS_SYSLOG, "syslog", "Syslog", "QzLogSeverity::QZLS_SYSLOG"},
};

TEST(QzLogSeverity, EveryFormOfEverySeverity)
{
    for (auto const& row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ToQzLogSeverity(row.text), row.severity);
        std::ostringstream out;
        out << row.severity;
        EXPECT_EQ(out.str(), row.stream);
        nlohmann::json const json = row.severity;
        EXPECT_EQ(json, row.json);
        EXPECT_EQ(json.get<QzLogSeverity>(), row.severity);
    }
}

TEST(QzLogSeverity, TextIsReadInAnyCase)
{
    EXPECT_EQ(ToQzLogSeverity("WARNING"), QZLS_WARN);
    EXPECT_EQ(ToQzLogSeverity("SysLog"), QZLS_SYSLOG);
    EXPECT_EQ(nlohmann::json("SYSLOG").get<QzLogSeverity>(), QZLS_SYSLOG);
    EXPECT_EQ(nlohmann::json("dEbUg").get<QzLogSeverity>(), QZLS_DEBUG);
}

TEST(QzLogSeverity, UnknownTextIsRefused)
{
    // Only whole words match. "warn" is refused even though the enumerator is QZLS_WARN, and "
    // info" with a leading space is refused too.
    for (char const* text : {"warn", "", " info", "information"}) {
        SCOPED_TRACE(text);
        try {
            ToQzLogSeverity(text);
            FAIL() << "no exception";
        } catch (std::runtime_error const& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unable to convert ") + text + " to a log severity value");
        }
    }
}

TEST(QzLogSeverity, JsonReaderRefusesUnknownWordsAndNonStrings)
{
    try {
        // The message reports "warn" for the input "WARN", so the JSON reader lower-cases before
        // matching.
        nlohmann::json("WARN").get<QzLogSeverity>();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unrecognised QzLogSeverity value: warn");
    }
    try {
        // A number fails inside nlohmann's string read as type_error 302, before any word
        // matching.
        nlohmann::json(2).get<QzLogSeverity>();
        FAIL() << "no exception";
    } catch (nlohmann::json::type_error const& e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be string, but is number"), std::string::npos);
    }
}

TEST(QzLogSeverity, OutOfRangeValues)
{
    // 9 is beyond the table's severities. Converting it to JSON throws, while streaming it prints
    // "?".
    auto const nine = static_cast<QzLogSeverity>(9);
    try {
        nlohmann::json json = nine;
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unrecognised QzLogSeverity value: 9");
    }
    std::ostringstream out;
    out << nine;
    EXPECT_EQ(out.str(), "?");
}

} // namespace
} // namespace Halvoran::Application::Core
