// AllEventsSinkCollection: the fan-out that hands every posted event to every
// registered sink, on the posting thread, before HandleEvent returns; sinks
// are called in ascending order of their addresses. EventSinkSingleton() is
// the process-wide collection.
//
// Any thread may post, add or remove at any time; no sink is called with the
// collection's lock held. A sink may add or remove sinks from inside its
// HandleEvent: the running post keeps the sinks it started with, except
// that a removed sink is never called after RemoveEventSink has returned.
// RemoveEventSink therefore waits for calls of that sink running on other
// threads to finish, and a sink must not remove another one that may be
// removing it at the same time on another thread. A sink that throws stops
// the post; the exception reaches the poster. Registering is not ownership:
// the owner removes a sink before destroying it. A collection must never be
// registered into itself, directly or through others.
#pragma once

#include <halvoran/events/IEventSink.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Halvoran::Events {

class AllEventsSinkCollection : public IAllEventsSink {
public:
    AllEventsSinkCollection() = default;
    AllEventsSinkCollection(AllEventsSinkCollection const&) = delete;
    AllEventsSinkCollection& operator=(AllEventsSinkCollection const&) = delete;

    // Adding a registered sink or removing an unregistered one changes nothing.
    void AddEventSink(IAllEventsSink& sink);
    void RemoveEventSink(IAllEventsSink& sink);

#define HALVORAN_EVENT_HANDLER(Event)                                                                                  \
    void HandleEvent(Event const& event) override { HandleEventImpl(event); }
    HALVORAN_EVENTS_FOR_EACH(HALVORAN_EVENT_HANDLER)
#undef HALVORAN_EVENT_HANDLER

    template <typename T>
    void HandleEventImpl(T const& event);

private:
    struct Registration {
        explicit Registration(IAllEventsSink& sink) : sink(sink) {}
        IAllEventsSink& sink;
        // Calls running now, and whether the sink was removed.
        std::atomic<int> calls{0};
        std::atomic<bool> removed{false};
    };
    using Snapshot = std::vector<std::shared_ptr<Registration>>;

    Snapshot Registered() const;
    // Starts a call unless the sink was removed; pairs with EndCall.
    bool BeginCall(Registration& registration);
    void EndCall(Registration& registration);
    void Release(Registration& registration);

    mutable std::mutex m_lock;
    std::condition_variable m_callEnded;
    std::map<IAllEventsSink*, std::shared_ptr<Registration>> m_sinks;
};

AllEventsSinkCollection& EventSinkSingleton();

template <typename T>
void AllEventsSinkCollection::HandleEventImpl(T const& event)
{
    for (auto const& registration : Registered()) {
        if (!BeginCall(*registration))
            continue;
        struct CallEnd {
            AllEventsSinkCollection& collection;
            Registration& registration;
            ~CallEnd() { collection.EndCall(registration); }
        } const end{*this, *registration};
        static_cast<IEventSink<T>&>(registration->sink).HandleEvent(event);
    }
}

} // namespace Halvoran::Events
