// IFactoryResettable: a service that keeps state of its own and takes part
// in a factory reset of the platform.
#pragma once

#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core {

class IFactoryResettable {
public:
    virtual ~IFactoryResettable() = default;

    virtual std::string FactoryResettableId() const = 0;
    // Runs the service's reset work; success is the default error code.
    virtual boost::system::error_code FactoryReset() = 0;
    // 0 normal, 1 factory reset done.
    virtual std::int32_t FactoryResetState() const = 0;
    virtual bool SupportsPartialReset() const = 0;
};

} // namespace Halvoran::Application::Core
