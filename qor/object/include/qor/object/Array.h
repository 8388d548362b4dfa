// Array: the ordered container of the object model, a list of shared objects
// under an element constraint that the array's own operations check. Direct
// access through GetObjects() bypasses the constraint. No lock: an array must
// not change while another thread reads or iterates it.
#pragma once

#include <qor/object/Export.h>
#include <qor/object/Object.h>
#include <qor/object/Required.h>
#include <qor/type/Name.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace qor::object {

template <typename Base>
class Array;

} // namespace qor::object

template <>
struct qor::type::Name<qor::object::Array<qor::object::Object>> {
    static constexpr char const* Value = "qor.object.Array";
};

namespace qor::object {

template <typename Base = Object>
class QOR_OBJECT_API Array : public Base {
public:
    using Objects = std::vector<std::shared_ptr<Object>>;

    Array();
    // Every element must be non-null.
    explicit Array(Objects objects);
    // The whole list is checked against `required`.
    Array(Required required, std::initializer_list<std::shared_ptr<Object>> objects);
    ~Array() override;

    container::ConstIterator Begin() const override;
    container::Iterator Begin() override;
    container::ConstIterator End() const override;
    container::Iterator End() override;
    Required const& GetRequired() const override;

    // A deep copy of another array, constraint included; nothing changes
    // when an element cannot be copied.
    void Set(Object const& other) override;
    // Element-wise EqualTo; BadCast for a non-array.
    bool EqualTo(Object const& other) const override;

    void Set(unsigned long index, std::shared_ptr<Object> object);
    void Append(std::shared_ptr<Object> object);
    void Prepend(std::shared_ptr<Object> object);
    void Insert(unsigned long index, std::initializer_list<std::shared_ptr<Object>> objects);
    std::shared_ptr<Object> Pop(unsigned long index);

    // Direct access, without constraint checks.
    Objects& GetObjects() noexcept { return objects_; }
    Objects const& GetObjects() const noexcept { return objects_; }
    void SetRequired(Required required) noexcept;

    template <typename Archive>
    void Serialize(Archive& archive) const;
    template <typename Archive>
    void Serialize(Archive& archive);

private:
    void CheckOne(std::shared_ptr<Object> const& object) const;

    Objects objects_;
    Required required_;
};

extern template class Array<Object>;

} // namespace qor::object
