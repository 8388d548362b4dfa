// QzRouter: hands out the modules of a running system by module target, as
// far as the NVR settings document asks for them.
#pragma once

#include <halvoran/application/core/QzBaseInterfaceLocator.h>
#include <halvoran/application/core/QzTarget.h>

namespace Halvoran::Application::Core {

class QzRouter {
public:
    virtual ~QzRouter() = default;

    // The module named by the target's module part, or null. The router
    // keeps ownership.
    virtual QzBaseInterfaceLocator* GetModule(QzModuleTarget const& target) = 0;
};

} // namespace Halvoran::Application::Core
