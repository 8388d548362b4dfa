// The network backend's use of the boot environment: the IPv4 settings of
// one or two interfaces mirrored into "ipaddr", "netmask", "gatewayip" (and
// "ipaddr2", "netmask2", "gatewayip2"), and the serial numbers kept under
// "serial" as "<first>|<second>".
#pragma once

#include <halvoran/platformconfiguration/NetworkTypes.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Halvoran::PlatformConfiguration::Detail {

// `file` empty: the default boot-environment store. Blank addresses
// (0.0.0.0) are stored as empty values. Every failure is a config_error:
// "Only support 1 or 2 interfaces for FlashEnv", or "Could not update
// environment with new network settings (<reason>)".
void SetInterfacesOnEnvironment(std::vector<NetworkInterface> const& interfaces,
                                boost::filesystem::path const& file = {});

// Throws what SetInterfacesOnEnvironment would refuse the list with before
// it writes (the count, a store that could not be read), and writes nothing
// but a missing store, created empty.
void CheckInterfacesOnEnvironment(std::vector<NetworkInterface> const& interfaces,
                                  boost::filesystem::path const& file = {});

// config_error "Error reading serial numbers from system (<reason>)" or
// "Could not parse serial numbers from '<value>'".
std::pair<std::string, std::string> GetSerialNumbers(boost::filesystem::path const& file = {});

} // namespace Halvoran::PlatformConfiguration::Detail
