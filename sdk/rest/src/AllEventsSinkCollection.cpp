#include "halvoran/events/AllEventsSinkCollection.h"

#include <algorithm>

namespace Halvoran::Events {

namespace {

// The registrations whose sinks this thread is calling now, innermost last,
// so that a sink removing itself (or a sink below it on this thread) does not
// wait for its own call.
thread_local std::vector<void const*> t_callsOnThisThread;

} // namespace

void AllEventsSinkCollection::AddEventSink(IAllEventsSink& sink)
{
    std::lock_guard lock(m_lock);
    m_sinks.try_emplace(&sink, std::make_shared<Registration>(sink));
}

void AllEventsSinkCollection::RemoveEventSink(IAllEventsSink& sink)
{
    std::unique_lock lock(m_lock);
    auto const found = m_sinks.find(&sink);
    if (found == m_sinks.end())
        return;
    auto const registration = found->second;
    m_sinks.erase(found);
    registration->removed = true;
    auto const own = std::ranges::count(t_callsOnThisThread, registration.get());
    m_callEnded.wait(lock, [&] { return registration->calls.load() == own; });
}

AllEventsSinkCollection::Snapshot AllEventsSinkCollection::Registered() const
{
    Snapshot snapshot;
    std::lock_guard lock(m_lock);
    snapshot.reserve(m_sinks.size());
    for (auto const& [address, registration] : m_sinks)
        snapshot.push_back(registration);
    return snapshot;
}

// Counting the call before looking at the flag, against RemoveEventSink
// setting the flag before looking at the count, means that one of the two
// always sees the other (both are sequentially consistent).
bool AllEventsSinkCollection::BeginCall(Registration& registration)
{
    ++registration.calls;
    if (registration.removed) {
        Release(registration);
        return false;
    }
    t_callsOnThisThread.push_back(&registration);
    return true;
}

void AllEventsSinkCollection::EndCall(Registration& registration)
{
    // Calls end in the reverse order of their start on one thread.
    t_callsOnThisThread.pop_back();
    Release(registration);
}

void AllEventsSinkCollection::Release(Registration& registration)
{
    --registration.calls;
    if (registration.removed) {
        // Under the lock, so a remover between its test and its wait is
        // woken.
        std::lock_guard lock(m_lock);
        m_callEnded.notify_all();
    }
}

AllEventsSinkCollection& EventSinkSingleton()
{
    static AllEventsSinkCollection collection;
    return collection;
}

} // namespace Halvoran::Events
