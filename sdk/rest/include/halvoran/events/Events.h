// The system's 32 event types. RestfulApiRequestEvent and
// RestfulApiResponseEvent carry the REST audit's records; the other 30 are
// names only, distinct classes that the sink interface can name.
#pragma once

#include <halvoran/web/HttpMethod.h>

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>

// Calls X(type) for each event type, in the order of IAllEventsSink's bases.
#define HALVORAN_EVENTS_FOR_EACH(X)                                                                                    \
    X(DiskHealthEvent)                                                                                                 \
    X(DiskTemperatureEvent)                                                                                            \
    X(CPUUsageEvent)                                                                                                   \
    X(DeviceTemperatureEvent)                                                                                          \
    X(MemoryUsageEvent)                                                                                                \
    X(ThroughputEvent)                                                                                                 \
    X(DiskFaultEvent)                                                                                                  \
    X(DiskPresenceEvent)                                                                                               \
    X(DiskReadOnlyEvent)                                                                                               \
    X(DiskStepEvent)                                                                                                   \
    X(GenericOnvifEvent)                                                                                               \
    X(DeviceAddedEvent)                                                                                                \
    X(DeviceRemovedEvent)                                                                                              \
    X(ConnectionFailureEvent)                                                                                          \
    X(StreamConnectionEvent)                                                                                           \
    X(StreamDisconnectionEvent)                                                                                        \
    X(DeviceStateChangedEvent)                                                                                         \
    X(DeviceMotionDetectionEvent)                                                                                      \
    X(ActiveConnectionsEvent)                                                                                          \
    X(DeviceDataRateEvent)                                                                                             \
    X(DeviceThresholdDataRateLimitExceededEvent)                                                                       \
    X(DeviceThresholdDataRateLimitRestoredEvent)                                                                       \
    X(UserAuthenticationEvent)                                                                                         \
    X(PSUStatusEvent)                                                                                                  \
    X(RestfulApiRequestEvent)                                                                                          \
    X(RestfulApiResponseEvent)                                                                                         \
    X(WebSocketApiRequestEvent)                                                                                        \
    X(WebSocketApiResponseEvent)                                                                                       \
    X(NetworkInputExceedsArrayThroughputEvent)                                                                         \
    X(NetworkInputNoLongerExceedsArrayThroughputEvent)                                                                 \
    X(DigitalInputChangedEvent)                                                                                        \
    X(RelayOutputChangedEvent)

namespace Halvoran::Events {

// Base of the events with contents.
class QzEvent {
public:
    // Leaves node_id empty, time as not_a_date_time (the ptime default) and reserved at 0.
    QzEvent() = default;
    // nodeId is taken by value and moved into node_id, so a caller passing a temporary string pays
    // no copy.
    QzEvent(std::string nodeId, boost::posix_time::ptime time, std::int32_t reserved)
        : node_id(std::move(nodeId)), time(time), reserved(reserved)
    {
    }
    // Virtual so that an event deleted through a QzEvent pointer runs the derived destructor and
    // frees the derived strings.
    virtual ~QzEvent() = default;
    // Declared because the user-declared destructor above would otherwise suppress the implicit
    // move operations; with them defaulted, events stay copyable and movable member by member.
    QzEvent(QzEvent const&) = default;
    QzEvent(QzEvent&&) = default;
    // Assigns only the three base members; the derived classes' implicit operators add their own
    // fields on top.
    QzEvent& operator=(QzEvent const&) = default;
    QzEvent& operator=(QzEvent&&) = default;

    // The node that raised the event.
    std::string node_id;
    // When it was raised, UTC, microsecond resolution.
    boost::posix_time::ptime time;
    // Carried for peers that know it; every producer here sets 0.
    std::int32_t reserved = 0;
};

// One REST request as audited.
class RestfulApiRequestEvent : public QzEvent {
public:
    // GET until the producer sets the request's method.
    Web::HttpMethod request_method = Web::HttpMethod::GET;
    std::string url;
    // The body with the listed secret members blanked.
    std::string request_body;
    // Empty when the request had no authenticated user.
    std::string username;
    // Equal to the unique_id of the RestfulApiResponseEvent for the same request, since both come
    // from IWebRequest::UniqueId; a consumer pairs a request with its response by this value.
    std::string unique_id;
};

// One REST response as audited.
class RestfulApiResponseEvent : public QzEvent {
public:
    // Holds the low 16 bits of the code given to AuditResponse: 404 stays 404, while 70000 would
    // be stored as 70000 - 65536 = 4464.
    std::uint16_t response_code = 0;
    // The body as sent, empty for responses without one; for OKResponseFileHeader it holds the
    // file's extension rather than the file contents.
    std::string response_body;
    std::string unique_id;
};

// The events without contents.
class DiskHealthEvent {};
// The contentless events neither derive from QzEvent nor hold members, so a sink receiving one
// learns only which kind was posted. Each exists as a distinct type for IEventSink<T>.
class DiskTemperatureEvent {};
class CPUUsageEvent {};
class DeviceTemperatureEvent {};
class MemoryUsageEvent {};
class ThroughputEvent {};
class DiskFaultEvent {};
class DiskPresenceEvent {};
class DiskReadOnlyEvent {};
class DiskStepEvent {};
class GenericOnvifEvent {};
class DeviceAddedEvent {};
class DeviceRemovedEvent {};
class ConnectionFailureEvent {};
class StreamConnectionEvent {};
class StreamDisconnectionEvent {};
class DeviceStateChangedEvent {};
class DeviceMotionDetectionEvent {};
class ActiveConnectionsEvent {};
class DeviceDataRateEvent {};
class DeviceThresholdDataRateLimitExceededEvent {};
class DeviceThresholdDataRateLimitRestoredEvent {};
// Carries no user, outcome, node or time, because it has no QzEvent base.
class UserAuthenticationEvent {};
class PSUStatusEvent {};
// Unlike RestfulApiRequestEvent, the WebSocket request and response events carry no url, body,
// user or id.
class WebSocketApiRequestEvent {};
class WebSocketApiResponseEvent {};
class NetworkInputExceedsArrayThroughputEvent {};
class NetworkInputNoLongerExceedsArrayThroughputEvent {};
class DigitalInputChangedEvent {};
// A new event type also needs an entry in HALVORAN_EVENTS_FOR_EACH, in the order of
// IAllEventsSink's bases, because AllEventsSinkCollection's HandleEvent overrides are generated
// from that list.
class RelayOutputChangedEvent {};

} // namespace Halvoran::Events
