// QzPlatformConfigurationException: a failure of the platform's registry of
// configurations (an id used twice, an id nothing registered).
#pragma once

#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformConfigurationException : public std::runtime_error {
public:
    explicit QzPlatformConfigurationException(std::string const& message) : std::runtime_error(message) {}
};

} // namespace Halvoran::Application::Core
