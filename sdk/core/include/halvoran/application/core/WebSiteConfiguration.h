// WebSiteConfiguration: whether the recorder serves its web site.
#pragma once

namespace Halvoran::Application::Core {

struct WebSiteConfiguration {
    bool enabled = false;
};

inline bool operator==(WebSiteConfiguration const& a, WebSiteConfiguration const& b)
{
    return a.enabled == b.enabled;
}

inline bool operator!=(WebSiteConfiguration const& a, WebSiteConfiguration const& b)
{
    return !(a == b);
}

} // namespace Halvoran::Application::Core
