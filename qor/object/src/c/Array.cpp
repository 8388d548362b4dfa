/*
 * Exposes the array object to C through opaque handles. Each entry point finds the array behind
 * its handle, runs one operation and turns caught C++ exceptions into a recorded message together
 * with a status code or a null result. Setters take ownership of the element handle through
 * StoreElement. The pop functions move an element out of the array and return it as a new handle
 * through HandOut, while Peek returns a handle to an element the array still holds. The queries
 * return 0 or false when Queried finds no array.
 */
#include <qor/object/c/Array.h>

#include <qor/object/Array.h>
#include <qor/object/Convert.h>

#include "c/Handle.h"

#include <cstdarg>
#include <stdexcept>
#include <vector>

using namespace qor::object::c;

namespace {

using Array = qor::object::Array<qor::object::Object>;

// Consumes the element handle and runs `store` with its reference; the
// handle is gone whatever the outcome.
template <typename Store>
int StoreElement(char const* function, QorObject* object, QorObject* element, char const* format,
                 char const* generic, Store store) noexcept
{
    // A non-zero status from Checked is returned as it is, without running store.
    std::shared_ptr<Array> array;
    if (int const status = Checked(function, object, array))
        return status;
    try {
        // Convert runs inside the try block, so a failure there is also reported through
        // StatusOfCaught.
        store(*array, qor::object::Convert(element));
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        return StatusOfCaught(function, format, generic);
    }
}

// Hands an element taken out of an array to the caller; its reference is
// dropped when the handle cannot be made.
QorObject* HandOut(char const* function, Slot element, char const* format, char const* generic) noexcept
{
    try {
        // If making the handle fails, element is destroyed on return, which drops the last
        // reference taken out of the array.
        return MakeHandle(std::move(element));
    } catch (...) {
        RecordCaught(function, format, generic);
        return nullptr;
    }
}

// Takes the first or the last element out and hands it out.
QorObject* PopEnd(char const* function, QorObject* array, bool front) noexcept
{
    auto* found = Found<Array>(array);
    if (found == nullptr)
        return nullptr;
    // The message format is chosen per end, so each error names the end being popped.
    auto const* format = front ? "%0%: could not pop object at the front of the array: %1%"
                               : "%0%: could not pop object at the back of the array: %1%";
    auto& elements = found->GetObjects();
    if (elements.empty()) {
        Record(format, function,
               front ? "The array has no elements to pop the first element"
                     : "The array has no elements to pop the last element");
        return nullptr;
    }
    // end() - 1 is valid only because the empty case has already returned.
    auto const end = front ? elements.begin() : elements.end() - 1;
    // The element is moved out before the erase, so its reference survives in element while the
    // emptied slot is removed.
    Slot element = std::move(*end);
    elements.erase(end);
    return HandOut(function, std::move(element), format,
                   front ? "%0%: could not pop object at the front of the array"
                         : "%0%: could not pop object at the back of the array");
}

} // namespace

extern "C" {

uint32_t QorObjectArrayType(void)
{
    return typeId<Array>;
}

bool QorObjectArrayInstanceOf(QorObject const* object)
{
    return InstanceOf<Array>(object);
}

size_t QorObjectArraySize(QorObject const* array)
{
    auto const* found = Queried<Array>(__func__, array);
    // A handle that is not an array reads as size 0, the same as an empty array.
    return found == nullptr ? 0 : found->GetObjects().size();
}

size_t QorObjectArrayCapacity(QorObject const* array)
{
    auto const* found = Queried<Array>(__func__, array);
    return found == nullptr ? 0 : found->GetObjects().capacity();
}

bool QorObjectArrayEmpty(QorObject const* array)
{
    auto const* found = Queried<Array>(__func__, array);
    // The result is false both for a non-empty array and for a handle that Queried rejects.
    return found != nullptr && found->GetObjects().empty();
}

bool QorObjectArrayContains(QorObject const* array, QorObject const* object)
{
    // A null object is never contained, and the array is not looked up at all.
    if (object == nullptr)
        return false;
    auto const* found = Queried<Array>(__func__, array);
    if (found == nullptr)
        return false;
    // Elements match by identity, so a distinct object with an equal value does not count as
    // contained.
    auto const* wanted = SlotOf(object).get();
    for (auto const& element : found->GetObjects())
        if (element.get() == wanted)
            return true;
    return false;
}

QorObject* QorObjectArrayPeek(QorObject* array, size_t index)
{
    auto* found = Found<Array>(array);
    // An out-of-range index returns null without recording an error. The element stays in the
    // array, and its handle comes from HandleOf rather than MakeHandle.
    if (found == nullptr || index >= found->GetObjects().size())
        return nullptr;
    return HandleOf(found->GetObjects()[index]);
}

int QorObjectArrayReserve(QorObject* array, size_t count)
{
    std::shared_ptr<Array> found;
    if (int const status = Checked(__func__, array, found))
        return status;
    try {
        // A huge count makes reserve throw, and that is caught and recorded below.
        found->GetObjects().reserve(count);
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to reserve memory for the QOR object array: %1%",
                     "%0%: failed to reserve memory for the QOR object array: generic exception object");
        return QOR_OBJECT_FAILURE;
    }
}

int QorObjectArrayShrink(QorObject* array)
{
    std::shared_ptr<Array> found;
    if (int const status = Checked(__func__, array, found))
        return status;
    // Keeps the storage when the smaller one cannot be had.
    found->GetObjects().shrink_to_fit();
    return QOR_OBJECT_SUCCESS;
}

int QorObjectArrayClear(QorObject* array)
{
    std::shared_ptr<Array> found;
    if (int const status = Checked(__func__, array, found))
        return status;
    // Clearing drops the array's reference to every element.
    found->GetObjects().clear();
    return QOR_OBJECT_SUCCESS;
}

int QorObjectArrayErase(QorObject* array, size_t index)
{
    std::shared_ptr<Array> found;
    if (int const status = Checked(__func__, array, found))
        return status;
    try {
        // Pop returns the removed element, which is discarded here, releasing the array's
        // reference to it.
        found->Pop(index);
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        return StatusOfCaught(__func__, "%0%: failed to erase the QOR object from the array: %1%",
                              "%0%: failed to erase the QOR object from the array: generic exception object", false);
    }
}

int QorObjectArraySetObject(QorObject* array, size_t index, QorObject* object)
{
    return StoreElement(__func__, array, object, "%0%: could not set array object: %1%",
                        "%0%: could not set array object: generic exception object",
                        [index](Array& target, Slot element) { target.Set(index, std::move(element)); });
}

int QorObjectArrayInsertObject(QorObject* array, size_t index, QorObject* object)
{
    return StoreElement(__func__, array, object, "%0%: could not insert array object: %1%",
                        "%0%: could not insert array object: generic exception object",
                        [index](Array& target, Slot element) { target.Insert(index, {std::move(element)}); });
}

int QorObjectArrayAppendObject(QorObject* array, QorObject* object)
{
    return StoreElement(__func__, array, object, "%0%: could not append array object: %1%",
                        "%0%: could not append array object: generic exception object",
                        [](Array& target, Slot element) { target.Append(std::move(element)); });
}

int QorObjectArrayPrependObject(QorObject* array, QorObject* object)
{
    return StoreElement(__func__, array, object, "%0%: could not prepend array object: %1%",
                        "%0%: could not prepend array object: generic exception object",
                        [](Array& target, Slot element) { target.Prepend(std::move(element)); });
}

QorObject* QorObjectArrayPopObject(QorObject* array, size_t index)
{
    auto* found = Found<Array>(array);
    // The range is checked here, so Pop only ever receives an index that exists.
    if (found == nullptr || index >= found->GetObjects().size())
        return nullptr;
    return HandOut(__func__, found->Pop(index), "%0%: could not get array object: %1%",
                   "%0%: could not get array object: generic exception object");
}

QorObject* QorObjectArrayPopFrontObject(QorObject* array)
{
    return PopEnd(__func__, array, true);
}

QorObject* QorObjectArrayPopBackObject(QorObject* array)
{
    return PopEnd(__func__, array, false);
}

QorObject* QorObjectArrayCreateObjects(QorObject* first, ...)
{
    va_list arguments;
    va_start(arguments, first);
    QorObject* result = nullptr;
    try {
        Array::Objects elements;
        // The argument list must end with a null pointer, and a null first argument gives an empty
        // array.
        for (QorObject* next = first; next != nullptr; next = va_arg(arguments, QorObject*)) {
            // Consumed as soon as it is read: should the list fail to grow,
            // its object is released with `element`.
            Slot element = Take(next);
            elements.push_back(std::move(element));
        }
        result = MakeHandle(std::make_shared<Array>(std::move(elements)));
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to create the QOR array: %1%",
                     "%0%: failed to create the QOR array: generic exception object");
    }
    // The catch block does not return, so va_end runs after both success and failure.
    va_end(arguments);
    return result;
}

} // extern "C"
