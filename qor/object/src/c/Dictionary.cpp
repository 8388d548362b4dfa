/*
 * Gives C callers a dictionary of objects keyed by strings, each function turning NULL, wrong
 * types and exceptions into a status or a NULL result with an error record. Storing goes through
 * StoreEntry, which consumes the element's handle and passes the key and reference to a lambda
 * that does the actual store. Reads either lend an entry's own slot as a handle (Peek) or make a
 * new owned handle (Pop). Functions returning a status hold a reference to the dictionary while
 * they work, while queries use a plain pointer.
 */
#include <qor/object/c/Dictionary.h>

#include <qor/object/Convert.h>
#include <qor/object/Dictionary.h>

#include "c/Handle.h"

#include <cstdarg>
#include <stdexcept>

using namespace qor::object::c;

namespace {

using Dictionary = qor::object::Dictionary<qor::object::Object>;

// Consumes the object handle and runs `store` with the key and its
// reference; the handle is gone whatever the outcome.
template <typename Store>
int StoreEntry(char const* function, QorObject* object, char const* key, QorObject* element, char const* format,
               char const* generic, Store store) noexcept
{
    std::shared_ptr<Dictionary> dictionary;
    // Returns 2 or 3 before the element is read; on success `dictionary` is a reference of its
    // own, so the container survives even if the element was its last owner.
    if (int const status = Checked(function, object, dictionary))
        return status;
    try {
        // Convert moves the element's reference out and frees its handle; a NULL element throws
        // std::invalid_argument, which gives 1.
        auto held = qor::object::Convert(element);
        // A NULL key makes Text throw std::logic_error, and the element's reference is then
        // dropped during unwinding.
        store(*dictionary, Text(key), std::move(held));
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        return StatusOfCaught(function, format, generic);
    }
}

} // namespace

extern "C" {

uint32_t QorObjectDictType(void)
{
    return typeId<Dictionary>;
}

bool QorObjectDictInstanceOf(QorObject const* object)
{
    return InstanceOf<Dictionary>(object);
}

size_t QorObjectDictSize(QorObject const* dictionary)
{
    auto const* found = Queried<Dictionary>(__func__, dictionary);
    // 0 both for NULL and for another type (which also writes a record), so 0 does not prove an
    // empty dictionary.
    return found == nullptr ? 0 : found->GetObjects().size();
}

bool QorObjectDictEmpty(QorObject const* dictionary)
{
    auto const* found = Queried<Dictionary>(__func__, dictionary);
    return found != nullptr && found->GetObjects().empty();
}

bool QorObjectDictContainsKey(QorObject const* dictionary, char const* key)
{
    // A NULL key answers false without a record, before the handle is even looked at.
    if (key == nullptr)
        return false;
    auto const* found = Queried<Dictionary>(__func__, dictionary);
    if (found == nullptr)
        return false;
    try {
        return found->GetObjects().contains(key);
    } catch (...) {
        // Only copying the key can fail, for want of memory.
        return false;
    }
}

bool QorObjectDictContainsObject(QorObject const* dictionary, QorObject const* object)
{
    if (object == nullptr)
        return false;
    auto const* found = Queried<Dictionary>(__func__, dictionary);
    if (found == nullptr)
        return false;
    // Identity, not equality: true only if this very object is stored under some key, found by
    // scanning every entry.
    auto const* wanted = SlotOf(object).get();
    for (auto const& entry : found->GetObjects())
        if (entry.second.get() == wanted)
            return true;
    return false;
}

QorObject* QorObjectDictPeek(QorObject* dictionary, char const* key)
{
    auto* found = Found<Dictionary>(dictionary);
    if (found == nullptr || key == nullptr)
        return nullptr;
    try {
        auto& entries = found->GetObjects();
        auto const entry = entries.find(key);
        // The result is the entry's own slot rather than a new reference, so the caller must not
        // release it.
        return entry == entries.end() ? nullptr : HandleOf(entry->second);
    } catch (...) {
        RecordCaught(__func__, "%0%: could not get array object: %1%",
                     "%0%: could not get array object: generic exception object");
        return nullptr;
    }
}

int QorObjectDictReserve(QorObject* dictionary, size_t count)
{
    std::shared_ptr<Dictionary> found;
    if (int const status = Checked(__func__, dictionary, found))
        return status;
    try {
        found->GetObjects().reserve(count);
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to reserve memory for the QOR object dictionary: %1%",
                     "%0%: failed to reserve memory for the QOR object dictionary: generic exception object");
        return QOR_OBJECT_FAILURE;
    }
}

int QorObjectDictClear(QorObject* dictionary)
{
    std::shared_ptr<Dictionary> found;
    if (int const status = Checked(__func__, dictionary, found))
        return status;
    found->GetObjects().clear();
    return QOR_OBJECT_SUCCESS;
}

int QorObjectDictErase(QorObject* dictionary, char const* key)
{
    std::shared_ptr<Dictionary> found;
    if (int const status = Checked(__func__, dictionary, found))
        return status;
    try {
        found->Pop(Text(key));
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        // With false, even a std::out_of_range from Pop gives 1 rather than 4; a NULL key gives 1
        // through Text.
        return StatusOfCaught(__func__, "%0%: failed to erase the QOR object from the dictionary: %1%",
                              "%0%: failed to erase the QOR object from the dictionary: generic exception object",
                              false);
    }
}

int QorObjectDictSetObject(QorObject* dictionary, char const* key, QorObject* object)
{
    return StoreEntry(__func__, dictionary, key, object, "%0%: could not set array object: %1%",
                      "%0%: could not set array object: generic exception object",
                      [](Dictionary& target, std::string name, Slot element) {
                          // Checked as Insert checks, before anything changes.
                          target.GetRequired().Check(std::shared_ptr<qor::object::Object const>(element));
                          // insert_or_assign overwrites an entry under an existing key, dropping
                          // the reference it held.
                          target.GetObjects().insert_or_assign(std::move(name), std::move(element));
                      });
}

int QorObjectDictInsertObject(QorObject* dictionary, char const* key, QorObject* object)
{
    return StoreEntry(__func__, dictionary, key, object, "%0%: could not insert array object: %1%",
                      "%0%: could not insert array object: generic exception object",
                      [](Dictionary& target, std::string name, Slot element) {
                          target.Insert(std::move(name), std::move(element));
                      });
}

QorObject* QorObjectDictPopObject(QorObject* dictionary, char const* key)
{
    // Found writes no record, so a NULL or wrongly typed dictionary yields NULL silently.
    auto* found = Found<Dictionary>(dictionary);
    if (found == nullptr)
        return nullptr;
    try {
        // The entry is out before the handle is made; a failure drops it.
        return MakeHandle(found->Pop(Text(key)));
    } catch (...) {
        RecordCaught(__func__, "%0%: could not get array object: %1%",
                     "%0%: could not get array object: generic exception object");
        return nullptr;
    }
}

// Reads key, object pairs until a NULL key: ("a", x, "b", y, NULL) makes two entries and consumes
// x and y; a NULL object or a repeated key gives NULL with a record.
QorObject* QorObjectDictCreatePairs(char const* key, ...)
{
    va_list arguments;
    va_start(arguments, key);
    QorObject* result = nullptr;
    try {
        // Objects taken so far live here, so an exception in the loop releases them as it unwinds.
        Dictionary::Objects entries;
        for (char const* next = key; next != nullptr; next = va_arg(arguments, char const*)) {
            auto* handle = va_arg(arguments, QorObject*);
            if (handle == nullptr)
                throw std::invalid_argument("Must provide key/object pairs");
            // Taken before the duplicate test: on a repeated key this handle is still consumed and
            // its object dropped.
            auto object = Take(handle);
            if (!entries.try_emplace(next, std::move(object)).second)
                throw std::invalid_argument("Dictionary keys must be unique");
        }
        result = MakeHandle(std::make_shared<Dictionary>(std::move(entries)));
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to create the QOR dictionary: %1%",
                     "%0%: failed to create the QOR dictionary: generic exception object");
    }
    // The result is returned after the try, not from inside it, so va_end runs on both paths.
    va_end(arguments);
    return result;
}

} // extern "C"

