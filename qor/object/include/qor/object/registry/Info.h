// Info: the registration record of one object type, and the process-wide
// registry that holds them.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/object/Export.h>
#include <qor/object/Function.h>
#include <qor/type/Registry.h>

#include <functional>
#include <memory>

namespace qor::object {

class Object;

namespace registry {

class QOR_OBJECT_API Info {
public:
    using ConstructFunction = std::function<std::shared_ptr<Object>()>;
    using SaveFunctions = qor::object::SaveFunctions;
    using LoadFunctions = qor::object::LoadFunctions;

    // `name` is not copied: it must stay valid while the type is registered.
    Info(qor::hash::MurmurThree32 id, char const* name, ConstructFunction construct, SaveFunctions saves,
         LoadFunctions loads);
    // The source keeps its id and name but holds empty functions.
    Info(Info&& other) noexcept;
    Info(Info const&) = delete;
    Info& operator=(Info const&) = delete;
    ~Info();

    qor::hash::MurmurThree32 const& GetTypeNameId() const noexcept { return id_; }
    char const* GetTypeName() const noexcept { return name_; }
    ConstructFunction const& GetConstructFunction() const noexcept { return construct_; }
    SaveFunctions const& GetSaveFunctions() const noexcept { return saves_; }
    LoadFunctions const& GetLoadFunctions() const noexcept { return loads_; }

private:
    qor::hash::MurmurThree32 id_;
    char const* name_;
    ConstructFunction construct_;
    SaveFunctions saves_;
    LoadFunctions loads_;
};

using Registry = qor::type::Registry<Info>;

// The process-wide registry, created on the first call.
QOR_OBJECT_API Registry& Get();

} // namespace registry
} // namespace qor::object
