// BaseFactoryResettable: runs a service's own reset work once and lets the
// service refuse further work until the host reboots.
//
// Not thread-safe: FactoryReset takes no lock, so one service must not be
// reset from two threads at once.
#pragma once

#include <halvoran/application/core/IFactoryResettable.h>

#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core {

class BaseFactoryResettable : public IFactoryResettable {
public:
    BaseFactoryResettable(std::string id, bool supportsPartialReset);
    ~BaseFactoryResettable() override = default;

    BaseFactoryResettable(BaseFactoryResettable const&) = delete;
    BaseFactoryResettable& operator=(BaseFactoryResettable const&) = delete;

    std::string FactoryResettableId() const override;
    // The first call runs OnFactoryReset and marks the service reset whatever
    // it reports; later calls report success and do nothing. An exception
    // from OnFactoryReset leaves the service not reset.
    boost::system::error_code FactoryReset() override;
    std::int32_t FactoryResetState() const override;
    bool SupportsPartialReset() const override;

    // The service's own reset work.
    virtual boost::system::error_code OnFactoryReset() = 0;

    // Throws FactoryResetException once the service has been reset.
    void VerifyValidFactoryResetState() const;

protected:
    // Kept for services that guard their own state; none of the operations
    // above take it.
    mutable boost::shared_mutex mutex_;

private:
    std::string id_;
    bool supportsPartialReset_;
    std::int32_t state_ = 0;
};

} // namespace Halvoran::Application::Core
