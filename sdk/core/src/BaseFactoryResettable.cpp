/*
 * Base for services that can be factory reset once. The first FactoryReset runs the subclass's
 * OnFactoryReset and then sets the state to 1, even when that reset failed. Any later call returns
 * a default error code without running it again, and VerifyValidFactoryResetState throws
 * FactoryResetException from then on.
 */
#include "halvoran/application/core/BaseFactoryResettable.h"

#include "halvoran/application/core/FactoryResetException.h"

#include <utility>

namespace Halvoran::Application::Core {

BaseFactoryResettable::BaseFactoryResettable(std::string id, bool supportsPartialReset)
    : id_(std::move(id)), supportsPartialReset_(supportsPartialReset)
{
}

std::string BaseFactoryResettable::FactoryResettableId() const
{
    return id_;
}

boost::system::error_code BaseFactoryResettable::FactoryReset()
{
    if (state_ == 1)
        return {};
    auto const result = OnFactoryReset();
    // A failed reset still counts: the service's state is no longer trusted.
    state_ = 1;
    return result;
}

std::int32_t BaseFactoryResettable::FactoryResetState() const
{
    return state_;
}

bool BaseFactoryResettable::SupportsPartialReset() const
{
    return supportsPartialReset_;
}

void BaseFactoryResettable::VerifyValidFactoryResetState() const
{
    if (state_ == 1)
        throw FactoryResetException("Device has been factory reset. Please reboot");
}

} // namespace Halvoran::Application::Core
