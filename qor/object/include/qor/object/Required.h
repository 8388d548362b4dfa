// Required: the type constraint of a container's elements, a tree of type
// ids. A node with a type demands that type; a node without type but with
// child types applies them position by position; the empty node accepts
// every non-null object. A plain value without lock.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/object/Export.h>
#include <qor/type/Traits.h>

#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace qor::object {

class Object;

class QOR_OBJECT_API Required {
public:
    using const_iterator = std::vector<Required>::const_iterator;

    Required() noexcept = default;
    explicit Required(qor::hash::MurmurThree32 type) noexcept;
    // The validating constructors refuse an empty child with
    // std::invalid_argument "Cannot have empty required types".
    explicit Required(std::vector<Required> childTypes);
    Required(std::initializer_list<Required> childTypes);
    Required(qor::hash::MurmurThree32 type, std::vector<Required> childTypes);
    // Copies [first, last) unchecked.
    Required(qor::hash::MurmurThree32 type, const_iterator const& first, const_iterator const& last);
    Required(const_iterator const& first, const_iterator const& last);
    Required(Required const& other);
    // The source keeps its type id and loses its children.
    Required(Required&& other) noexcept;
    ~Required();

    Required& operator=(Required other) noexcept;
    friend QOR_OBJECT_API void swap(Required& a, Required& b) noexcept;

    explicit operator bool() const noexcept { return type_.GetValue() != 0 || !childTypes_.empty(); }
    bool operator==(Required const& other) const noexcept;

    qor::hash::MurmurThree32 GetType() const noexcept { return type_; }
    std::vector<Required> const& GetChildTypes() const noexcept { return childTypes_; }
    const_iterator Begin() const noexcept { return childTypes_.begin(); }
    const_iterator End() const noexcept { return childTypes_.end(); }

    // Throws std::invalid_argument when the object breaks the constraint.
    void Check(Object const& object) const;
    void Check(std::shared_ptr<Object const> const& object) const;

    // The list and map checks of the containers: with a type every element
    // is checked against the whole constraint; without type but with N
    // children there must be N elements, element i checked against child i.
    template <typename Container>
        requires(qor::type::traits::IsVectorV<Container> || qor::type::traits::IsInitializerListV<Container> ||
                 qor::type::traits::IsMapV<Container>)
    void Check(Container const& elements) const
    {
        auto const check = [](Required const& required, auto const& element) {
            if constexpr (qor::type::traits::IsMapV<Container>)
                required.Check(std::shared_ptr<Object const>(element.second));
            else
                required.Check(std::shared_ptr<Object const>(element));
        };
        if (type_.GetValue() == 0 && !childTypes_.empty()) {
            if (elements.size() != childTypes_.size())
                throw std::invalid_argument("Array size must be the same as Required size for Required with null type.");
            auto child = childTypes_.begin();
            for (auto const& element : elements)
                check(*child++, element);
            return;
        }
        for (auto const& element : elements)
            check(*this, element);
    }

    // A new object of the constrained type with the single child applied as
    // a container's element constraint; null without type or unregistered.
    std::shared_ptr<Object> Make() const;

    // The persisted form, one template for both directions.
    template <typename Archive>
    void Serialize(Archive& archive);
    template <typename Archive>
    void Serialize(Archive& archive) const;

private:
    void Validate() const;

    qor::hash::MurmurThree32 type_;
    std::vector<Required> childTypes_;
};

// {"types":[...], "type":<name or id>}
QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, Required const& required);

} // namespace qor::object
