/*
 * Tests HttpRoute as a value that holds a URL, a method, a route type and a handler. It also tests
 * AddRoutes, which builds route tables from modules, and Helpers::Split, which parses URLs. Invoke
 * hands the auth result and request to the stored handler, and any exception the handler throws
 * reaches the caller. A default-constructed route has an empty URL, and Invoke on it does nothing.
 */
#include <halvoran/web/HttpRoute.h>

#include <halvoran/web/Helpers.h>

#include "RestTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Web;
using Halvoran::Application::Core::IHttpRouteHandler;
using Halvoran::Application::Core::IWebRequest;
using Halvoran::Application::Core::IWebTransport;
using Halvoran::Application::Core::RouteType;
using Halvoran::UserManagement::AuthResult;
using Parts = std::vector<std::string>;

// The handler captures seenAuth and seenRequest by reference so the test can check afterwards what
// Invoke handed it; the transport argument is ignored.
TEST(HttpRoute, InvokePassesItsArgumentsToTheHandler)
{
    AuthResult seenAuth;
    std::shared_ptr<IWebRequest> seenRequest;
    HttpRoute route("/api/devices", HttpMethod::PUT,
                    [&](AuthResult const& auth, std::shared_ptr<IWebTransport>, std::shared_ptr<IWebRequest> request) {
                        seenAuth = auth;
                        seenRequest = std::move(request);
                    },
                    RouteType::Default);
    EXPECT_EQ(route.GetHttpUrl(), "/api/devices");
    EXPECT_EQ(route.GetHttpMethod(), HttpMethod::PUT);
    EXPECT_EQ(route.GetRouteType(), RouteType::Default);

    auto const request = std::make_shared<rest_testing::FakeRequest>();
    AuthResult auth;
    auth.user = Halvoran::UserManagement::QzUser("1", "ann", Halvoran::UserManagement::QzPassword("x"), {});
    // Invoking a copy shows the copy carries the same handler, whose captures still refer to this
    // test's locals.
    auto copy = route;
    copy.Invoke(auth, nullptr, request);
    EXPECT_EQ(seenRequest, request);
    // Reading the username back proves the filled-in AuthResult reached the handler, not a default
    // one.
    EXPECT_EQ(seenAuth.user->Username(), "ann");
}

TEST(HttpRoute, DefaultRouteDoesNothingAndThrowingHandlersPass)
{
    HttpRoute empty;
    EXPECT_NO_THROW(empty.Invoke({}, nullptr, nullptr));
    EXPECT_EQ(empty.GetHttpUrl(), "");

    HttpRoute throwing("/x", HttpMethod::GET, [](auto const&, auto, auto) { throw std::logic_error("boom"); },
                       RouteType::Default);
    // Invoke does not catch, so the handler's own exception type arrives intact.
    EXPECT_THROW(throwing.Invoke({}, nullptr, nullptr), std::logic_error);
}

// Two of the three routes share "/a" with different methods, so the test can see that same-URL
// routes are all kept, in order.
class Module : public IHttpRouteHandler {
public:
    std::vector<HttpRoute> GetRoutes() override
    {
        return {HttpRoute("/a", HttpMethod::GET, {}, RouteType::Default),
                HttpRoute("/b", HttpMethod::POST, {}, RouteType::Default),
                HttpRoute("/a", HttpMethod::DELETE, {}, RouteType::Default)};
    }
};

TEST(HttpRoute, AddRoutesAppendsInTheModulesOrder)
{
    // With two routes already present, AddRoutes appends after them, so the module's three land at
    // indices 2 to 4.
    std::vector<HttpRoute> routes{HttpRoute("/first", HttpMethod::GET, {}, RouteType::Default), HttpRoute()};
    Halvoran::Application::Core::RestfulUtilities::AddRoutes(routes, std::make_shared<Module>());
    ASSERT_EQ(routes.size(), 5u);
    EXPECT_EQ(routes[0].GetHttpUrl(), "/first");
    EXPECT_EQ(routes[2].GetHttpUrl(), "/a");
    EXPECT_EQ(routes[3].GetHttpMethod(), HttpMethod::POST);
    EXPECT_EQ(routes[4].GetHttpMethod(), HttpMethod::DELETE);
    Module module;
    // The reference overload appends three more: 5 + 3 = 8.
    Halvoran::Application::Core::RestfulUtilities::AddRoutes(routes, module);
    EXPECT_EQ(routes.size(), 8u);
    // A null module pointer is refused with invalid_argument.
    EXPECT_THROW(Halvoran::Application::Core::RestfulUtilities::AddRoutes(routes, std::shared_ptr<Module>()),
                 std::invalid_argument);
}

TEST(Helpers, SplitAndUrlParts)
{
    // A delimiter at either end or two in a row gives an empty part, an empty text gives one empty
    // part, and an empty delimiter set returns the text whole.
    struct Row {
        char const* text;
        char const* delimiters;
        Parts parts;
    } const rows[] = {
        {"/api/devices/", "/", {"", "api", "devices", ""}},
        {"a//b", "/", {"a", "", "b"}},
        {"", "/", {""}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Helpers::Split(row.text, row.delimiters), row.parts);
    }
    EXPECT_EQ(Helpers::GetUrlParts("/api/devices/"), (Parts{"", "api", "devices", ""}));
}

} // namespace
