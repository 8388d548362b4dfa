// QzBaseInterfaceLocator: a base class through which an object publishes the
// interfaces it offers, found again by interface type or by name, plus a
// 32-bit set of control capabilities.
//
// Holds weak references only: it never keeps a service alive, and a service
// that has died stays registered with an expired reference. Registering and
// resolving are thread-safe; the capability bits are not synchronised, so
// callers that change them while others use the locator serialise those
// calls themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Halvoran::Application::Core {

class QzBaseInterfaceLocator {
public:
    QzBaseInterfaceLocator();
    virtual ~QzBaseInterfaceLocator();

    QzBaseInterfaceLocator(QzBaseInterfaceLocator const&) = delete;
    QzBaseInterfaceLocator& operator=(QzBaseInterfaceLocator const&) = delete;

    // Throws std::runtime_error "ID already used to register another object"
    // when the name is taken, even by a service that has since died.
    void RegisterInternal(std::string const& name, std::weak_ptr<void> const& service);
    // Registers under the type's readable, fully qualified name.
    void RegisterInternal(std::type_info const& type, std::weak_ptr<void> const& service);

    // Throws std::runtime_error "Could not locate type in IOC" for a name
    // never registered; the reference returned may have expired.
    std::weak_ptr<void> ResolveInternal(std::string const& name) const;
    std::weak_ptr<void> ResolveInternal(std::type_info const& type) const;

    template <typename TInterface>
    void RegisterInterface(std::shared_ptr<TInterface> const& service)
    {
        RegisterInternal(typeid(TInterface), std::weak_ptr<void>(std::shared_ptr<void>(service)));
    }

    // An empty pointer when the registered service has died.
    template <typename TInterface>
    std::shared_ptr<TInterface> ResolveInterface() const
    {
        return std::static_pointer_cast<TInterface>(ResolveInternal(typeid(TInterface)).lock());
    }

    // True when every bit of the mask is set (an empty mask gives true).
    bool IsSupportedControlCaps(std::uint32_t mask) const;
    void SetControlCaps(std::uint32_t mask);
    void UnsetControlCaps(std::uint32_t mask);
    std::uint32_t GetControlCaps() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
