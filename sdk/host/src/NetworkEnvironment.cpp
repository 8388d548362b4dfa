/*
 * Mirrors the IPv4 settings of one or two interfaces into an environment store as ipaddr, netmask
 * and gatewayip, adding the suffix "2" for the second. It also reads a pair of serial numbers from
 * the same store. Checking and writing share one routine, so a caller can run the check before
 * changing anything else and do the write afterwards.
 */
#include "halvoran/platformconfiguration/NetworkEnvironment.h"

#include <halvoran/environment/EnvironmentManager.h>
#include <halvoran/platformconfiguration/Exception.h>

#include <fmt/format.h>

#include <optional>
#include <stdexcept>

namespace Halvoran::PlatformConfiguration::Detail {

namespace {

using Environment::AccessMode;
using Environment::EnvironmentManager;

void Open(std::optional<EnvironmentManager>& manager, AccessMode mode, boost::filesystem::path const& file)
{
    // An empty path opens the manager's default store; the optional lets each branch construct it
    // in place.
    if (file.empty())
        manager.emplace(mode);
    else
        manager.emplace(mode, file);
}

// The boot loader reads a 0.0.0.0 gateway as "no gateway" only when the
// value is empty; address and netmask are written as they are.
std::string GatewayText(IpAddress const& gateway)
{
    return gateway.IsBlank() ? std::string() : gateway.ToString();
}

void Mirror(EnvironmentManager& manager, NetworkInterfaceInfo const& ipv4, std::string const& suffix)
{
    manager.SetValue("ipaddr" + suffix, ipv4.address.ToString());
    manager.SetValue("netmask" + suffix, ipv4.netmask.ToString());
    // The second interface, for example, writes ipaddr2, netmask2 and gatewayip2.
    manager.SetValue("gatewayip" + suffix, GatewayText(ipv4.gateway));
}

// With `write` false, only what can refuse: the count, and the store's own
// refusals (checked before any value is set, since a manager commits its
// pending values when it goes).
void OnEnvironment(std::vector<NetworkInterface> const& interfaces, boost::filesystem::path const& file, bool write)
{
    // The count is checked outside the try, so this config_error reaches the caller unwrapped.
    if (interfaces.empty() || interfaces.size() > 2)
        throw config_error("Only support 1 or 2 interfaces for FlashEnv");
    auto const fail = [](char const* reason) {
        return config_error(fmt::format("Could not update environment with new network settings ({})", reason));
    };
    try {
        std::optional<EnvironmentManager> manager;
        Open(manager, AccessMode::ReadWrite, file);
        // CheckCommit runs in both modes, so a store that would refuse a commit fails the check as
        // well as the write.
        manager->CheckCommit();
        if (!write)
            return;
        Mirror(*manager, interfaces[0].ipv4, "");
        if (interfaces.size() == 2)
            Mirror(*manager, interfaces[1].ipv4, "2");
        manager->Commit();
    } catch (std::runtime_error const& error) {
        // Both caught kinds become a config_error naming the reason; anything else passes through
        // unchanged.
        throw fail(error.what());
    } catch (exception const& error) {
        throw fail(error.what());
    }
}

} // namespace

void CheckInterfacesOnEnvironment(std::vector<NetworkInterface> const& interfaces, boost::filesystem::path const& file)
{
    OnEnvironment(interfaces, file, false);
}

void SetInterfacesOnEnvironment(std::vector<NetworkInterface> const& interfaces, boost::filesystem::path const& file)
{
    OnEnvironment(interfaces, file, true);
}

std::pair<std::string, std::string> GetSerialNumbers(boost::filesystem::path const& file)
{
    std::string value;
    try {
        std::optional<EnvironmentManager> manager;
        Open(manager, AccessMode::ReadOnly, file);
        value = manager->GetValue("serial");
    } catch (std::runtime_error const& error) {
        throw config_error(fmt::format("Error reading serial numbers from system ({})", error.what()));
    }
    auto const separator = value.find('|');
    // Splits at the first '|': "A|B|C" gives "A" and "B|C"; a value without one throws.
    if (value.empty() || separator == std::string::npos)
        throw config_error(fmt::format("Could not parse serial numbers from '{}'", value));
    return {value.substr(0, separator), value.substr(separator + 1)};
}

} // namespace Halvoran::PlatformConfiguration::Detail
