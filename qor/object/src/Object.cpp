/*
 * Defines the out-of-line parts of the object core: the registration record and registry accessor,
 * the base Object's empty container behaviour, lookup, construction and copying by type id, stream
 * output for debugging, the Adaptor that writes through to a container slot, and the null check of
 * dictionary properties. Every registry lookup fetches the map from registry::Get(), searches for
 * the type id and returns an empty result when it is missing, so callers test for null instead of
 * catching. Copy builds a new object through Make and fills it with the concrete type's Set.
 */
#include <qor/object/Object.h>

#include <qor/object/Adaptor.h>
#include <qor/object/Required.h>
#include <qor/object/dictionary/Property.h>
#include <qor/object/registry/Info.h>

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qor::object {

namespace {

// The constraint of every object that is not a container.
Required const emptyRequired;

constexpr char const* NotRegistered = "[not-registered]";

} // namespace

// Owns its message so what() can return a pointer that stays valid while the exception lives.
BadCast::BadCast(std::string message) : message_(std::move(message)) {}
BadCast::~BadCast() = default;
char const* BadCast::what() const noexcept { return message_.c_str(); }

namespace registry {

Info::Info(qor::hash::MurmurThree32 id, char const* name, ConstructFunction construct, SaveFunctions saves,
           LoadFunctions loads)
    : id_(id), name_(name), construct_(std::move(construct)), saves_(std::move(saves)), loads_(std::move(loads))
{
}

Info::Info(Info&& other) noexcept
    : id_(other.id_),
      name_(other.name_),
      construct_(std::exchange(other.construct_, {})),
      saves_(std::exchange(other.saves_, {})),
      loads_(std::exchange(other.loads_, {}))
{
}

Info::~Info() = default;

// A function-local static is built on the first call with thread-safe initialization, so
// registrations in other files' static initializers find it ready.
Registry& Get()
{
    static Registry registry;
    return registry;
}

} // namespace registry

Object::Object(qor::hash::MurmurThree32 type) noexcept : type_(type) {}
// The enable_shared_from_this base is constructed fresh, so a copy is not tied to the source's
// owner; only the type id and options carry over.
Object::Object(Object const& other) noexcept : std::enable_shared_from_this<Object>(), type_(other.type_), options_(other.options_) {}
Object::Object(Object&& other) noexcept : std::enable_shared_from_this<Object>(), type_(other.type_), options_(other.options_) {}
Object::~Object() = default;

// A plain object has no elements, so begin and end are both default iterators.
container::ConstIterator Object::Begin() const { return {}; }
container::Iterator Object::Begin() { return {}; }
container::ConstIterator Object::End() const { return {}; }
container::Iterator Object::End() { return {}; }
Required const& Object::GetRequired() const { return emptyRequired; }

void Object::ThrowBadCast(char const* target) const
{
    std::ostringstream message;
    message << "Failed to cast the runtime object from '" << TypeNameOrUnregistered(type_) << "' to a '" << target
            << "'";
    throw BadCast(std::move(message).str());
}

char const* Object::TypeName(qor::hash::MurmurThree32 const& id)
{
    // Returns null for an unregistered id; TypeNameOrUnregistered below substitutes a placeholder.
    auto const map = registry::Get().GetMap();
    auto const found = map->find(id);
    return found == map->end() ? nullptr : found->second.GetTypeName();
}

std::shared_ptr<Object> Object::Make(qor::hash::MurmurThree32 const& id)
{
    auto const map = registry::Get().GetMap();
    auto const found = map->find(id);
    if (found == map->end() || !found->second.GetConstructFunction())
        return nullptr;
    // Runs under the registry mutex; construct functions only allocate.
    auto const construct = found->second.GetConstructFunction();
    return construct();
}

std::shared_ptr<Object> Object::Copy(Object const& object)
{
    // Make builds an object of the same registered type, and the virtual Set copies the source's
    // contents into it; an unregistered type yields null.
    auto copy = Make(object.GetType());
    if (copy)
        copy->Set(object);
    return copy;
}

std::shared_ptr<Object> Object::Copy(std::shared_ptr<Object const> object)
{
    // A null pointer yields null without a lookup.
    return object ? Copy(*object) : nullptr;
}

Object::ConstructFunction Object::GetConstructFunction(qor::hash::MurmurThree32 const& id)
{
    auto const map = registry::Get().GetMap();
    auto const found = map->find(id);
    return found == map->end() ? ConstructFunction() : found->second.GetConstructFunction();
}

SaveFunctions Object::GetSaveFunctions(qor::hash::MurmurThree32 const& id)
{
    auto const map = registry::Get().GetMap();
    auto const found = map->find(id);
    return found == map->end() ? SaveFunctions() : found->second.GetSaveFunctions();
}

LoadFunctions Object::GetLoadFunctions(qor::hash::MurmurThree32 const& id)
{
    auto const map = registry::Get().GetMap();
    auto const found = map->find(id);
    return found == map->end() ? LoadFunctions() : found->second.GetLoadFunctions();
}

char const* TypeNameOrUnregistered(qor::hash::MurmurThree32 const& id)
{
    char const* const name = Object::TypeName(id);
    return name ? name : NotRegistered;
}

std::ostream& operator<<(std::ostream& out, Object const& object)
{
    // Writes a JSON-like record such as {"type":"<name>","id":<id>}, falling back to the
    // placeholder name for unregistered types.
    return out << "{\"type\":\"" << TypeNameOrUnregistered(object.GetType()) << "\",\"id\":" << object.GetType()
               << '}';
}

std::ostream& operator<<(std::ostream& out, SaveFunctions const& functions)
{
    // Tuple slots 0, 1 and 2 hold the XML, JSON and binary functions.
    return out << "{\"xml\":" << (std::get<0>(functions) ? "true" : "false")
               << ",\"json\":" << (std::get<1>(functions) ? "true" : "false")
               << ",\"binary\":" << (std::get<2>(functions) ? "true" : "false") << '}';
}

std::ostream& operator<<(std::ostream& out, LoadFunctions const&) { return out; }

namespace container {

namespace {

template <typename It>
std::ostream& Write(std::ostream& out, It const& iterator)
{
    // Prints whether the iterator has a generator and the address of its current element.
    return out << "{\"next_func\":" << (iterator.GetGenerator() ? "true" : "false")
               << ",\"current\":" << static_cast<void const*>(iterator.GetCurrent().get()) << '}';
}

} // namespace

std::ostream& operator<<(std::ostream& out, ConstIterator const& iterator) { return Write(out, iterator); }
std::ostream& operator<<(std::ostream& out, Iterator const& iterator) { return Write(out, iterator); }

} // namespace container

Adaptor::Adaptor(std::shared_ptr<Object>& slot) noexcept : slot_(&slot) {}
// The moved-from adaptor holds no slot, so its later use throws instead of writing through.
Adaptor::Adaptor(Adaptor&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
Adaptor::~Adaptor() = default;

// Taking the argument by value lets one swap-based assignment serve both copies and moves.
Adaptor& Adaptor::operator=(Adaptor other) noexcept
{
    swap(*this, other);
    return *this;
}

Adaptor& Adaptor::operator=(std::shared_ptr<Object> object)
{
    // Containers never hold null, so null is refused before the released check.
    if (!object)
        throw std::invalid_argument("Cannot assigned null object pointers into a container");
    if (!slot_)
        throw std::logic_error("The adaptor pointer has been released");
    *slot_ = std::move(object);
    return *this;
}

Object& Adaptor::Check() const
{
    // Throws both when the adaptor was moved from and when its slot is empty.
    if (!slot_ || !*slot_)
        throw std::logic_error("The adaptor pointer has been released");
    return **slot_;
}

void swap(Adaptor& a, Adaptor& b) noexcept { std::swap(a.slot_, b.slot_); }

std::ostream& operator<<(std::ostream& out, Adaptor const& adaptor)
{
    if (!adaptor.slot_ || !*adaptor.slot_)
        return out << "null";
    return out << **adaptor.slot_;
}

namespace dictionary {

// The members are initialized before the check, so the null test is on object_.
Property::Property(std::string key, std::shared_ptr<Object> object) : key_(std::move(key)), object_(std::move(object))
{
    if (!object_)
        throw std::invalid_argument("Cannot create a property with a null object pointer");
}

} // namespace dictionary
} // namespace qor::object
