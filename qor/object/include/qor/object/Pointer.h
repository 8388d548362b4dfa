// Pointer values: a shared, untyped pointer carried in an object graph with
// the type id of what it points to. Once typed, a value accepts only pointers
// of that type. Only the pointee type is persisted, never the pointer.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/object/Export.h>
#include <qor/object/Object.h>
#include <qor/type/Name.h>

#include <memory>

namespace qor::object {

template <typename Base, typename Data>
class Pointer;

} // namespace qor::object

template <>
struct qor::type::Name<qor::object::Pointer<qor::object::Object, void>> {
    static constexpr char const* Value = "qor.object.Pointer";
};

template <>
struct qor::type::Name<qor::object::Pointer<qor::object::Object, void const>> {
    static constexpr char const* Value = "qor.object.ConstPointer";
};

namespace qor::object {

template <typename Base = Object, typename Data = void>
class QOR_OBJECT_API Pointer : public Base {
public:
    Pointer();
    ~Pointer() override;

    using Base::Set;
    // std::invalid_argument when the value is typed and `type` differs.
    virtual void Set(std::shared_ptr<Data> pointer, qor::hash::MurmurThree32 type);
    void Set(Object const& other) override;
    // Same class and same address.
    bool EqualTo(Object const& other) const override;

    std::shared_ptr<Data> const& GetPointer() const noexcept { return pointer_; }
    qor::hash::MurmurThree32 GetPointeeType() const noexcept { return pointeeType_; }

    template <typename Archive>
    void Serialize(Archive& archive) const;
    template <typename Archive>
    void Serialize(Archive& archive);

private:
    std::shared_ptr<Data> pointer_;
    qor::hash::MurmurThree32 pointeeType_;
};

extern template class Pointer<Object, void>;
extern template class Pointer<Object, void const>;

} // namespace qor::object
