// Variant: an owned value of any type, tagged with its type-name hash.
//
// The value travels with the deleter and the copy function of its real type,
// so copies and swaps keep each value with its own functions. Not
// thread-safe: use an object from one thread at a time, like a standard value.
#pragma once

#include <qor/type/Export.h>

#include <qor/hash/MurmurThree32.h>

#include <functional>
#include <iosfwd>
#include <memory>

namespace qor::type {

// The deleter of a null value: does nothing.
QOR_TYPE_API void DefaultDeleter(void* value) noexcept;

class QOR_TYPE_API Variant {
public:
    using Value = std::unique_ptr<void, void (*)(void*)>;
    using Copy = std::function<Value(Value const&)>;

    // Ignores its argument: a null value with DefaultDeleter.
    static Value DefaultCopy(Value const& value);

    Variant();
    Variant(qor::hash::MurmurThree32&& id, Value&& value, Copy&& copy);
    // Copies the value through the source's copy function; an empty copy
    // function throws std::bad_function_call.
    Variant(Variant const& other);
    // The source keeps its id, loses its value and gets DefaultCopy.
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant other) noexcept;
    ~Variant();

    qor::hash::MurmurThree32 GetId() const noexcept { return id_; }

    QOR_TYPE_API friend void swap(Variant& a, Variant& b) noexcept;
    // {"id":<id>}
    QOR_TYPE_API friend std::ostream& operator<<(std::ostream& out, Variant const& variant);

private:
    // Declared in this order so that the copy function dies before the value.
    qor::hash::MurmurThree32 id_;
    Value value_;
    Copy copy_;
};

} // namespace qor::type
