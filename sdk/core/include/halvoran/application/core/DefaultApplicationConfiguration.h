// DefaultApplicationConfiguration: the six application settings held in
// memory as transactional values; reads nothing from the host and stores
// nothing. Derived configurations add settings and storage of their own.
//
// Each setting has its own lock, so HasChanges, CommitChanges,
// RollbackChanges and Reset are not atomic across settings. Refreshed
// handlers run on the thread that commits.
#pragma once

#include <halvoran/application/core/IApplicationConfiguration.h>
#include <halvoran/application/core/QzParam.h>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core {

struct DefaultApplicationConfigurationData {
    std::string version;
    std::string productType;
    std::uint16_t httpPort = 0;
    std::uint16_t httpsPort = 0;
    std::string certificateFile;
    std::string privateKey;
};

class DefaultApplicationConfiguration : public IApplicationConfiguration {
public:
    explicit DefaultApplicationConfiguration(DefaultApplicationConfigurationData const& data);
    ~DefaultApplicationConfiguration() override = default;

    // Raises Refreshed; nothing is read.
    void Refresh() override;

    std::string Version() const override;
    std::string ProductType() const override;
    std::uint16_t HttpPort() const override;
    std::uint16_t HttpsPort() const override;
    std::string CertificateFile() const override;
    std::string PrivateKey() const override;

    // Empty texts and port 0, committed.
    void Reset() override;
    bool HasChanges() const override;
    // Commits every setting, then refreshes (so Refreshed is raised even when
    // nothing had changes).
    void CommitChanges() override;
    void RollbackChanges() override;

protected:
    QzParam<std::string> version_;
    QzParam<std::string> productType_;
    QzParam<std::uint16_t> httpPort_;
    QzParam<std::uint16_t> httpsPort_;
    QzParam<std::string> certificateFile_;
    QzParam<std::string> privateKey_;
};

} // namespace Halvoran::Application::Core
