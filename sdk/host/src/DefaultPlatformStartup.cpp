/*
 * Wires the host's three configuration backends into platform startup and derives the system ID
 * from the network backend. DefaultPlatformStartup maps each configuration id to a factory that
 * builds it, the two-argument Initialise passes that table on, and GetSystemID takes the MAC
 * address of the first network interface.
 */
#include "halvoran/application/core/DefaultPlatformStartup.h"

#include "halvoran/application/core/QzPlatform.h"
#include "halvoran/application/core/QzPlatformNetworkConfiguration.h"
#include "halvoran/application/core/QzPlatformSystemConfiguration.h"
#include "halvoran/application/core/QzPlatformTimeConfiguration.h"

#include <stdexcept>

namespace Halvoran::Application::Core {

QzPlatformStartup DefaultPlatformStartup()
{
    QzPlatformStartup startup;
    // Nothing is built here; each backend is made only when its lambda is called.
    startup.configurations = {
        {QzPlatformTimeConfiguration::Id(), [] { return QzPlatformTimeConfiguration::MakeTimeConfiguration(); }},
        {QzPlatformSystemConfiguration::Id(),
         [] { return QzPlatformSystemConfiguration::MakeSystemConfiguration(); }},
        {QzPlatformNetworkConfiguration::Id(),
         [] { return QzPlatformNetworkConfiguration::MakeNetworkConfiguration(); }},
    };
    return startup;
}

void QzPlatform::Initialise(std::shared_ptr<QzPlatformLogConfiguration> logConfiguration,
                            std::string const& configPath)
{
    Initialise(std::move(logConfiguration), configPath, DefaultPlatformStartup());
}

std::string QzPlatform::GetSystemID()
{
    auto const network = std::dynamic_pointer_cast<IPlatformNetworkConfiguration>(
        GetConfigurationType(QzPlatformNetworkConfiguration::Id()));
    // A missing entry and one that is not a network backend (the cast gives null) are reported the
    // same way.
    if (!network)
        throw QzPlatformConfigurationException("Could not locate type in QzPlatform");
    if (network->NumberOfInterfaces() == 0)
        throw std::runtime_error("QzPlatform::GetSystemID() - Invalid system ID, no interfaces available in config");
    return network->Interface(0).MacAddress();
}

} // namespace Halvoran::Application::Core
