#include "halvoran/application/core/audit/RestfulAudit.h"

#include <halvoran/events/AllEventsSinkCollection.h>
#include <halvoran/utility/JsonNesting.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <nlohmann/json.hpp>

namespace Halvoran::Application::Core::Audit::Restful {

namespace {

constexpr char nodeId[] = "NODEIDPLACEHOLDER";

boost::posix_time::ptime Now()
{
    return boost::posix_time::microsec_clock::universal_time();
}

// Secrets can sit in nested records and lists ({"users": [{"password": ..}]}),
// so every object at every depth is blanked.
void Blank(nlohmann::json& value, std::vector<std::string> const& keys)
{
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (std::ranges::find(keys, name) != keys.end())
                member = nullptr;
            else
                Blank(member, keys);
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            Blank(element, keys);
    }
}

} // namespace

void AuditResponse(IWebRequest& request, unsigned int const& code, std::string const& body)
{
    Events::RestfulApiResponseEvent event;
    event.unique_id = request.UniqueId();
    event.node_id = nodeId;
    event.time = Now();
    event.reserved = 0;
    event.response_code = static_cast<std::uint16_t>(code);
    event.response_body = body;
    Events::EventSinkSingleton().HandleEvent(event);
}

void AuditRequest(UserManagement::AuthResult const& auth, IWebRequest& request,
                  std::vector<std::string> const& keysToBlank)
{
    Events::RestfulApiRequestEvent event;
    auto const& body = request.HttpRequest().body();
    try {
        auto parsed = nlohmann::json::parse(body);
        // Blanking and dump() recurse; a body too deep for them is refused
        // here, and nothing is posted.
        Utility::Json::CheckJsonNesting(parsed);
        Blank(parsed, keysToBlank);
        event.request_body = parsed.dump();
    } catch (nlohmann::json::parse_error const&) {
        event.request_body = body;
    } catch (nlohmann::json::out_of_range const&) {
        // A number beyond a double (1e999) is no JSON this side can hold.
        event.request_body = body;
    }
    event.unique_id = request.UniqueId();
    if (auth.user)
        event.username = auth.user->Username();
    event.url = request.Url();
    event.request_method = request.Method();
    event.node_id = nodeId;
    event.time = Now();
    event.reserved = 0;
    Events::EventSinkSingleton().HandleEvent(event);
}

} // namespace Halvoran::Application::Core::Audit::Restful
