// The per-archive save and load functions of a registered type, and the
// archives they serve.
#pragma once

#include <qor/object/Export.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <tuple>
#include <type_traits>

namespace cereal {
class XMLOutputArchive;
class JSONOutputArchive;
class PortableBinaryOutputArchive;
class XMLInputArchive;
class JSONInputArchive;
class PortableBinaryInputArchive;
} // namespace cereal

namespace qor::templating::serialize::archive::output {
class Data;
}

namespace qor::object {

class Object;

template <typename Archive>
using SaveFunction = std::function<void(Object const&, Archive&)>;

template <typename Archive>
using LoadFunction = std::function<void(Object&, Archive&)>;

using SaveFunctions =
    std::tuple<SaveFunction<cereal::XMLOutputArchive>, SaveFunction<cereal::JSONOutputArchive>,
               SaveFunction<cereal::PortableBinaryOutputArchive>,
               SaveFunction<qor::templating::serialize::archive::output::Data>>;

using LoadFunctions = std::tuple<LoadFunction<cereal::XMLInputArchive>, LoadFunction<cereal::JSONInputArchive>,
                                 LoadFunction<cereal::PortableBinaryInputArchive>>;

// The default functions of class T: the save function views the object
// through As<T>() and writes its header and fields; the load function fills
// an object that T's construct function made.
template <typename T, typename Archive>
SaveFunction<Archive> MakeSaveFunction();

template <typename T, typename Archive>
LoadFunction<Archive> MakeLoadFunction();

// The makers that qor::type::function::MakeOverloads finds for T.
template <typename T, typename Archive>
SaveFunction<Archive> MakeDefaultFunction(std::type_identity<T>, std::type_identity<SaveFunction<Archive>>)
{
    return MakeSaveFunction<T, Archive>();
}

template <typename T, typename Archive>
LoadFunction<Archive> MakeDefaultFunction(std::type_identity<T>, std::type_identity<LoadFunction<Archive>>)
{
    return MakeLoadFunction<T, Archive>();
}

// {"xml":true,"json":true,"binary":true}: which save functions are set.
QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, SaveFunctions const& functions);
// Writes nothing.
QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, LoadFunctions const& functions);

// Writes one object, or the null form for a null pointer, into the archive's
// current node. Instances exist for the XML, JSON, portable binary and
// template-data output archives.
template <typename Archive>
QOR_OBJECT_API void Save(Archive& archive, std::shared_ptr<Object const> const& object);

template <typename Archive>
void Save(Archive& archive, std::shared_ptr<Object> const& object)
{
    Save(archive, std::shared_ptr<Object const>(object));
}

// Reads one object into `object`: a new object, or null when the persisted
// type cannot be made or read. On an exception `object` keeps its value.
// Instances exist for the XML, JSON and portable binary input archives.
// The archives parse their text when they are built, before this runs: XML
// text from outside must first pass qor::serialize::CheckXmlNesting, since
// the XML parser recurses per element (the JSON archive of
// <qor/serialize/JsonArchive.h> parses iteratively).
template <typename Archive>
QOR_OBJECT_API void Load(Archive& archive, std::shared_ptr<Object>& object);

// Nesting deeper than this fails to save or load instead of exhausting the stack.
inline constexpr unsigned MaxNestingDepth = 256;

} // namespace qor::object
