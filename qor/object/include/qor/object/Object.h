// Object: the root of every value of the object model.
//
// A value is told apart from others only by its 32-bit type id, the hash of
// the name under which its class is registered. Objects live in
// std::shared_ptr and carry no lock: one object must not be changed while
// another thread uses it. The static look-ups go through the process-wide
// registry under its mutex.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/object/BadCast.h>
#include <qor/object/Export.h>
#include <qor/object/Function.h>
#include <qor/object/Option.h>
#include <qor/object/container/Iterator.h>
#include <qor/type/Name.h>

#include <functional>
#include <iosfwd>
#include <memory>

namespace qor::object {

class Required;

class QOR_OBJECT_API Object : public std::enable_shared_from_this<Object> {
public:
    using RootType = Object;
    using ConstructFunction = std::function<std::shared_ptr<Object>()>;

    explicit Object(qor::hash::MurmurThree32 type) noexcept;
    // A copy takes the type id and options, never the owner.
    Object(Object const& other) noexcept;
    Object(Object&& other) noexcept;
    Object& operator=(Object const&) = delete;
    virtual ~Object();

    // Empty iteration unless the object is a container.
    virtual container::ConstIterator Begin() const;
    virtual container::Iterator Begin();
    virtual container::ConstIterator End() const;
    virtual container::Iterator End();
    // The element constraint; the shared empty one unless a container.
    virtual Required const& GetRequired() const;
    // Gives this object the value of `other`; BadCast for another class.
    virtual void Set(Object const& other) = 0;
    virtual bool EqualTo(Object const& other) const = 0;

    qor::hash::MurmurThree32 const& GetType() const noexcept { return type_; }
    Options& GetOptions() noexcept { return options_; }
    Options const& GetOptions() const noexcept { return options_; }

    template <typename T>
    bool Is() const noexcept
    {
        return type_ == qor::hash::MurmurThree32::MakeData(qor::type::Name<T>::Value);
    }

    // The object as T when its type id is T's; otherwise BadCast.
    template <typename T>
    T const& As() const
    {
        if (!Is<T>())
            ThrowBadCast(qor::type::Name<T>::Value);
        return static_cast<T const&>(*this);
    }

    template <typename T>
    T& As()
    {
        if (!Is<T>())
            ThrowBadCast(qor::type::Name<T>::Value);
        return static_cast<T&>(*this);
    }

    // Registry look-ups by type id. An unregistered id gives null or empty
    // results, never an exception.
    static char const* TypeName(qor::hash::MurmurThree32 const& id);
    static std::shared_ptr<Object> Make(qor::hash::MurmurThree32 const& id);
    static std::shared_ptr<Object> Copy(Object const& object);
    static std::shared_ptr<Object> Copy(std::shared_ptr<Object const> object);
    static ConstructFunction GetConstructFunction(qor::hash::MurmurThree32 const& id);
    static SaveFunctions GetSaveFunctions(qor::hash::MurmurThree32 const& id);
    static LoadFunctions GetLoadFunctions(qor::hash::MurmurThree32 const& id);

    // The common header of every persisted form.
    template <typename Archive>
    void Serialize(Archive& archive) const;
    template <typename Archive>
    void Serialize(Archive& archive);

private:
    [[noreturn]] void ThrowBadCast(char const* target) const;

    qor::hash::MurmurThree32 type_;
    Options options_;
};

// {"type":"<registered name>","id":<type id>}
QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, Object const& object);

// The registered name of `id`, or "[not-registered]".
QOR_OBJECT_API char const* TypeNameOrUnregistered(qor::hash::MurmurThree32 const& id);

inline container::Iterator begin(Object& object) { return object.Begin(); }
inline container::ConstIterator begin(Object const& object) { return object.Begin(); }
inline container::ConstIterator cbegin(Object const& object) { return object.Begin(); }
inline container::Iterator end(Object& object) { return object.End(); }
inline container::ConstIterator end(Object const& object) { return object.End(); }
inline container::ConstIterator cend(Object const& object) { return object.End(); }

} // namespace qor::object
