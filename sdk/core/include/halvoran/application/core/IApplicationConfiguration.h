// IApplicationConfiguration: how an application on the recorder describes
// itself; registered with the platform under Id().
#pragma once

#include <halvoran/application/core/QzPlatformBaseConfiguration.h>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core {

class IApplicationConfiguration : public QzPlatformBaseConfiguration {
public:
    ~IApplicationConfiguration() override = default;

    virtual std::string Version() const = 0;
    virtual std::string ProductType() const = 0;
    virtual std::uint16_t HttpPort() const = 0;
    virtual std::uint16_t HttpsPort() const = 0;
    virtual std::string CertificateFile() const = 0;
    virtual std::string PrivateKey() const = 0;

    // "application"; the same object on every call.
    static std::string const& Id();
};

} // namespace Halvoran::Application::Core
