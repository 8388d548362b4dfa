// Configurable: the common base of the host's configuration backends. Changed
// is raised by a backend setter after its change of the host succeeded;
// handlers run on the raising thread.
#pragma once

#include <boost/signals2/signal.hpp>

namespace Halvoran::PlatformConfiguration {

class Configurable {
public:
    virtual ~Configurable() = default;

    boost::signals2::signal<void()> Changed;
};

} // namespace Halvoran::PlatformConfiguration
