// Primitive: the scalar values of the object model, one registered class per
// held type: Bool, Int8 to Int64, UInt8 to UInt64, Float, Double, String.
//
// Assignment from another object takes a value of the same class, or parses
// the text of a String value (numbers and booleans only); there is no
// conversion between scalar classes.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/object/Export.h>
#include <qor/object/Object.h>
#include <qor/object/Parse.h>
#include <qor/type/Name.h>

#include <string>
#include <utility>

namespace qor::object {
// The Name specializations below need the template declared before they can name it, so it is
// declared here, ahead of its definition.
template <typename T, typename Base>
class Primitive;
} // namespace qor::object

// Variadic, so a type argument whose template arguments contain commas reaches the specialization
// whole instead of being split into several macro arguments.
#define QOR_OBJECT_NAME(Text, ...)                 \
    template <>                                     \
    struct qor::type::Name<__VA_ARGS__> {                  \
        static constexpr char const* Value = Text;  \
    };

// The constructor hashes these texts into the type id each instance carries, so changing a text
// changes the id of that class.
QOR_OBJECT_NAME("qor.object.Bool", qor::object::Primitive<bool, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.Int8", qor::object::Primitive<signed char, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.Int16", qor::object::Primitive<short, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.Int32", qor::object::Primitive<int, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.Int64", qor::object::Primitive<long, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.UInt8", qor::object::Primitive<unsigned char, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.UInt16", qor::object::Primitive<unsigned short, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.UInt32", qor::object::Primitive<unsigned int, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.UInt64", qor::object::Primitive<unsigned long, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.Float", qor::object::Primitive<float, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.Double", qor::object::Primitive<double, qor::object::Object>)
QOR_OBJECT_NAME("qor.object.String", qor::object::Primitive<std::string, qor::object::Object>)

#undef QOR_OBJECT_NAME

namespace qor::object {

// The default for Base sits here and not on the forward declaration above, since a template
// parameter may be given its default only once.
template <typename T, typename Base = Object>
class QOR_OBJECT_API Primitive : public Base {
public:
    using ValueType = T;

    // Delegates with a value-initialised T, so a new value starts as false, zero or the empty
    // string.
    Primitive() : Primitive(T()) {}
    // The type id handed to Base is MurmurThree32::MakeData of the class's Name text.
    explicit Primitive(T initial)
        : Base(qor::hash::MurmurThree32::MakeData(qor::type::Name<Primitive>::Value)), value(std::move(initial))
    {
    }
    ~Primitive() override;

    using Base::Set;
    virtual void Set(T newValue);
    void Set(Object const& other) override;
    bool EqualTo(Object const& other) const override;

    // Public, so writing it directly skips the virtual Set overloads and anything a derived class
    // does in them.
    T value;
};

using Bool = Primitive<bool, Object>;
using Int8 = Primitive<signed char, Object>;
using Int16 = Primitive<short, Object>;
using Int32 = Primitive<int, Object>;
using Int64 = Primitive<long, Object>;
using UInt8 = Primitive<unsigned char, Object>;
using UInt16 = Primitive<unsigned short, Object>;
using UInt32 = Primitive<unsigned int, Object>;
using UInt64 = Primitive<unsigned long, Object>;
using Float = Primitive<float, Object>;
using Double = Primitive<double, Object>;
using String = Primitive<std::string, Object>;

// Explicit instantiation declarations: translation units that include this header do not
// instantiate these classes' members themselves and rely on an explicit instantiation elsewhere,
// including for the destructor, Set and EqualTo, which are only declared here.
extern template class Primitive<bool, Object>;
extern template class Primitive<signed char, Object>;
extern template class Primitive<short, Object>;
extern template class Primitive<int, Object>;
extern template class Primitive<long, Object>;
extern template class Primitive<unsigned char, Object>;
extern template class Primitive<unsigned short, Object>;
extern template class Primitive<unsigned int, Object>;
extern template class Primitive<unsigned long, Object>;
extern template class Primitive<float, Object>;
extern template class Primitive<double, Object>;
extern template class Primitive<std::string, Object>;

} // namespace qor::object

