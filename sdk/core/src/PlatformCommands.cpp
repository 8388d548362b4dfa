/*
 * Keeps one process-wide pair of power-off and reboot command lines behind a mutex and runs them
 * through std::system, returning its status.
 */
#include "halvoran/application/core/PlatformCommands.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace Halvoran::Application::Core {

namespace {

std::mutex settingsMutex;

PlatformCommandSettings& CurrentSettings()
{
    static PlatformCommandSettings settings;
    return settings;
}

} // namespace

void SetPlatformCommandSettings(PlatformCommandSettings settings)
{
    std::lock_guard lock(settingsMutex);
    CurrentSettings() = std::move(settings);
}

PlatformCommandSettings GetPlatformCommandSettings()
{
    std::lock_guard lock(settingsMutex);
    // Returns a copy, so the command runs without the lock held.
    return CurrentSettings();
}

int PowerOff()
{
    return std::system(GetPlatformCommandSettings().powerOff.c_str());
}

int Reboot()
{
    return std::system(GetPlatformCommandSettings().reboot.c_str());
}

} // namespace Halvoran::Application::Core
