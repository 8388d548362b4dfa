// Registration of a type in a Registry when the library that defines it is
// loaded, and its removal when that library is unloaded.
//
// A registering source file holds one Scoped object per type, initialised
// during static initialisation:
//
//   static qor::type::registry::detail::Scoped<MyType, MyRegistry> const registration(GetRegistry());
//
// `T` names itself through qor::type::Name<T>::Value, and the record type
// `Info` is built from (id, name, construct function, save functions, load
// functions) as the registry's users define them.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/type/Name.h>
#include <qor/type/function/MakeOverloads.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace qor::type::registry {

// A construct function: makes a default T in one allocation.
template <typename T, typename = void>
struct Construct {
    template <typename Base = typename T::RootType>
    std::shared_ptr<Base> operator()() const
    {
        return std::make_shared<T>();
    }
};

// Builds T's record and stores it; true when it was stored, false when the
// id was registered already (the earlier record stays).
template <typename T, typename Registry, typename Info>
bool Register(Registry& registry)
{
    typename Info::SaveFunctions saves;
    typename Info::LoadFunctions loads;
    char const* const name = qor::type::Name<T>::Value;
    return registry.Register(Info(qor::hash::MurmurThree32::MakeData(name), name,
                                  typename Info::ConstructFunction(Construct<T>()),
                                  function::MakeOverloads<T>(saves), function::MakeOverloads<T>(loads)));
}

namespace detail {

// Registers T on construction and removes it on destruction. A registration
// that found its id taken removes nothing, so the earlier record survives
// the unloading of the duplicate.
template <typename T, typename Registry>
class Scoped {
public:
    explicit Scoped(Registry& registry)
        : registry_(&registry), owner_(Register<T, Registry, typename Registry::InfoType>(registry))
    {
    }
    Scoped(Scoped const&) = delete;
    Scoped& operator=(Scoped const&) = delete;

    ~Scoped()
    {
        if (owner_)
            registry_->Deregister(qor::hash::MurmurThree32::MakeData(qor::type::Name<T>::Value));
    }

    bool Owns() const noexcept { return owner_; }

private:
    Registry* registry_;
    bool owner_;
};

} // namespace detail
} // namespace qor::type::registry
