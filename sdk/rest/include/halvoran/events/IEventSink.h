// Receivers of events: IEventSink<T> for one type, IAllEventsSink for all 32.
// A sink is called on the posting thread, possibly on several threads at
// once, and receives a reference valid only during the call.
#pragma once

#include <halvoran/events/Events.h>

namespace Halvoran::Events {

// A sink for events of type T alone; a class derives from several instantiations, as
// IAllEventsSink does, to receive several types, each through its own HandleEvent.
template <typename T>
class IEventSink {
public:
    // Through an IAllEventsSink reference this name is found in every base, so a call there is
    // ambiguous; a caller converts to IEventSink<T>& first, while in a class that overrides each
    // overload, ordinary overload resolution picks the one for the argument's type.
    virtual void HandleEvent(T const& event) = 0;
    // Virtual so that deleting a sink through any one IEventSink<T> base pointer runs the full
    // derived destructor.
    virtual ~IEventSink() = default;
};

// One HandleEvent per type; an implementer overrides all 32.
class IAllEventsSink : public IEventSink<DiskHealthEvent>,
                       public IEventSink<DiskTemperatureEvent>,
                       public IEventSink<CPUUsageEvent>,
                       public IEventSink<DeviceTemperatureEvent>,
                       public IEventSink<MemoryUsageEvent>,
                       public IEventSink<ThroughputEvent>,
                       public IEventSink<DiskFaultEvent>,
                       public IEventSink<DiskPresenceEvent>,
                       public IEventSink<DiskReadOnlyEvent>,
                       public IEventSink<DiskStepEvent>,
                       public IEventSink<GenericOnvifEvent>,
                       public IEventSink<DeviceAddedEvent>,
                       public IEventSink<DeviceRemovedEvent>,
                       public IEventSink<ConnectionFailureEvent>,
                       public IEventSink<StreamConnectionEvent>,
                       public IEventSink<StreamDisconnectionEvent>,
                       public IEventSink<DeviceStateChangedEvent>,
                       public IEventSink<DeviceMotionDetectionEvent>,
                       public IEventSink<ActiveConnectionsEvent>,
                       public IEventSink<DeviceDataRateEvent>,
                       public IEventSink<DeviceThresholdDataRateLimitExceededEvent>,
                       public IEventSink<DeviceThresholdDataRateLimitRestoredEvent>,
                       public IEventSink<UserAuthenticationEvent>,
                       public IEventSink<PSUStatusEvent>,
                       public IEventSink<RestfulApiRequestEvent>,
                       public IEventSink<RestfulApiResponseEvent>,
                       public IEventSink<WebSocketApiRequestEvent>,
                       public IEventSink<WebSocketApiResponseEvent>,
                       public IEventSink<NetworkInputExceedsArrayThroughputEvent>,
                       public IEventSink<NetworkInputNoLongerExceedsArrayThroughputEvent>,
                       public IEventSink<DigitalInputChangedEvent>,
                       public IEventSink<RelayOutputChangedEvent> {
};

} // namespace Halvoran::Events
