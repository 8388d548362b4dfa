// IResettable: can go back to its factory defaults.
#pragma once

namespace Halvoran::Application::Core {

class IResettable {
public:
    virtual ~IResettable() = default;

    // Writes the factory defaults and commits them.
    virtual void Reset() = 0;
};

} // namespace Halvoran::Application::Core
