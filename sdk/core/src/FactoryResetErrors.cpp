/*
 * Gives the FactoryResetErrors values a boost error category, so make_error_code turns them into
 * error codes named "factory_reset_errors" whose message() reads each value back as text.
 */
#include "halvoran/application/core/FactoryResetErrors.h"

#include <string>

namespace Halvoran::Application::Core {

namespace {

class FactoryResetErrorCategory final : public boost::system::error_category {
public:
    char const* name() const noexcept override { return "factory_reset_errors"; }

    std::string message(int value) const override
    {
        switch (static_cast<FactoryResetErrors>(value)) {
        case FactoryResetErrors::Success:
            return "Success";
        case FactoryResetErrors::InvalidId:
            return "Cannot factory reset as id is invalid";
        }
        // Values outside the enum give an empty message.
        return {};
    }
};

// A single instance, because boost error codes compare categories by address, so every code must
// point at this same object.
FactoryResetErrorCategory const category;

} // namespace

boost::system::error_code make_error_code(FactoryResetErrors error) noexcept
{
    return {static_cast<int>(error), category};
}

} // namespace Halvoran::Application::Core
