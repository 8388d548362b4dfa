// CommitResult: the outcome of a commit applied setting by setting, and the
// fixed wording of its per-setting messages.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

enum class CommitStatus : std::int32_t {
    Success = 0,           // nothing failed (also when nothing had changes)
    AllFailed = 1,         // something failed and nothing succeeded
    PartialFailure = 2,    // some settings failed, some succeeded
    ValidationFailure = 3, // refused by validation before anything was applied
};

enum class SettingResultCodes : std::int32_t {
    Success = 1,
    Failure = 2,
};

struct SettingResult {
    std::string name;
    SettingResultCodes code;
    std::string message;
};

struct CommitResult {
    CommitStatus status;
    std::vector<SettingResult> results; // in the order the settings were tried
};

// "Successfully changed configuration via call <call> to new value of <value>".
template <typename T>
std::string MakeSuccessfulSettingMessage(std::string const& call, T const& value)
{
    std::ostringstream text;
    text << "Successfully changed configuration via call " << call << " to new value of " << value;
    return text.str();
}

// "Failed to change configuration via call <call>, trying to set a new value
// of <value>", then ", additional info: <info>" when there is any.
template <typename T>
std::string MakeFailedSettingMessage(std::string const& call, T const& value, std::string const& info)
{
    std::ostringstream text;
    text << "Failed to change configuration via call " << call << ", trying to set a new value of " << value;
    if (!info.empty())
        text << ", additional info: " << info;
    return text.str();
}

} // namespace Halvoran::Application::Core
