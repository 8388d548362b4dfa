// What the C functions share: reading handles, making and consuming them,
// constant type ids and the error records.
//
// A handle is the address of one std::shared_ptr<Object>. Pointers to Object
// and to Object const have the same layout, which lets a QorObject const*
// designate either.
#pragma once

#include <qor/hash/MurmurThree32.h>
#include <qor/logging/Logger.h>
#include <qor/object/Object.h>
#include <qor/object/c/Object.h>
#include <qor/type/Name.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor::object::c {

using Slot = std::shared_ptr<Object>;

inline Slot& SlotOf(QorObject* handle) noexcept { return *reinterpret_cast<Slot*>(handle); }
inline Slot const& SlotOf(QorObject const* handle) noexcept { return *reinterpret_cast<Slot const*>(handle); }
inline QorObject* HandleOf(Slot& slot) noexcept { return reinterpret_cast<QorObject*>(&slot); }

// A new owned handle; throws std::bad_alloc.
inline QorObject* MakeHandle(Slot object) { return reinterpret_cast<QorObject*>(new Slot(std::move(object))); }

// Consumes an owned handle: its reference moves to the result and the handle
// is freed. The owner count does not change.
inline Slot Take(QorObject* handle) noexcept
{
    auto* slot = reinterpret_cast<Slot*>(handle);
    Slot object = std::move(*slot);
    delete slot;
    return object;
}

// The type id of a registered class, computed when the library is built.
template <typename T>
constexpr std::uint32_t typeId = qor::hash::detail::Murmur3X86(
    qor::type::Name<T>::Value, std::string_view(qor::type::Name<T>::Value).size(), qor::hash::MurmurThree32::Seed);

template <typename T>
bool IsA(Object const& object) noexcept
{
    return object.GetType().GetValue() == typeId<T>;
}

// Whether the handle's object is a T; false for NULL.
template <typename T>
bool InstanceOf(QorObject const* handle) noexcept
{
    return handle != nullptr && IsA<T>(*SlotOf(handle));
}

// One error record on "qor.object", its arguments in order. The logger is
// made only here, when a failure happens; a failure while writing the record
// is dropped, as nothing may leave a C function.
void Record(char const* format, std::string_view function, std::string_view first = {}) noexcept;
void Record(char const* format, std::string_view function, std::string_view first, std::string_view second) noexcept;

inline void RecordNull(char const* function, char const* parameter) noexcept
{
    Record("%0%: the %1% parameter was NULL", function, parameter);
}

void RecordWrongType(char const* function, qor::hash::MurmurThree32 expected, Object const& object) noexcept;

template <typename T>
void RecordWrongType(char const* function, Object const& object) noexcept
{
    RecordWrongType(function, qor::hash::MurmurThree32(typeId<T>), object);
}

// The argument checks of the typed functions, each with its record: 2 for a
// NULL handle or pointer, 3 for an object of another type; 0 when it passes.
inline int CheckPointer(char const* function, void const* pointer, char const* parameter) noexcept
{
    if (pointer != nullptr)
        return QOR_OBJECT_SUCCESS;
    RecordNull(function, parameter);
    return QOR_OBJECT_INVALID_PARAMETER;
}

template <typename T>
int CheckType(char const* function, Object const& object) noexcept
{
    if (IsA<T>(object))
        return QOR_OBJECT_SUCCESS;
    RecordWrongType<T>(function, object);
    return QOR_OBJECT_INCORRECT_TYPE;
}

template <typename T>
int CheckHandle(char const* function, QorObject const* handle) noexcept
{
    if (int const status = CheckPointer(function, handle, "object"))
        return status;
    return CheckType<T>(function, *SlotOf(handle));
}

// The container of a query: null for NULL, and for another type with the
// wrong-type record.
template <typename T>
T const* Queried(char const* function, QorObject const* handle) noexcept
{
    if (handle == nullptr)
        return nullptr;
    auto const& object = *SlotOf(handle);
    return CheckType<T>(function, object) == QOR_OBJECT_SUCCESS ? &static_cast<T const&>(object) : nullptr;
}

// The container of Peek and the Pop functions, which write no record; or null.
template <typename T>
T* Found(QorObject* handle) noexcept
{
    if (handle == nullptr || !IsA<T>(*SlotOf(handle)))
        return nullptr;
    return &static_cast<T&>(*SlotOf(handle));
}

// The checks of the container functions that return a status: 0 with
// `container` set to an own reference, which keeps it alive even when a
// consumed element was its last owner.
template <typename T>
int Checked(char const* function, QorObject* handle, std::shared_ptr<T>& container) noexcept
{
    if (int const status = CheckHandle<T>(function, handle))
        return status;
    container = std::static_pointer_cast<T>(SlotOf(handle));
    return QOR_OBJECT_SUCCESS;
}

// The record of a caught exception: `format` ends in "%1%" for the text of a
// std::exception; `generic` stands for any other exception. Call it from
// inside a catch block.
void RecordCaught(char const* function, char const* format, char const* generic) noexcept;

// A status for the exception being handled: 4 for std::out_of_range when
// `outOfRange` allows it, else 1; with its record.
int StatusOfCaught(char const* function, char const* format, char const* generic, bool outOfRange = true) noexcept;

// A C string as a std::string, refusing NULL as the standard library does.
inline std::string Text(char const* text)
{
    if (text == nullptr)
        throw std::logic_error("basic_string: construction from null is not valid");
    return std::string(text);
}

} // namespace qor::object::c
