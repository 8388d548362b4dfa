// Doubles for the REST plumbing tests: a request that writes its response
// into a string, a transport that records the chunks it is handed, and a
// sink that records the audit events it receives.
#pragma once

#include <halvoran/application/core/IWebTransport.h>
#include <halvoran/events/AllEventsSinkCollection.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace rest_testing {

// Stands in for an incoming request. Url, Method and UniqueId return the values given at
// construction, and all response output collects in an in-memory stream.
class FakeRequest : public Halvoran::Application::Core::IWebRequest {
public:
    // The defaults give a GET of /api/test with an empty body and id "req-1", which is enough for
    // tests that only look at the response.
    explicit FakeRequest(std::string url = "/api/test", std::string body = {},
                         Halvoran::Web::HttpMethod method = Halvoran::Web::HttpMethod::GET,
                         std::string uniqueId = "req-1")
        : url_(std::move(url)), method_(method), uniqueId_(std::move(uniqueId))
    {
        // The body goes into the beast message, so code reading HttpRequest().body() sees it.
        message_.body() = std::move(body);
    }

    boost::beast::http::request<boost::beast::http::string_body>& HttpRequest() override { return message_; }
    std::string Url() override { return url_; }
    Halvoran::Web::HttpMethod Method() override { return method_; }
    std::ostream& OutputStream() override { return out_; }
    std::string UniqueId() override { return uniqueId_; }

    // Returns everything written so far as one string: status line, headers and body together.
    std::string Written() const { return out_.str(); }

private:
    boost::beast::http::request<boost::beast::http::string_body> message_;
    std::string url_;
    Halvoran::Web::HttpMethod method_;
    std::string uniqueId_;
    std::ostringstream out_;
};

// Records every audit event; the other 30 kinds are counted only.
class RecordingSink : public Halvoran::Events::IAllEventsSink {
public:
    std::vector<Halvoran::Events::RestfulApiRequestEvent> requests;
    std::vector<Halvoran::Events::RestfulApiResponseEvent> responses;
    // Counts every event of the other kinds, so a test can check that none were raised.
    int others = 0;

    void HandleEvent(Halvoran::Events::RestfulApiRequestEvent const& event) override { requests.push_back(event); }
    void HandleEvent(Halvoran::Events::RestfulApiResponseEvent const& event) override { responses.push_back(event); }

// Defines one overriding handler per remaining event kind, each of which only increments others.
// The macro is undefined right after its last use.
#define REST_TESTING_COUNT(Event)                                                                                      \
    void HandleEvent(Halvoran::Events::Event const&) override { ++others; }
    REST_TESTING_COUNT(DiskHealthEvent)
    REST_TESTING_COUNT(DiskTemperatureEvent)
    REST_TESTING_COUNT(CPUUsageEvent)
    REST_TESTING_COUNT(DeviceTemperatureEvent)
    REST_TESTING_COUNT(MemoryUsageEvent)
    REST_TESTING_COUNT(ThroughputEvent)
    REST_TESTING_COUNT(DiskFaultEvent)
    REST_TESTING_COUNT(DiskPresenceEvent)
    REST_TESTING_COUNT(DiskReadOnlyEvent)
    REST_TESTING_COUNT(DiskStepEvent)
    REST_TESTING_COUNT(GenericOnvifEvent)
    REST_TESTING_COUNT(DeviceAddedEvent)
    REST_TESTING_COUNT(DeviceRemovedEvent)
    REST_TESTING_COUNT(ConnectionFailureEvent)
    REST_TESTING_COUNT(StreamConnectionEvent)
    REST_TESTING_COUNT(StreamDisconnectionEvent)
    REST_TESTING_COUNT(DeviceStateChangedEvent)
    REST_TESTING_COUNT(DeviceMotionDetectionEvent)
    REST_TESTING_COUNT(ActiveConnectionsEvent)
    REST_TESTING_COUNT(DeviceDataRateEvent)
    REST_TESTING_COUNT(DeviceThresholdDataRateLimitExceededEvent)
    REST_TESTING_COUNT(DeviceThresholdDataRateLimitRestoredEvent)
    REST_TESTING_COUNT(UserAuthenticationEvent)
    REST_TESTING_COUNT(PSUStatusEvent)
    REST_TESTING_COUNT(WebSocketApiRequestEvent)
    REST_TESTING_COUNT(WebSocketApiResponseEvent)
    REST_TESTING_COUNT(NetworkInputExceedsArrayThroughputEvent)
    REST_TESTING_COUNT(NetworkInputNoLongerExceedsArrayThroughputEvent)
    REST_TESTING_COUNT(DigitalInputChangedEvent)
    REST_TESTING_COUNT(RelayOutputChangedEvent)
#undef REST_TESTING_COUNT
};

// Registers a RecordingSink with the process-wide fan-out for one scope.
class ScopedRecordingSink : public RecordingSink {
public:
    // Registers by reference, so the object must stay at its address for as long as it is
    // registered.
    ScopedRecordingSink() { Halvoran::Events::EventSinkSingleton().AddEventSink(*this); }
    // Unregisters in the derived destructor, which runs while the recorded vectors of the base are
    // still alive.
    ~ScopedRecordingSink() { Halvoran::Events::EventSinkSingleton().RemoveEventSink(*this); }
    // Copying is deleted because a copy would never be registered, yet it would remove itself on
    // destruction. Declaring these also suppresses the implicit moves.
    ScopedRecordingSink(ScopedRecordingSink const&) = delete;
    ScopedRecordingSink& operator=(ScopedRecordingSink const&) = delete;
};

// Keeps the size of every chunk it is handed; continues the transfer only
// when asked to (the test then calls SendResource itself).
class RecordingTransport : public Halvoran::Application::Core::IWebTransport {
public:
    // Holds the arguments of one SendChunk call. The shared pointers keep the request, source
    // stream, buffer and completion handler alive until the test passes them on.
    struct Handed {
        std::shared_ptr<Halvoran::Application::Core::IWebRequest> request;
        std::shared_ptr<std::istream> source;
        std::shared_ptr<std::vector<char>> buffer;
        std::shared_ptr<Halvoran::Application::Core::IWebChunkCompletionHandler> completion;
    };
    // Holds the calls in order of arrival; nothing here sends data or invokes a completion
    // handler.
    std::vector<Handed> handed;

    void SendChunk(std::shared_ptr<Halvoran::Application::Core::IWebRequest> request,
                   std::shared_ptr<std::istream> source, std::shared_ptr<std::vector<char>> buffer,
                   std::shared_ptr<Halvoran::Application::Core::IWebChunkCompletionHandler> completion) override
    {
        // Only records the call, so the transfer stops here until the test resumes it with these
        // same values.
        handed.push_back({std::move(request), std::move(source), std::move(buffer), std::move(completion)});
    }
};

} // namespace rest_testing
