// Log levels: six single-bit record levels and three named sets, with their
// texts. The text table is the qor::type::Strings specialisation for Level,
// built on first use and read-only afterwards, so every conversion is
// thread-safe.
#pragma once

#include "qor/logging/Export.h"

#include <qor/type/Strings.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace qor::logging {

enum class Level : std::uint8_t {
    None = 0,
    Trace = 1,
    Debug = 2,
    Info = 4,
    Warning = 8,
    Error = 16,
    Fatal = 32,
    All = 255,
    Default = 56,  // warning, error and fatal
};

// Writes the level's text between double quotes. A value the table does not
// list throws std::invalid_argument after the opening quote.
QOR_LOGGING_API std::ostream& operator<<(std::ostream& stream, Level const& level);

} // namespace qor::logging

template <>
struct qor::type::Strings<qor::logging::Level> {
    static std::map<qor::logging::Level, std::string> const& GetMap()
    {
        using qor::logging::Level;
        static std::map<Level, std::string> const map{
            {Level::None, "none"},       {Level::Trace, "trace"}, {Level::Debug, "debug"},
            {Level::Info, "info"},       {Level::Warning, "warning"}, {Level::Error, "error"},
            {Level::Fatal, "fatal"},     {Level::All, "all"},     {Level::Default, "default"},
        };
        return map;
    }
};
