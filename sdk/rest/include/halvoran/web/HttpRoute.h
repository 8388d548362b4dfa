// HttpRoute: a URL pattern with its method, route type and handler, as a
// module hands it to the server. Matching, authentication and the route
// table are the server's. Routes are values; copying copies the handler.
#pragma once

#include <halvoran/application/core/IWebTransport.h>
#include <halvoran/usermanagement/AuthResult.h>
#include <halvoran/web/HttpMethod.h>

#include <functional>
#include <memory>
#include <string>

namespace Halvoran::Application::Core {

// How the server classifies a route; the route only stores it.
enum class RouteType : std::int32_t {
    Default = 0,
};

} // namespace Halvoran::Application::Core

namespace Halvoran::Web {

using RouteHandler = std::function<void(UserManagement::AuthResult const&,
                                        std::shared_ptr<Application::Core::IWebTransport>,
                                        std::shared_ptr<Application::Core::IWebRequest>)>;

class HttpRoute {
public:
    // Empty URL and handler, GET, the default route type.
    HttpRoute() = default;
    HttpRoute(std::string url, HttpMethod method, RouteHandler handler, Application::Core::RouteType type);

    HttpMethod GetHttpMethod() const { return m_method; }
    Application::Core::RouteType GetRouteType() const { return m_type; }
    std::string GetHttpUrl() const { return m_url; }

    // Calls the handler, if any, and lets what it throws pass.
    void Invoke(UserManagement::AuthResult const& auth, std::shared_ptr<Application::Core::IWebTransport> transport,
                std::shared_ptr<Application::Core::IWebRequest> request);

private:
    std::string m_url;
    HttpMethod m_method = HttpMethod::GET;
    RouteHandler m_handler;
    Application::Core::RouteType m_type = Application::Core::RouteType::Default;
};

} // namespace Halvoran::Web

namespace Halvoran::Application::Core {

// A module that serves routes.
class IHttpRouteHandler {
public:
    virtual ~IHttpRouteHandler() = default;
    virtual std::vector<Web::HttpRoute> GetRoutes() = 0;
};

namespace RestfulUtilities {

// Appends copies of handler.GetRoutes() to routes, in their order; the
// shared form needs a handler.
void AddRoutes(std::vector<Web::HttpRoute>& routes, std::shared_ptr<IHttpRouteHandler> handler);
void AddRoutes(std::vector<Web::HttpRoute>& routes, IHttpRouteHandler& handler);

} // namespace RestfulUtilities

} // namespace Halvoran::Application::Core
