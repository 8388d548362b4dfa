// Enum: one value of some enumeration as an object, with the type id of the
// enumeration's registered name so that it is checked when read back.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/object/Export.h>
#include <qor/object/Object.h>
#include <qor/type/BadCast.h>
#include <qor/type/Name.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace qor::object {

// Declared first so that the Name specialization below can name Enum<Object>.
template <typename Base>
class Enum;

} // namespace qor::object

template <>
struct qor::type::Name<qor::object::Enum<qor::object::Object>> {
    // The hash of this name is the type id that Is<Enum<Object>>() compares against.
    static constexpr char const* Value = "qor.object.Enum";
};

namespace qor::object {

template <typename Base = Object>
class QOR_OBJECT_API Enum : public Base {
public:
    Enum();
    // Takes the hash of the enumeration's registered name and a value already widened to 64 bits.
    Enum(qor::hash::MurmurThree32 enumType, std::uint64_t value);
    // E needs a qor::type::Name specialization, because its name is hashed to give the stored
    // enumeration type.
    template <typename E>
        requires std::is_enum_v<E>
    explicit Enum(E value)
        : Enum(qor::hash::MurmurThree32::MakeData(qor::type::Name<E>::Value), Widen(value))
    {
    }
    ~Enum() override;

    void Set(Object const& other) override;
    bool EqualTo(Object const& other) const override;

    qor::hash::MurmurThree32 GetEnumType() const noexcept { return enumType_; }
    std::uint64_t GetRawValue() const noexcept { return value_; }

    // Typed access; qor::type::BadCast when E is not the stored enumeration.
    template <typename E>
    E GetValue() const
    {
        // The check comes before the cast, so a value is never reinterpreted as a different
        // enumeration.
        CheckEnumType(qor::type::Name<E>::Value);
        return static_cast<E>(value_);
    }

    template <typename E>
    void SetValue(E value)
    {
        // SetValue can change only the value; the stored enumeration type must already be E.
        CheckEnumType(qor::type::Name<E>::Value);
        value_ = Widen(value);
    }

    template <typename Archive>
    void Serialize(Archive& archive) const;
    template <typename Archive>
    void Serialize(Archive& archive);

private:
    // Widens through the underlying type: -1 of an int-based enum becomes 0xFFFFFFFFFFFFFFFF, and
    // GetValue's cast turns it back into -1.
    template <typename E>
    static std::uint64_t Widen(E value) noexcept
    {
        return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<E>>(value));
    }

    void CheckEnumType(char const* name) const
    {
        // Enumerations are compared only by the hash of their registered names.
        if (enumType_ != qor::hash::MurmurThree32::MakeData(name))
            throw qor::type::BadCast(std::string("Instance of ") + name +
                                     " is not the same as the enum stored in this class");
    }

    qor::hash::MurmurThree32 enumType_;
    // Zero until a constructor or a Set call gives it a value.
    std::uint64_t value_ = 0;
};

extern template class Enum<Object>;

} // namespace qor::object
