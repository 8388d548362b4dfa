/*
 * Holds a type-erased value whose pointer carries its own deleter, tagged with a hash id and
 * paired with a function that clones the value. Copying calls that function, and moving takes the
 * pointer. The default state is a null value with a no-op deleter and DefaultCopy, which clones to
 * null again.
 */
#include "qor/type/Variant.h"

#include <ostream>
#include <utility>

namespace qor::type {

void DefaultDeleter(void*) noexcept {}

Variant::Value Variant::DefaultCopy(Value const&)
{
    return Value(nullptr, DefaultDeleter);
}

Variant::Variant() : value_(nullptr, DefaultDeleter), copy_(DefaultCopy) {}

Variant::Variant(qor::hash::MurmurThree32&& id, Value&& value, Copy&& copy)
    : id_(std::move(id)), value_(std::move(value)), copy_(std::move(copy))
{
}

Variant::Variant(Variant const& other) : id_(other.id_), value_(other.copy_(other.value_)), copy_(other.copy_) {}

// The source keeps its id but gets DefaultCopy, so a later copy of it yields null instead of
// calling the function it gave away.
Variant::Variant(Variant&& other) noexcept
    : id_(other.id_), value_(std::move(other.value_)), copy_(std::exchange(other.copy_, Copy(DefaultCopy)))
{
}

Variant& Variant::operator=(Variant other) noexcept
{
    swap(*this, other);
    return *this;
}

Variant::~Variant() = default;

void swap(Variant& a, Variant& b) noexcept
{
    using std::swap;
    swap(a.id_, b.id_);
    a.value_.swap(b.value_);
    a.copy_.swap(b.copy_);
}

std::ostream& operator<<(std::ostream& out, Variant const& variant)
{
    return out << R"({"id":)" << variant.id_ << '}';
}

} // namespace qor::type
