// SystemConfiguration: the host's system backend. It reports constants: the
// build reference, NVR version "3.42.1", an empty firmware version and serial
// number, and SSH off; changing SSH or the stored record throws
// NotImplemented. Stateless apart from its record; no locks.
#pragma once

#include <halvoran/platformconfiguration/Configurable.h>
#include <halvoran/platformconfiguration/ISystemConfiguration.h>

#include <boost/filesystem/path.hpp>

#include <string>

namespace Halvoran::PlatformConfiguration {

// The stored system record.
struct System {
    std::string firmwareVersion;
    std::string serialNumber;
};

class SystemConfiguration : public Configurable, public ISystemConfiguration {
public:
    SystemConfiguration();
    ~SystemConfiguration() override;

    bool IsSSHEnabled() override;                          // false
    std::string GetCiBuildRef() const override;
    std::string const& GetFirmwareVersion() const override; // the record's, empty
    std::string GetNvrVersion() const override;             // "3.42.1"
    std::string const& GetSerialNumber() const override;    // the record's, empty
    bool SetSSHEnabled(bool enabled) override;              // NotImplemented

    // A new record with both fields empty.
    System GetConfig() const;
    // NotImplemented.
    void SetConfig(System const& system, boost::filesystem::path const& path);

private:
    System system_;
};

} // namespace Halvoran::PlatformConfiguration
