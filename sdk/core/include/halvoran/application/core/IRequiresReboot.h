// IRequiresReboot: announces that a committed change needs a reboot to take
// effect. Handlers run on the raising thread.
#pragma once

#include <boost/signals2/signal.hpp>

namespace Halvoran::Application::Core {

class IRequiresReboot {
public:
    virtual ~IRequiresReboot() = default;

    boost::signals2::signal<void()> RebootRequired;
};

} // namespace Halvoran::Application::Core
