// Option: the option bits every object carries.
#pragma once

#include <qor/type/Flags.h>
#include <qor/type/Name.h>
#include <qor/type/Strings.h>

#include <map>
#include <string>

namespace qor::object {

enum class Option : unsigned short {
    // Set while a load fills the object, after the load read its type.
    Deserializing = 0,
};

using Options = qor::type::Flags<Option, unsigned short, 64>;

} // namespace qor::object

template <>
struct qor::type::Strings<qor::object::Option> {
    static std::map<qor::object::Option, std::string> const& GetMap()
    {
        static std::map<qor::object::Option, std::string> const map{
            {qor::object::Option::Deserializing, "deserializing"}};
        return map;
    }
};

template <>
struct qor::type::Name<qor::object::Option> {
    static constexpr char const* Value = "qor.object.Option";
};

template <>
struct qor::type::Name<qor::object::Options> {
    static constexpr char const* Value = "qor.object.Options";
};
