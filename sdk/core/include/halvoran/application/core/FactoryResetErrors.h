// FactoryResetErrors: error codes of the factory-reset machinery, in the
// Boost.System category "factory_reset_errors".
#pragma once

#include <boost/system/error_code.hpp>

#include <type_traits>

namespace Halvoran::Application::Core {

enum class FactoryResetErrors {
    Success = 0,
    InvalidId = 1,
};

// The code in the "factory_reset_errors" category; failed unless Success.
boost::system::error_code make_error_code(FactoryResetErrors error) noexcept;

} // namespace Halvoran::Application::Core

namespace boost::system {
template <>
struct is_error_code_enum<Halvoran::Application::Core::FactoryResetErrors> : std::true_type {};
} // namespace boost::system
