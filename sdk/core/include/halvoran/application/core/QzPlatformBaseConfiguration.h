// QzPlatformBaseConfiguration: the base of every configuration the platform
// object registers under an id.
#pragma once

#include <halvoran/application/core/IConfigurable.h>
#include <halvoran/application/core/IRefreshable.h>
#include <halvoran/application/core/IRequiresReboot.h>
#include <halvoran/application/core/IResettable.h>

namespace Halvoran::Application::Core {

class QzPlatformBaseConfiguration : public IRefreshable,
                                    public IRequiresReboot,
                                    public IConfigurable,
                                    public IResettable {
public:
    ~QzPlatformBaseConfiguration() override = default;
};

} // namespace Halvoran::Application::Core
