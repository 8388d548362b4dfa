// QzPlatformStartup: what QzPlatform::Initialise builds besides the log
// settings: the log service, the configurations it registers and the
// certificate store it prepares.
//
// The host configuration library supplies the real set (DefaultPlatformStartup
// in <halvoran/application/core/DefaultPlatformStartup.h>); tests pass their
// own makers.
#pragma once

#include <halvoran/application/core/ILog.h>
#include <halvoran/application/core/QzPlatformBaseConfiguration.h>
#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

struct QzPlatformStartup {
    struct Configuration {
        std::string id;
        std::function<std::shared_ptr<QzPlatformBaseConfiguration>()> make;
    };

    // Built and registered in this order.
    std::vector<Configuration> configurations;
    // Builds the log service; empty means a new Log over the settings.
    std::function<std::shared_ptr<ILog>(std::shared_ptr<QzPlatformLogConfiguration>)> makeLog;
    // Creates the certificate directories; empty means
    // Ssl::InitialiseLocalCertificateStore. Its std::runtime_error becomes a
    // warning record.
    std::function<void()> initialiseCertificateStore;
};

} // namespace Halvoran::Application::Core
