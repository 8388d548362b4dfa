/*
 * Maps names to type-erased weak pointers, so registering a service does not keep it alive. A type
 * is keyed by its demangled name, in the same map as plain string names. Registration takes the
 * shared mutex exclusively while resolution shares it. A separate bitmask records control
 * capabilities.
 */
#include "halvoran/application/core/QzBaseInterfaceLocator.h"

#include <boost/core/demangle.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace Halvoran::Application::Core {

namespace {

// The key of a type: its readable, fully qualified name.
std::string TypeName(std::type_info const& type)
{
    char const* name = type.name();
    // Some platforms mark types private to one unit with a leading '*'.
    if (*name == '*')
        ++name;
    // Falls back to the mangled name when demangling fails.
    return boost::core::demangle(name);
}

} // namespace

class QzBaseInterfaceLocator::Impl {
public:
    // Callers get back weak_ptr<void>, which may have expired and must be cast back to the
    // registered type.
    std::unordered_map<std::string, std::weak_ptr<void>> services;
    boost::shared_mutex mutex;
    std::uint32_t controlCaps = 0;
};

QzBaseInterfaceLocator::QzBaseInterfaceLocator() : impl_(std::make_unique<Impl>()) {}

QzBaseInterfaceLocator::~QzBaseInterfaceLocator() = default;

void QzBaseInterfaceLocator::RegisterInternal(std::string const& name, std::weak_ptr<void> const& service)
{
    std::unique_lock<boost::shared_mutex> lock(impl_->mutex);
    // A duplicate name throws and keeps the first registration.
    if (!impl_->services.emplace(name, service).second)
        throw std::runtime_error("ID already used to register another object");
}

void QzBaseInterfaceLocator::RegisterInternal(std::type_info const& type, std::weak_ptr<void> const& service)
{
    RegisterInternal(TypeName(type), service);
}

std::weak_ptr<void> QzBaseInterfaceLocator::ResolveInternal(std::string const& name) const
{
    boost::shared_lock<boost::shared_mutex> lock(impl_->mutex);
    auto const found = impl_->services.find(name);
    if (found == impl_->services.end())
        throw std::runtime_error("Could not locate type in IOC");
    return found->second;
}

std::weak_ptr<void> QzBaseInterfaceLocator::ResolveInternal(std::type_info const& type) const
{
    return ResolveInternal(TypeName(type));
}

bool QzBaseInterfaceLocator::IsSupportedControlCaps(std::uint32_t mask) const
{
    // Every bit of the mask must be set: with caps 0b101, mask 0b100 passes and 0b110 fails; mask
    // 0 always passes.
    return (impl_->controlCaps & mask) == mask;
}

void QzBaseInterfaceLocator::SetControlCaps(std::uint32_t mask)
{
    impl_->controlCaps |= mask;
}

void QzBaseInterfaceLocator::UnsetControlCaps(std::uint32_t mask)
{
    impl_->controlCaps &= ~mask;
}

std::uint32_t QzBaseInterfaceLocator::GetControlCaps() const
{
    return impl_->controlCaps;
}

} // namespace Halvoran::Application::Core
