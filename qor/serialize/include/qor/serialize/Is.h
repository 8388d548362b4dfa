// Type tags: name-value pairs named "is" that an archive writes as nested
// flags ending in true. A dotted name becomes one level per part, so
// Is("qor.object.Int32") saves as is -> qor -> object -> Int32 -> true and
// Is("typename", "qor.object.Int32") as is -> typename -> qor -> ... -> true.
//
// Tags hold pointers, not copies: the names given to Is must outlive the tag.
#pragma once

#include <qor/serialize/Export.h>

#include <cereal/cereal.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace cereal {

// A value saved under a dotted name, one nested node per part of the name.
template <class T>
class Recursive {
public:
    Recursive(char const* name, T& value) noexcept : name_(name), value_(std::addressof(value)) {}

    char const* GetName() const noexcept { return name_; }
    T& GetValue() const noexcept { return *value_; }

    // Output archives only: the value is never loaded through the tag.
    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive& archive) const
    {
        std::string_view const name(name_);
        auto const dot = name.find('.');
        if (dot == std::string_view::npos) {
            archive(make_nvp(name_, *value_));
            return;
        }
        // The part's name must live until the pair has been saved.
        std::string const part(name.substr(0, dot));
        archive(make_nvp(part.c_str(), Recursive(name_ + dot + 1, *value_)));
    }

private:
    char const* name_;
    T* value_;
};

// A value saved as the only entry of its own node. cereal cannot pair a name
// with a name-value pair, so the two-name tag nests through this.
template <class T>
class NamedTag {
public:
    NamedTag(char const* name, T value) : name_(name), value_(std::move(value)) {}

    char const* GetName() const noexcept { return name_; }
    T const& GetValue() const noexcept { return value_; }

    template <class Archive>
    void CEREAL_SAVE_FUNCTION_NAME(Archive& archive) const
    {
        archive(make_nvp(name_, value_));
    }

private:
    char const* name_;
    T value_;
};

using IsTag = NameValuePair<Recursive<bool const>>;
using IsValueTag = NameValuePair<NamedTag<Recursive<bool const>>>;

QOR_SERIALIZE_API IsTag Is(char const* name);
QOR_SERIALIZE_API IsTag Is(std::string const& name);
QOR_SERIALIZE_API IsValueTag Is(char const* name, char const* value);
QOR_SERIALIZE_API IsValueTag Is(std::string const& name, std::string const& value);

} // namespace cereal
