// REST traffic as audit events, posted synchronously on the caller's thread
// to EventSinkSingleton(). A request and its response share the request's
// unique id. Whatever a sink throws passes to the caller.
#pragma once

#include <halvoran/application/core/IWebRequest.h>
#include <halvoran/usermanagement/AuthResult.h>

#include <string>
#include <vector>

namespace Halvoran::Application::Core::Audit::Restful {

// Posts a RestfulApiResponseEvent: the code (its low 16 bits) and the body
// as sent.
void AuditResponse(IWebRequest& request, unsigned int const& code, std::string const& body);

// Posts a RestfulApiRequestEvent. A JSON body is re-serialised compactly
// with the value of every member named in keysToBlank, at any depth of
// objects and arrays, replaced by null; a body that is no JSON is recorded
// as received. JSON nested deeper than Utility::Json::MaxJsonNesting levels
// throws std::runtime_error "JSON nested deeper than 512 levels" and posts
// nothing.
void AuditRequest(UserManagement::AuthResult const& auth, IWebRequest& request,
                  std::vector<std::string> const& keysToBlank);

} // namespace Halvoran::Application::Core::Audit::Restful
