// The persisted forms of objects: the archive-specific steps shared by the
// value classes, their Serialize members and the default save and load
// functions. Private to the library; every registering source includes it.
#pragma once

// The JSON archive must come first: it fixes the parser's check hook.
#include <qor/serialize/JsonArchive.h>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>
#include <cereal/types/string.hpp>

#include <qor/object/Objects.h>
#include <qor/serialize/Is.h>
#include <qor/templating/serialize/archive/output/Data.h>
#include <qor/type/Demangle.h>
#include <qor/type/registry/Register.h>

#include "Range.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace qor::object::detail {

using Data = qor::templating::serialize::archive::output::Data;

// Each trait matches both the output and the input archive of one format, so a single Serialize
// body can branch on the format whether it is saving or loading.
template <typename A>
inline constexpr bool IsJson = std::is_same_v<A, cereal::JSONOutputArchive> || std::is_same_v<A, cereal::JSONInputArchive>;
template <typename A>
inline constexpr bool IsXml = std::is_same_v<A, cereal::XMLOutputArchive> || std::is_same_v<A, cereal::XMLInputArchive>;
template <typename A>
inline constexpr bool IsBinary =
    std::is_same_v<A, cereal::PortableBinaryOutputArchive> || std::is_same_v<A, cereal::PortableBinaryInputArchive>;
// The template data archive is an output-only class with capitalised node methods (SetNextName,
// StartNode, FinishNode), which OpenNamed, OpenItem and Close branch on.
template <typename A>
inline constexpr bool IsData = std::is_same_v<A, Data>;
// XML and JSON share the named-node layout; binary has no names or nodes, and Data only ever
// saves.
template <typename A>
inline constexpr bool IsText = IsJson<A> || IsXml<A>;

// The slot of an archive in the save and load function tuples.
template <typename A>
constexpr std::size_t Slot()
{
    // Template data and any other archive type fall to the last index. For example,
    // Slot<cereal::JSONInputArchive>() and Slot<cereal::JSONOutputArchive>() are both 1, so the
    // save and load function tuples line up by format.
    if constexpr (IsXml<A>)
        return 0;
    else if constexpr (IsJson<A>)
        return 1;
    else if constexpr (IsBinary<A>)
        return 2;
    else
        return 3;
}

// A binary count is only a claim of the input: containers grow with what is
// actually read instead of trusting it for one allocation.
inline constexpr cereal::size_type MaxReserve = 1024;

// Counts the nesting of saves and loads on this thread, so that a hostile or
// cyclic graph fails instead of exhausting the stack.
class DepthGuard {
public:
    // Construction counts one level deeper and destruction one level back. Because the destructor
    // also runs during stack unwinding, the count recovers when a nested load throws.
    DepthGuard();
    ~DepthGuard();
    // Copying is deleted, which also suppresses moves, so each guard object accounts for one
    // level.
    DepthGuard(DepthGuard const&) = delete;
    DepthGuard& operator=(DepthGuard const&) = delete;
};

// Debian's cereal names the missing field; the object model's text does not.
[[noreturn]] void RethrowTranslated(cereal::Exception const& error);

// An unnamed read of an XML element must not run past the last child.
inline void RequireChild(cereal::XMLInputArchive& archive)
{
    // getNodeName returns null once the current parent has no further child. A stored count larger
    // than the number of children present therefore throws here rather than reading past the end.
    if (archive.getNodeName() == nullptr)
        throw cereal::Exception("XML Parsing failed - no element left to read");
}

template <typename A>
void OpenNamed(A& archive, char const* name)
{
    // The binary archive has no node methods, so every caller keeps binary archives away from this
    // function.
    if constexpr (IsData<A>) {
        archive.SetNextName(name);
        archive.StartNode();
    } else {
        archive.setNextName(name);
        archive.startNode();
    }
}

template <typename A>
void OpenItem(A& archive)
{
    if constexpr (IsData<A>) {
        archive.StartNode();
    } else {
        // Only XML input gets the child check before it descends into the next unnamed element.
        if constexpr (std::is_same_v<A, cereal::XMLInputArchive>)
            RequireChild(archive);
        archive.startNode();
    }
}

template <typename A>
void Close(A& archive)
{
    if constexpr (IsData<A>)
        archive.FinishNode();
    else
        archive.finishNode();
}

// A sequence: a named array (JSON, XML, template data) or a 64-bit count
// followed by the items (binary).
template <typename A, typename Range, typename SaveItem>
void SaveItems(A& archive, char const* name, Range const& items, SaveItem&& save)
{
    // The size tag makes the text archives open an array and makes binary write a count. It is
    // built from items.size(), so the count always equals the number of items written.
    auto const count = cereal::make_size_tag(static_cast<cereal::size_type>(items.size()));
    if constexpr (IsBinary<A>) {
        // Binary writes the count and then the items with no framing, so the load must read the
        // same number of items in the same order.
        archive(count);
        for (auto const& item : items)
            save(item);
    } else {
        // Each item sits in its own unnamed node inside the named array; three items, for example,
        // give one array node with three child nodes.
        OpenNamed(archive, name);
        archive(count);
        for (auto const& item : items) {
            OpenItem(archive);
            save(item);
            Close(archive);
        }
        Close(archive);
    }
}

// Reads a sequence into `items`, which is replaced: every slot starts empty
// and is read in order.
template <typename A, typename Item, typename LoadItem>
void LoadItems(A& archive, char const* name, std::vector<Item>& items, LoadItem&& load)
{
    // Data never loads, so only the text archives open the named array here; binary has no node to
    // open.
    if constexpr (IsText<A>)
        OpenNamed(archive, name);
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    // The vector is cleared before any item is read, so a load that throws leaves only the items
    // read so far, never a mix with the old contents.
    items.clear();
    // A binary count is capped at MaxReserve: a claimed count of one billion reserves only 1024
    // slots, and the vector grows as items actually arrive. A text count is the number of parsed
    // elements and is reserved whole.
    items.reserve(IsBinary<A> ? std::min(count, MaxReserve) : count);
    for (cereal::size_type i = 0; i < count; ++i) {
        // The slot is default-constructed and appended before load runs, so load fills it in
        // place.
        Item& item = items.emplace_back();
        if constexpr (IsText<A>) {
            OpenItem(archive);
            load(item);
            Close(archive);
        } else {
            load(item);
        }
    }
    if constexpr (IsText<A>)
        Close(archive);
}

// Binary text: a 64-bit length and the bytes, read in bounded chunks.
inline void LoadText(cereal::PortableBinaryInputArchive& archive, std::string& text)
{
    cereal::size_type size = 0;
    archive(cereal::make_size_tag(size));
    text.clear();
    // Each pass grows the string by at most 64 KiB and reads that many bytes. A bogus length
    // therefore fails when the input runs out, with the allocation staying close to the bytes
    // actually present.
    constexpr cereal::size_type chunk = 64 * 1024;
    while (text.size() < size) {
        auto const offset = text.size();
        // For a 150000-byte text, the passes read 65536, 65536 and then 18928 bytes.
        auto const length = std::min<cereal::size_type>(chunk, size - offset);
        text.resize(offset + length);
        archive(cereal::binary_data(text.data() + offset, static_cast<std::size_t>(length)));
    }
}

template <typename A, typename Member>
void SaveMember(A& archive, char const* name, Member const& member)
{
    // In binary a member is written inline with no node; text and Data wrap it in a node named
    // after the field.
    if constexpr (IsBinary<A>) {
        member.Serialize(archive);
    } else {
        OpenNamed(archive, name);
        member.Serialize(archive);
        Close(archive);
    }
}

template <typename A, typename Member>
void LoadMember(A& archive, char const* name, Member& member)
{
    // This mirrors SaveMember, so the load opens the same named node that the save wrote.
    if constexpr (IsBinary<A>) {
        member.Serialize(archive);
    } else {
        OpenNamed(archive, name);
        member.Serialize(archive);
        Close(archive);
    }
}

// Writes a JSON number with 17 significant digits, as XML does, where the
// archive's own writer gives the shortest text; NaN and infinities keep the
// archive's form.
void SaveJsonDouble(cereal::JSONOutputArchive& archive, char const* name, double value);

// One scalar field "value" after the header.
template <typename T, typename A>
void SaveValue(A& archive, T const& value)
{
    // bool is excluded. Types narrower than int are widened first: an int8_t of -5 is written as
    // the int -5, and an unsigned char of 200 as the unsigned 200.
    if constexpr (IsJson<A> && std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < sizeof(int)) {
        // Small integers are written as numbers, never as characters.
        using Wide = std::conditional_t<std::is_signed_v<T>, int, unsigned>;
        archive(cereal::make_nvp("value", static_cast<Wide>(value)));
    } else if constexpr (IsJson<A> && std::is_floating_point_v<T>) {
        // A float is widened to double, so float and double both go through the 17-digit writer.
        SaveJsonDouble(archive, "value", static_cast<double>(value));
    } else if constexpr (IsBinary<A>) {
        // Binary writes the raw value with no name, in the portable archive's byte order.
        archive(value);
    } else {
        archive(cereal::make_nvp("value", value));
    }
}

template <typename T, typename A>
void LoadValue(A& archive, T& value)
{
    if constexpr (IsBinary<A>) {
        if constexpr (std::is_same_v<T, std::string>) {
            // Strings go through the chunked reader, so a claimed length cannot force one large
            // allocation.
            LoadText(archive, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            // A bool is read as one byte, and any nonzero byte loads as true; a stored 0x02, for
            // example, gives true.
            std::uint8_t byte = 0;
            archive(byte);
            value = byte != 0;
        } else {
            archive(value);
        }
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, double> ||
                         (IsXml<A> && std::is_same_v<T, float>)) {
        // These types are read directly at their own type. A JSON float is the exception and takes
        // the double path below.
        archive(cereal::make_nvp("value", value));
    } else if constexpr (std::is_same_v<T, float>) {
        // SaveValue writes a JSON float as a double, so it is read back as a double and then cast
        // to float.
        double wide = 0;
        archive(cereal::make_nvp("value", wide));
        value = static_cast<float>(wide);
    } else if constexpr (IsJson<A>) {
        // Read at the archive's 32- or 64-bit width, then refuse what does not fit.
        if constexpr (std::is_signed_v<T>) {
            // Types up to int width are read as int and wider ones as int64_t. For example, an
            // int16_t stored as 70000 is read as an int, and Narrow then throws out_of_range.
            std::conditional_t<(sizeof(T) > sizeof(int)), std::int64_t, int> wide = 0;
            archive(cereal::make_nvp("value", wide));
            value = Narrow<T>(wide);
        } else {
            // Unsigned types read the same way: up to unsigned width as unsigned, wider as
            // uint64_t, then narrowed.
            std::conditional_t<(sizeof(T) > sizeof(unsigned)), std::uint64_t, unsigned> wide = 0;
            archive(cereal::make_nvp("value", wide));
            value = Narrow<T>(wide);
        }
    } else {
        // XML keeps the integer as text. Narrower types pass through Narrow, so "300" loaded into
        // a uint8_t is parsed as 300 by stoul and then refused; non-numeric text makes the
        // std::sto functions throw invalid_argument.
        std::string text;
        archive(cereal::make_nvp("value", text));
        if constexpr (std::is_signed_v<T> && sizeof(T) > sizeof(int))
            value = std::stol(text);
        else if constexpr (std::is_signed_v<T>)
            value = Narrow<T>(std::stoi(text));
        else if constexpr (sizeof(T) > sizeof(unsigned))
            value = std::stoull(text);
        else
            value = Narrow<T>(std::stoul(text));
    }
}

template <typename A>
void SaveTypeId(A& archive, char const* name, qor::hash::MurmurThree32 id)
{
    // The type hash is stored as a bare 32-bit number, and it is named only in the text archives.
    if constexpr (IsBinary<A>)
        archive(static_cast<std::uint32_t>(id.GetValue()));
    else
        archive(cereal::make_nvp(name, static_cast<std::uint32_t>(id.GetValue())));
}

template <typename A>
qor::hash::MurmurThree32 LoadTypeId(A& archive, char const* name)
{
    std::uint32_t id = 0;
    if constexpr (IsBinary<A>)
        archive(id);
    else
        archive(cereal::make_nvp(name, id));
    return qor::hash::MurmurThree32(id);
}

// Partial ordering picks this overload over the generic one for every Primitive. The qualified
// Object::Serialize writes only the type header, and SaveValue then adds the scalar as "value".
template <typename U, typename A>
void SaveFields(Primitive<U, Object> const& object, A& archive)
{
    object.Object::Serialize(archive);
    SaveValue(archive, object.value);
}

// The load side follows the same order as the save: the type header first, then the scalar.
template <typename U, typename A>
void LoadFields(Primitive<U, Object>& object, A& archive)
{
    object.Object::Serialize(archive);
    LoadValue(archive, object.value);
}

// Every other class is written through its own Serialize member.
template <typename T, typename A>
void SaveFields(T const& object, A& archive)
{
    object.Serialize(archive);
}

template <typename T, typename A>
void LoadFields(T& object, A& archive)
{
    object.Serialize(archive);
}

} // namespace qor::object::detail

namespace qor::object {

// Binary writes the 32-bit type hash. Text writes the registered name, so only the text forms need
// the class to be registered.
template <typename Archive>
void Object::Serialize(Archive& archive) const
{
    if constexpr (detail::IsBinary<Archive>) {
        archive(static_cast<std::uint32_t>(type_.GetValue()));
    } else {
        char const* const name = TypeName(type_);
        // An unregistered type cannot be written as text, and the error message names the C++
        // class taken from typeid.
        if (name == nullptr) {
            char const* mangled = typeid(*this).name();
            if (*mangled == '*')
                ++mangled;
            throw std::logic_error("The class has not been registered: " + qor::type::Demangle(mangled));
        }
        std::string const text(name);
        archive(cereal::make_nvp("typename", text));
        // Template data also receives an Is entry keyed "typename" carrying the raw name.
        if constexpr (detail::IsData<Archive>)
            archive(cereal::Is("typename", name));
    }
}

// The load side reads the header into type_. When the Deserializing option is set, the type was
// already consumed, and reading it again would put the stream out of step.
template <typename Archive>
void Object::Serialize(Archive& archive)
{
    // Load() has read the type already.
    if (options_.Test(Option::Deserializing))
        return;
    if constexpr (detail::IsBinary<Archive>) {
        std::uint32_t id = 0;
        archive(id);
        type_ = qor::hash::MurmurThree32(id);
    } else {
        std::string name;
        archive(cereal::make_nvp("typename", name));
        // Text stores only the name, so the type is rebuilt by hashing that name with MakeData.
        type_ = qor::hash::MurmurThree32::MakeData(boost::string_view(name));
    }
}

// The requirement is written as its type id followed by each child requirement, recursively, in a
// sequence named child_types.
template <typename Archive>
void Required::Serialize(Archive& archive) const
{
    detail::SaveTypeId(archive, "type", type_);
    detail::SaveItems(archive, "child_types", childTypes_, [&](Required const& child) { child.Serialize(archive); });
}

template <typename Archive>
void Required::Serialize(Archive& archive)
{
    // When the archive is saving, this forwards to the const overload, so one member serves both
    // directions.
    if constexpr (Archive::is_saving::value) {
        static_cast<Required const&>(*this).Serialize(archive);
    } else {
        // The guard lives for the whole recursive call, so deeply nested child_types fail at the
        // depth limit instead of overflowing the stack.
        detail::DepthGuard const guard;
        type_ = detail::LoadTypeId(archive, "type");
        detail::LoadItems(archive, "child_types", childTypes_, [&](Required& child) { child.Serialize(archive); });
    }
}

template <typename Base>
template <typename Archive>
void Array<Base>::Serialize(Archive& archive) const
{
    // The array is written as its header, then its element requirement, then each element saved
    // polymorphically through qor::object::Save as a const pointer.
    Object::Serialize(archive);
    detail::SaveMember(archive, "required", required_);
    detail::SaveItems(archive, "objects", objects_, [&](std::shared_ptr<Object> const& object) {
        qor::object::Save(archive, std::shared_ptr<Object const>(object));
    });
}

template <typename Base>
template <typename Archive>
void Array<Base>::Serialize(Archive& archive)
{
    // The requirement and the elements are loaded into locals and moved in only after both reads
    // succeed. A failed load therefore leaves the previous required_ and objects_ as they were.
    Object::Serialize(archive);
    Required required;
    detail::LoadMember(archive, "required", required);
    Objects objects;
    detail::LoadItems(archive, "objects", objects,
                      [&](std::shared_ptr<Object>& object) { qor::object::Load(archive, object); });
    required_ = std::move(required);
    objects_ = std::move(objects);
}

template <typename Base>
template <typename Archive>
void Dictionary<Base>::Serialize(Archive& archive) const
{
    Object::Serialize(archive);
    // Properties come before required here, which is the reverse of Array, so the load reads them
    // in that same order.
    detail::SaveItems(archive, "properties", objects_, [&](auto const& entry) {
        if constexpr (detail::IsBinary<Archive>) {
            // The key is written as a cereal string, a size tag followed by its bytes, which is
            // the layout LoadText reads back.
            archive(entry.first);
            qor::object::Save(archive, std::shared_ptr<Object const>(entry.second));
        } else {
            archive(cereal::make_nvp("key", entry.first));
            detail::OpenNamed(archive, "value");
            qor::object::Save(archive, std::shared_ptr<Object const>(entry.second));
            detail::Close(archive);
        }
    });
    detail::SaveMember(archive, "required", required_);
}

template <typename Base>
template <typename Archive>
void Dictionary<Base>::Serialize(Archive& archive)
{
    Object::Serialize(archive);
    if constexpr (detail::IsText<Archive>)
        detail::OpenNamed(archive, "properties");
    // The count is read by hand rather than through LoadItems, because each entry pairs a key with
    // an object and goes into a keyed container.
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    Objects objects;
    objects.reserve(detail::IsBinary<Archive> ? std::min(count, detail::MaxReserve) : count);
    for (cereal::size_type i = 0; i < count; ++i) {
        std::string key;
        std::shared_ptr<Object> object;
        if constexpr (detail::IsBinary<Archive>) {
            detail::LoadText(archive, key);
            qor::object::Load(archive, object);
        } else {
            detail::OpenItem(archive);
            archive(cereal::make_nvp("key", key));
            detail::OpenNamed(archive, "value");
            qor::object::Load(archive, object);
            detail::Close(archive);
            // The first Close ends the value node and the second ends the entry node that OpenItem
            // opened.
            detail::Close(archive);
        }
        // The first occurrence of a key wins.
        objects.try_emplace(std::move(key), std::move(object));
    }
    if constexpr (detail::IsText<Archive>)
        detail::Close(archive);
    // The requirement is read after the properties, matching the order of the save.
    Required required;
    detail::LoadMember(archive, "required", required);
    // The members are replaced only after every entry and the requirement have been read.
    objects_ = std::move(objects);
    required_ = std::move(required);
}

template <typename Base>
template <typename Archive>
void Enum<Base>::Serialize(Archive& archive) const
{
    Object::Serialize(archive);
    // An enum stores the type id of its enumeration and then the value.
    detail::SaveTypeId(archive, "type", enumType_);
    if constexpr (detail::IsBinary<Archive>)
        archive(value_);
    else
        archive(cereal::make_nvp("value", value_));
}

template <typename Base>
template <typename Archive>
void Enum<Base>::Serialize(Archive& archive)
{
    Object::Serialize(archive);
    enumType_ = detail::LoadTypeId(archive, "type");
    if constexpr (detail::IsBinary<Archive>)
        archive(value_);
    else
        archive(cereal::make_nvp("value", value_));
}

template <typename Base, typename Data>
template <typename Archive>
void Pointer<Base, Data>::Serialize(Archive& archive) const
{
    // Only the header and the pointee's type are written; the address and the data it points to
    // are not.
    Object::Serialize(archive);
    detail::SaveTypeId(archive, "type", pointeeType_);
}

template <typename Base, typename Data>
template <typename Archive>
void Pointer<Base, Data>::Serialize(Archive& archive)
{
    Object::Serialize(archive);
    // A load cannot restore the data behind the pointer, so the pointer is cleared and only the
    // pointee type comes back.
    pointer_.reset();
    pointeeType_ = detail::LoadTypeId(archive, "type");
}

template <typename T, typename Archive>
SaveFunction<Archive> MakeSaveFunction()
{
    // Routing through SaveFields lets Primitive types take the overload that writes "value".
    return [](Object const& object, Archive& archive) { detail::SaveFields(object.As<T>(), archive); };
}

template <typename T, typename Archive>
LoadFunction<Archive> MakeLoadFunction()
{
    // Cereal exceptions are rethrown through RethrowTranslated; any other exception propagates
    // unchanged.
    return [](Object& object, Archive& archive) {
        try {
            // Only T's construct function makes the objects handed in here.
            detail::LoadFields(static_cast<T&>(object), archive);
        } catch (cereal::Exception const& error) {
            detail::RethrowTranslated(error);
        }
    };
}

// Registers T in the process-wide registry for the life of the library.
template <typename T>
using Registration = qor::type::registry::detail::Scoped<T, registry::Registry>;

} // namespace qor::object
