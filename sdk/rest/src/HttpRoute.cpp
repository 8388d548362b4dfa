/*
 * Pairs a URL, method and route type with a handler callable, and gathers the routes a
 * route-handler object reports into one list.
 */
#include "halvoran/web/HttpRoute.h"

#include <stdexcept>

namespace Halvoran::Web {

HttpRoute::HttpRoute(std::string url, HttpMethod method, RouteHandler handler, Application::Core::RouteType type)
    : m_url(std::move(url)), m_method(method), m_handler(std::move(handler)), m_type(type)
{
}

void HttpRoute::Invoke(UserManagement::AuthResult const& auth,
                       std::shared_ptr<Application::Core::IWebTransport> transport,
                       std::shared_ptr<Application::Core::IWebRequest> request)
{
    // A route built with an empty handler ignores invocations.
    if (m_handler)
        m_handler(auth, std::move(transport), std::move(request));
}

} // namespace Halvoran::Web

namespace Halvoran::Application::Core::RestfulUtilities {

void AddRoutes(std::vector<Web::HttpRoute>& routes, std::shared_ptr<IHttpRouteHandler> handler)
{
    // A null pointer throws before the list is touched.
    if (!handler)
        throw std::invalid_argument("No route handler");
    AddRoutes(routes, *handler);
}

void AddRoutes(std::vector<Web::HttpRoute>& routes, IHttpRouteHandler& handler)
{
    auto added = handler.GetRoutes();
    // New routes go after existing ones, moved out of the returned vector, so earlier entries keep
    // their positions.
    routes.insert(routes.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

} // namespace Halvoran::Application::Core::RestfulUtilities
