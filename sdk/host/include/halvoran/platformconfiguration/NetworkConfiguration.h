// NetworkConfiguration: the Linux host's network settings behind
// INetworkConfiguration: the kernel host name, the resolver's name servers
// and /etc/resolv.conf, the interfaces (kernel addresses, MTU and link flag,
// /etc/network/interfaces, default routes from /proc/net/route), written
// back into the interfaces file and mirrored into the boot environment.
//
// Keeps no state: every read goes to the host and every write changes it.
// Takes no lock; callers serialise setters. Changed is raised after a setter
// succeeded, on the calling thread.
#pragma once

#include <halvoran/platformconfiguration/Configurable.h>
#include <halvoran/platformconfiguration/INetworkConfiguration.h>

#include <boost/filesystem/path.hpp>

#include <memory>

namespace Halvoran::PlatformConfiguration {

// Where the backend reads and writes; the defaults are the host's own files.
struct NetworkPaths {
    boost::filesystem::path interfacesFile = "/etc/network/interfaces";
    boost::filesystem::path resolvConf = "/etc/resolv.conf";
    boost::filesystem::path routeTable = "/proc/net/route";
    // Empty: the boot-environment store's own "env.txt".
    boost::filesystem::path environmentFile;
};

class NetworkConfiguration : public Configurable, public INetworkConfiguration {
public:
    NetworkConfiguration();
    explicit NetworkConfiguration(NetworkPaths paths);
    ~NetworkConfiguration() override;

    // config_error "unabled to get hostname: <reason>".
    std::string GetHostname() const override;
    // The IPv4 name servers, at most three; std::runtime_error "Failed to
    // initialize res structure" when the resolver cannot be initialised.
    DNSConfiguration GetDNS() const override;
    // Ordered by name, without "lo" and without interfaces that have neither
    // DHCP nor an address.
    std::vector<NetworkInterface> GetInterfaces() const override;
    // Returns true. config_error "error setting hostname: <reason>".
    bool SetHostname(std::string const& hostname) override;
    // Returns false. More than three: std::out_of_range before anything is
    // written; a file that cannot be replaced: a config_error kind.
    bool SetDNS(DNSConfiguration const& dns) override;
    // Returns true. Checks first what can refuse the call (every record, a
    // file that cannot be read, the interfaces file's layout, the boot
    // environment's count of one or two), so that a refused call writes
    // nothing; then writes the records' stanzas and mirrors the list into
    // the boot environment. When that last write fails, the interfaces file
    // is put back as it was and the environment's error passes out; when the
    // put-back fails too, a config_error says so and what each file holds.
    bool SetInterfaces(std::vector<NetworkInterface> const& interfaces) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::PlatformConfiguration
