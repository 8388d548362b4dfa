// IEventGroup: events that threads wait on, selected by id.
#pragma once

#include <cstdint>

namespace Halvoran::Application::Core {

class IEventGroup {
public:
    virtual ~IEventGroup() = default;

    virtual void Set(std::int64_t id) = 0;
    virtual void Reset(std::int64_t id) = 0;
    // 1 set, -1 closed.
    virtual std::int64_t Wait(std::int64_t id) = 0;
    // 1 set, 0 the time-out elapsed, -1 closed.
    virtual std::int64_t TimeWait(std::int64_t id, std::int32_t milliseconds) = 0;
    virtual void Close() = 0;
};

} // namespace Halvoran::Application::Core
