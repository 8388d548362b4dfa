// Save and load helpers over string streams for the object tests.
#pragma once

#include <qor/serialize/JsonArchive.h>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>

#include <qor/object/Objects.h>

#include <memory>
#include <sstream>
#include <string>

namespace testing_object {

using qor::object::Object;

// The archive is built inside its own block so that it is destroyed before the stream is read. A
// cereal archive finishes its output when destroyed, so reading earlier could miss the closing
// text.
inline std::string SaveJson(std::shared_ptr<Object const> const& object)
{
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out, cereal::JSONOutputArchive::Options::NoIndent());
        qor::object::Save(archive, object);
    }
    // Calling str() on the moved stream hands over its buffer instead of copying the text.
    return std::move(out).str();
}

inline std::string SaveXml(std::shared_ptr<Object const> const& object)
{
    std::ostringstream out;
    {
        // The options give 17 digits of precision and no indentation. Seventeen significant digits
        // are enough for a double to be read back exactly.
        cereal::XMLOutputArchive archive(out, cereal::XMLOutputArchive::Options(17, false));
        qor::object::Save(archive, object);
    }
    return std::move(out).str();
}

inline std::string SaveBinary(std::shared_ptr<Object const> const& object)
{
    std::ostringstream out;
    {
        cereal::PortableBinaryOutputArchive archive(out);
        qor::object::Save(archive, object);
    }
    return std::move(out).str();
}

// The object starts empty and is filled by Load from whatever the archive reads out of the text.
template <typename Archive>
std::shared_ptr<Object> LoadFrom(std::string const& text)
{
    std::istringstream in(text);
    Archive archive(in);
    std::shared_ptr<Object> object;
    qor::object::Load(archive, object);
    return object;
}

inline std::shared_ptr<Object> LoadJson(std::string const& text) { return LoadFrom<cereal::JSONInputArchive>(text); }
inline std::shared_ptr<Object> LoadXml(std::string const& text) { return LoadFrom<cereal::XMLInputArchive>(text); }
inline std::shared_ptr<Object> LoadBinary(std::string const& bytes)
{
    return LoadFrom<cereal::PortableBinaryInputArchive>(bytes);
}

// The four little-endian bytes of a type id.
inline std::string IdBytes(char const* name)
{
    auto const value = qor::hash::MurmurThree32::MakeData(name).GetValue();
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

inline qor::hash::MurmurThree32 Id(char const* name) { return qor::hash::MurmurThree32::MakeData(name); }

// The cast checks nothing, so the class that the registry makes for the name must really be T.
template <typename T>
std::shared_ptr<T> MakeAs(char const* name)
{
    return std::static_pointer_cast<T>(Object::Make(Id(name)));
}

} // namespace testing_object
