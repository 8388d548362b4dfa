// IRefreshable: something that can re-read its settings from their source.
// Refreshed is raised when a refresh has finished; handlers run on the
// raising thread.
#pragma once

#include <boost/signals2/signal.hpp>

namespace Halvoran::Application::Core {

class IRefreshable {
public:
    virtual ~IRefreshable() = default;

    virtual void Refresh() = 0;

    boost::signals2::signal<void()> Refreshed;
};

} // namespace Halvoran::Application::Core
