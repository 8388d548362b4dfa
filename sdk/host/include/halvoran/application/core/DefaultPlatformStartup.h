// DefaultPlatformStartup: what QzPlatform::Initialise builds on a real host:
// the "time", "system" and "network" configurations read from the host, the
// log service over the given settings and the certificate directories.
//
// This library also defines QzPlatform::Initialise(logSettings, path), which
// starts the platform with this set, and QzPlatform::GetSystemID, which reads
// the "network" configuration: the core cannot name the host's
// configurations without depending on this library.
#pragma once

#include <halvoran/application/core/QzPlatformStartup.h>

namespace Halvoran::Application::Core {

QzPlatformStartup DefaultPlatformStartup();

} // namespace Halvoran::Application::Core
