/*
 * Backend for system identity: the CI build reference and NVR version are fixed in the code, and
 * the firmware version and serial number come from the System record read once at construction.
 */
#include "halvoran/platformconfiguration/SystemConfiguration.h"

#include "halvoran/platformconfiguration/NotImplemented.h"

#include <fmt/format.h>

#include <string_view>

namespace Halvoran::PlatformConfiguration {

namespace {

// Tag with the NVR version, commit identifier and build number.
constexpr std::string_view buildReference = "NVRLINKV3.42.1-9c4e1b7a2d5f8e3c6b0a4d7e1f2c5b8a3e6d9f0c-2041";
// Breaks the build if the constant's length ever differs from 60 characters.
static_assert(buildReference.size() == 60);

} // namespace

// The System record is read once here; the firmware and serial getters return this copy and never
// reread it.
SystemConfiguration::SystemConfiguration() : system_(GetConfig()) {}

SystemConfiguration::~SystemConfiguration() = default;

bool SystemConfiguration::IsSSHEnabled() { return false; }

std::string SystemConfiguration::GetCiBuildRef() const { return std::string(buildReference); }

std::string const& SystemConfiguration::GetFirmwareVersion() const { return system_.firmwareVersion; }

// Formats the three numbers as "3.42.1".
std::string SystemConfiguration::GetNvrVersion() const { return fmt::format("{}.{}.{}", 3, 42, 1); }

std::string const& SystemConfiguration::GetSerialNumber() const { return system_.serialNumber; }

bool SystemConfiguration::SetSSHEnabled(bool) { throw NotImplemented(); }

// Returns a default-constructed System, so the firmware version and serial number are whatever
// System's defaults are.
System SystemConfiguration::GetConfig() const { return {}; }

void SystemConfiguration::SetConfig(System const&, boost::filesystem::path const&) { throw NotImplemented(); }

} // namespace Halvoran::PlatformConfiguration
