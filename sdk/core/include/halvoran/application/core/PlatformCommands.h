// The host's reboot and power-off commands. The command texts are settings
// (process-wide, thread-safe) so that tests and unusual hosts can replace
// them; each command runs through the system shell and its outcome is
// returned as std::system gives it.
#pragma once

#include <string>

namespace Halvoran::Application::Core {

struct PlatformCommandSettings {
    std::string reboot = "reboot";
    std::string powerOff = "shutdown -hP now";
};

void SetPlatformCommandSettings(PlatformCommandSettings settings);
PlatformCommandSettings GetPlatformCommandSettings();

// Run the power-off and reboot commands.
int PowerOff();
int Reboot();

} // namespace Halvoran::Application::Core
