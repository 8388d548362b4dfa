/*
 * Bridges shared_ptr<Object> and C handles in both directions and implements the shared error
 * records and the generic handle functions. Convert makes or consumes an owned handle, while Peek
 * only lends one: either the address of a caller's shared_ptr or the object behind a handle. The
 * record helpers build a logger per failure and swallow any exception, and RecordCaught and
 * StatusOfCaught rethrow the exception in flight to sort it by type.
 */
#include <qor/object/c/Object.h>

#include <qor/object/Convert.h>

#include "c/Handle.h"

#include <exception>
#include <iterator>
#include <new>

namespace qor::object {

namespace {

constexpr char const* NullObject = "The 'object' parameter was a NULL pointer";

} // namespace

QorObject* Convert(std::shared_ptr<Object> object)
{
    if (!object)
        throw std::invalid_argument(NullObject);
    return c::MakeHandle(std::move(object));
}

QorObject const* Convert(std::shared_ptr<Object const> object)
{
    if (!object)
        throw std::invalid_argument(NullObject);
    // Constness is cast away only to fit the one slot type; the const overloads still hand out
    // const handles.
    return c::MakeHandle(std::const_pointer_cast<Object>(std::move(object)));
}

std::shared_ptr<Object> Convert(QorObject* object)
{
    if (object == nullptr)
        throw std::invalid_argument(NullObject);
    // Ownership passes to the result and the handle is freed, so the caller must not use or
    // release it afterwards.
    return c::Take(object);
}

std::shared_ptr<Object const> Convert(QorObject const* object)
{
    return Convert(const_cast<QorObject*>(object));
}

QorObject* Peek(std::shared_ptr<Object> const& object)
{
    if (!object)
        throw std::invalid_argument(NullObject);
    // Lends the address of the caller's own shared_ptr, so the handle is valid only while that
    // shared_ptr lives and must not be released.
    return c::HandleOf(const_cast<std::shared_ptr<Object>&>(object));
}

QorObject const* Peek(std::shared_ptr<Object const> const& object)
{
    if (!object)
        throw std::invalid_argument(NullObject);
    return reinterpret_cast<QorObject const*>(&object);
}

Object& Peek(QorObject* object)
{
    if (object == nullptr)
        throw std::invalid_argument(NullObject);
    return *c::SlotOf(object);
}

Object const& Peek(QorObject const* object)
{
    if (object == nullptr)
        throw std::invalid_argument(NullObject);
    return *c::SlotOf(object);
}

namespace c {

namespace {

// A record argument. Being local to this file, it keeps the logger's
// template instances out of the library's exported symbols.
struct Argument {
    std::string_view text;
    operator std::string_view() const noexcept { return text; }
};

} // namespace

void Record(char const* format, std::string_view function, std::string_view first) noexcept
{
    try {
        qor::logging::Logger(qor::logging::Name("qor.object"))
            .Log(qor::logging::Level::Error, format, Argument{function}, Argument{first});
    } catch (...) {
    }
}

void Record(char const* format, std::string_view function, std::string_view first, std::string_view second) noexcept
{
    try {
        qor::logging::Logger(qor::logging::Name("qor.object"))
            .Log(qor::logging::Level::Error, format, Argument{function}, Argument{first}, Argument{second});
    } catch (...) {
    }
}

void RecordWrongType(char const* function, qor::hash::MurmurThree32 expected, Object const& object) noexcept
{
    try {
        Record("%0%: the object parameter was not a %1%: %2%", function, TypeNameOrUnregistered(expected),
               TypeNameOrUnregistered(object.GetType()));
    } catch (...) {
    }
}

void RecordCaught(char const* function, char const* format, char const* generic) noexcept
{
    try {
        // Rethrows the exception being handled to sort it by type; called with none in flight,
        // this would call std::terminate.
        throw;
    } catch (std::exception const& error) {
        Record(format, function, error.what());
    } catch (...) {
        Record(generic, function);
    }
}

int StatusOfCaught(char const* function, char const* format, char const* generic, bool outOfRange) noexcept
{
    try {
        throw;
    } catch (std::out_of_range const& error) {
        Record(format, function, error.what());
        return outOfRange ? QOR_OBJECT_OUT_OF_RANGE : QOR_OBJECT_FAILURE;
    } catch (std::exception const& error) {
        Record(format, function, error.what());
    } catch (...) {
        Record(generic, function);
    }
    return QOR_OBJECT_FAILURE;
}

} // namespace c

} // namespace qor::object

using namespace qor::object::c;

extern "C" {

QorObject* QorObjectReference(QorObject* object)
{
    if (object == nullptr)
        return nullptr;
    // A new slot sharing the object raises the owner count by one; a failed allocation returns
    // NULL instead of throwing.
    return reinterpret_cast<QorObject*>(new (std::nothrow) Slot(SlotOf(object)));
}

int64_t QorObjectReferenceCount(QorObject const* object)
{
    // Counts every owner of the object, handles and C++ references alike; 0 for NULL.
    return object == nullptr ? 0 : SlotOf(object).use_count();
}

void QorObjectRelease(QorObject* object)
{
    // Frees this handle's slot, dropping one reference; NULL is a no-op, as deleting a null
    // pointer is.
    delete reinterpret_cast<Slot*>(object);
}

uint32_t QorObjectType(QorObject const* object)
{
    return object == nullptr ? 0 : SlotOf(object)->GetType().GetValue();
}

char const* QorObjectTypeName(QorObject const* object)
{
    if (object == nullptr)
        return nullptr;
    try {
        // NULL both for a NULL handle and when the lookup throws.
        return qor::object::Object::TypeName(SlotOf(object)->GetType());
    } catch (...) {
        return nullptr;
    }
}

char const* QorObjectStatusMessage(int status)
{
    static char const* const messages[] = {
        "The QOR API operation was a success",
        "A general failure occurred, check the logging file for more information",
        "A parameter for the QOR API call was invalid, check the logging file for more information",
        "An object was the incorrect type for the QOR API",
        "An argument was out of range in the API call",
        "Failed to allocate memory insdie the API function",
    };
    // Indexes by status: 3 gives the wrong-type message; negative and too large values get their
    // own texts.
    if (status < 0)
        return "The status was negative";
    if (status >= static_cast<int>(std::size(messages)))
        return "The status was greater than the number of status error messages";
    return messages[status];
}

} // extern "C"
