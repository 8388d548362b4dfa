// FactoryResetException: a service refuses work after it has been reset.
#pragma once

#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {

class FactoryResetException : public std::runtime_error {
public:
    explicit FactoryResetException(std::string const& message) : std::runtime_error(message) {}
};

} // namespace Halvoran::Application::Core
