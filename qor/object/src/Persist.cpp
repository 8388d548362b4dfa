/*
 * Implements polymorphic Save and Load of shared objects over cereal XML, JSON and portable binary
 * archives, plus a detail::Data archive for saving. Save picks the archive's function from the
 * type's registered save functions and calls it; Load reads a type id (binary) or type name
 * (text), constructs through the registry and fills the object with the registered load function.
 * A null object is written as id 0 in binary and as an empty typename in text. A thread-local
 * depth counter bounds recursion on both paths, and helpers write JSON doubles with round-trip
 * precision and shorten cereal's missing-NVP errors.
 */
#include "Persist.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace qor::object {

namespace detail {

namespace {

// thread_local keeps concurrent saves and loads on different threads from sharing a count.
thread_local unsigned depth = 0;

} // namespace

DepthGuard::DepthGuard()
{
    // The limit is tested before the increment, so a throwing constructor leaves the count
    // unchanged and no destructor runs to undo it.
    if (depth >= MaxNestingDepth)
        throw std::runtime_error("The object graph is nested deeper than " + std::to_string(MaxNestingDepth) +
                                 " levels");
    ++depth;
}

DepthGuard::~DepthGuard() { --depth; }

namespace {

// cereal keeps its JSON writer private and offers no way to write a number's
// text. An explicit instantiation may name a private member, which hands the
// member pointer out through WriterOf.
struct WriterKey {};
template <auto Member>
struct GrantWriter {
    // The friend function is defined inside the template, so the instantiation below gives it a
    // body that returns the member pointer.
    friend constexpr auto WriterOf(WriterKey) { return Member; }
};
template struct GrantWriter<&cereal::JSONOutputArchive::itsWriter>;
// Declares the friend at namespace scope so the call below can find it.
constexpr auto WriterOf(WriterKey);

} // namespace

void SaveJsonDouble(cereal::JSONOutputArchive& archive, char const* name, double value)
{
    // Non-finite values go through cereal's own path unchanged.
    if (!std::isfinite(value)) {
        archive(cereal::make_nvp(name, value));
        return;
    }
    char text[32];
    std::string_view number = "-0.0"; // "-0" would read back as the integer 0
    if (value != 0 || !std::signbit(value)) {
        // 17 significant digits make the text read back as the same double, so 0.1 is written as
        // 0.10000000000000001; 32 bytes fit the longest such form.
        auto const end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr;
        number = std::string_view(text, static_cast<std::size_t>(end - text));
    }
    // The name is written through cereal so the member key and separator match its own output
    // before the raw number is appended.
    archive.setNextName(name);
    archive.writeName();
    (archive.*WriterOf(WriterKey{})).RawValue(number.data(), number.size(), rapidjson::kNumberType);
}

// Must be called inside a catch handler, because the bare throw below rethrows the active
// exception.
void RethrowTranslated(cereal::Exception const& error)
{
    std::string_view const text(error.what());
    for (std::string_view const prefix : {"JSON Parsing failed - provided NVP (", "XML Parsing failed - provided NVP ("}) {
        if (text.starts_with(prefix) && text.ends_with(") not found"))
            throw cereal::Exception(std::string(prefix.substr(0, prefix.size() - 1)) + "not found");
    }
    throw;
}

namespace {

// Copies one archive's function of `id` out of the registry, not the whole set.
template <std::size_t Slot, typename Functions>
auto CopyFunction(qor::hash::MurmurThree32 const& id, Functions const& (registry::Info::*get)() const noexcept)
{
    // Copying one function out means the caller runs it after this registry handle is gone, so
    // nested Save and Load calls look the registry up afresh.
    auto const map = registry::Get().GetMap();
    auto const found = map->find(id);
    using Function = std::tuple_element_t<Slot, Functions>;
    return found == map->end() ? Function() : std::get<Slot>((found->second.*get)());
}

} // namespace

} // namespace detail

template <typename Archive>
void Save(Archive& archive, std::shared_ptr<Object const> const& object)
{
    if (!object) {
        // The binary archive marks null with id 0, the text archives with an empty typename.
        if constexpr (detail::IsBinary<Archive>)
            archive(std::uint32_t(0));
        else
            archive(cereal::make_nvp("typename", std::string()));
        return;
    }
    // The guard is skipped for null, so null leaves do not count toward the depth.
    detail::DepthGuard const guard;
    auto const save =
        detail::CopyFunction<detail::Slot<Archive>()>(object->GetType(), &registry::Info::GetSaveFunctions);
    // A registered type without a function for this archive kind throws, as does an unregistered
    // one.
    if (!save)
        throw std::runtime_error(std::string("No serialization function available: ") +
                                 TypeNameOrUnregistered(object->GetType()));
    save(*object, archive);
}

template <typename Archive>
void Load(Archive& archive, std::shared_ptr<Object>& result)
{
    detail::DepthGuard const guard;
    qor::hash::MurmurThree32 id;
    if constexpr (detail::IsBinary<Archive>) {
        std::uint32_t raw = 0;
        archive(raw);
        // Id 0 is the binary mark for null.
        if (raw == 0) {
            result = nullptr;
            return;
        }
        id = qor::hash::MurmurThree32(raw);
    } else {
        if constexpr (detail::IsXml<Archive>)
            detail::RequireChild(archive);
        std::string name;
        archive(name);
        // Text archives store the type name, which is hashed to the same id Save's type used.
        id = qor::hash::MurmurThree32::MakeData(boost::string_view(name));
    }

    auto const construct = Object::GetConstructFunction(id);
    // An unregistered type leaves object null, so no load function is looked up.
    std::shared_ptr<Object> object = construct ? construct() : nullptr;
    LoadFunction<Archive> load;
    if (object)
        load = detail::CopyFunction<detail::Slot<Archive>()>(id, &registry::Info::GetLoadFunctions);
    if (!load) {
        // A binary stream cannot skip an object it cannot read.
        if constexpr (detail::IsBinary<Archive>) {
            std::ostringstream message;
            message << "Cannot load an object of the unregistered type id " << id;
            throw cereal::Exception(std::move(message).str());
        }
        result = nullptr;
        return;
    }
    // The flag lets load code see it runs during deserialization; if load throws, result is left
    // untouched and the half-filled object is discarded.
    object->GetOptions().Set(Option::Deserializing);
    load(*object, archive);
    object->GetOptions().Clear(Option::Deserializing);
    result = std::move(object);
}

// The Serialize members declared in the public headers, for every archive.
#define QOR_OBJECT_SERIALIZE(Class)                                                              \
    template void Class::Serialize(cereal::XMLOutputArchive&) const;                             \
    template void Class::Serialize(cereal::JSONOutputArchive&) const;                            \
    template void Class::Serialize(cereal::PortableBinaryOutputArchive&) const;                  \
    template void Class::Serialize(detail::Data&) const;                                         \
    template void Class::Serialize(cereal::XMLInputArchive&);                                    \
    template void Class::Serialize(cereal::JSONInputArchive&);                                   \
    template void Class::Serialize(cereal::PortableBinaryInputArchive&);

// Emits the Serialize templates declared in the public headers for each archive type, so code
// outside this library can link against them.
QOR_OBJECT_SERIALIZE(Object)
QOR_OBJECT_SERIALIZE(Required)
QOR_OBJECT_SERIALIZE(Array<Object>)
QOR_OBJECT_SERIALIZE(Dictionary<Object>)
QOR_OBJECT_SERIALIZE(Enum<Object>)
using PointerValue = Pointer<Object, void>;
using ConstPointerValue = Pointer<Object, void const>;
QOR_OBJECT_SERIALIZE(PointerValue)
QOR_OBJECT_SERIALIZE(ConstPointerValue)

#undef QOR_OBJECT_SERIALIZE

template QOR_OBJECT_API void Save(cereal::XMLOutputArchive&, std::shared_ptr<Object const> const&);
// Explicit instantiations export Save and Load for each supported archive, Load for the three
// input archives only.
template QOR_OBJECT_API void Save(cereal::JSONOutputArchive&, std::shared_ptr<Object const> const&);
template QOR_OBJECT_API void Save(cereal::PortableBinaryOutputArchive&, std::shared_ptr<Object const> const&);
template QOR_OBJECT_API void Save(detail::Data&, std::shared_ptr<Object const> const&);
template QOR_OBJECT_API void Load(cereal::XMLInputArchive&, std::shared_ptr<Object>&);
template QOR_OBJECT_API void Load(cereal::JSONInputArchive&, std::shared_ptr<Object>&);
template QOR_OBJECT_API void Load(cereal::PortableBinaryInputArchive&, std::shared_ptr<Object>&);

} // namespace qor::object
