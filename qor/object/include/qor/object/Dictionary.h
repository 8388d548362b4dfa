// Dictionary: the keyed container of the object model, text keys mapped to
// shared objects under an element constraint that its own operations check.
// Entries have no order. Direct access through GetObjects() bypasses the
// constraint. No lock: it must not change while another thread reads it.
#pragma once

#include <qor/object/Export.h>
#include <qor/object/Object.h>
#include <qor/object/Required.h>
#include <qor/type/Name.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace qor::object {

template <typename Base>
class Dictionary;

} // namespace qor::object

template <>
struct qor::type::Name<qor::object::Dictionary<qor::object::Object>> {
    static constexpr char const* Value = "qor.object.Dictionary";
};

namespace qor::object {

template <typename Base = Object>
class QOR_OBJECT_API Dictionary : public Base {
public:
    using Objects = std::unordered_map<std::string, std::shared_ptr<Object>>;

    Dictionary();
    explicit Dictionary(Objects objects);
    // Every mapped object must be non-null; the entries are not checked
    // against `required`.
    template <typename... Args>
    Dictionary(qor::hash::MurmurThree32&& type, Required required, Objects objects, Args&&...)
        : Base(std::move(type)), objects_(std::move(objects)), required_(std::move(required))
    {
        for (auto const& [key, object] : objects_)
            if (!object)
                throw std::invalid_argument("Must provide valid object pointers when creating a dictionary");
    }
    ~Dictionary() override;

    container::ConstIterator Begin() const override;
    container::Iterator Begin() override;
    container::ConstIterator End() const override;
    container::Iterator End() override;
    Required const& GetRequired() const override;

    // A deep copy of another dictionary, checked against the copied
    // constraint before anything of this one changes.
    void Set(Object const& other) override;
    // Same keys with EqualTo objects; BadCast for a non-dictionary.
    bool EqualTo(Object const& other) const override;

    void Insert(std::string key, std::shared_ptr<Object> object);
    std::shared_ptr<Object> Pop(std::string const& key);

    // Direct access, without constraint checks.
    Objects& GetObjects() noexcept { return objects_; }
    Objects const& GetObjects() const noexcept { return objects_; }
    void SetRequired(Required required) noexcept;

    template <typename Archive>
    void Serialize(Archive& archive) const;
    template <typename Archive>
    void Serialize(Archive& archive);

private:
    Objects objects_;
    Required required_;
};

extern template class Dictionary<Object>;

} // namespace qor::object
