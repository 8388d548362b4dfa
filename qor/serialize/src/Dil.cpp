/*
 * Implements the C handle API on std::shared_ptr. Each handle is its own heap object holding one
 * share of a Value, so the value lives exactly as long as its shares and the handle count is
 * use_count. Memory failures are caught and turned into NULL or a status code, so no C++ exception
 * crosses the C boundary. Each accessor tests for a NULL handle before dereferencing it.
 */
#include <qor/serialize/Dil.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace {

struct Value {
    // Kept as a plain 32-bit integer, so any type a caller stores comes back unchanged.
    std::int32_t type = QorSerializeDilTypeNew;
    std::string text;
};

} // namespace

// A handle owns one share of the value.
struct QorSerializeDil {
    std::shared_ptr<Value> value;
};

extern "C" {

QorSerializeDilHandle QorSerializeDilCreate(void)
{
    try {
        // Both make_shared and new may throw bad_alloc, and either one ends in NULL here.
        return new QorSerializeDil{std::make_shared<Value>()};
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

QorSerializeDilHandle QorSerializeDilReference(QorSerializeDilHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    // The nothrow new returns NULL when memory runs out. Copying the shared_ptr adds one share to
    // the count.
    return new (std::nothrow) QorSerializeDil{handle->value};
}

void QorSerializeDilRelease(QorSerializeDilHandle handle)
{
    // Deleting NULL does nothing. Otherwise one share is dropped, and the last one frees the
    // Value.
    delete handle;
}

long QorSerializeDilReferenceCount(QorSerializeDilHandle handle)
{
    // After Create and two calls to Reference, each of the three handles reports 3.
    return handle == nullptr ? 0 : handle->value.use_count();
}

QorSerializeStatus QorSerializeDilSet(QorSerializeDilHandle handle, enum QorSerializeDilType type, char const* text)
{
    if (handle == nullptr || text == nullptr)
        return QOR_SERIALIZE_INVALID_ARGUMENT;
    // The type is stored before the copy, so a failed copy still leaves the new type in place.
    handle->value->type = type;
    try {
        handle->value->text.assign(text);
    } catch (std::bad_alloc const&) {
        return QOR_SERIALIZE_FAILURE;
    }
    return QOR_SERIALIZE_SUCCESS;
}

void QorSerializeDilClear(QorSerializeDilHandle handle)
{
    if (handle == nullptr)
        return;
    handle->value->type = QorSerializeDilTypeCleared;
    handle->value->text.clear();
}

char const* QorSerializeDilGet(QorSerializeDilHandle handle)
{
    // The pointer belongs to the shared Value, so Set or Clear through any handle on it can
    // invalidate the pointer.
    return handle == nullptr ? nullptr : handle->value->text.c_str();
}

size_t QorSerializeDilSize(QorSerializeDilHandle handle)
{
    return handle == nullptr ? 0 : handle->value->text.size();
}

enum QorSerializeDilType QorSerializeDilType(QorSerializeDilHandle handle)
{
    return handle == nullptr ? QorSerializeDilTypeCleared : static_cast<enum QorSerializeDilType>(handle->value->type);
}

char const* QorSerializeStatusMessage(int status)
{
    switch (status) {
    case QOR_SERIALIZE_SUCCESS: return "The QOR API operation was a success";
    case QOR_SERIALIZE_FAILURE: return "A general failure occurred, check the logging file for more information";
    case QOR_SERIALIZE_INVALID_ARGUMENT:
        return "An argument for the QOR API call was invalid, check the logging file for more information";
    default:
        // Codes outside 0..2 are reported only as below zero or above the known range.
        return status < 0 ? "The status was negative" : "The status was greater than the number of status error messages";
    }
}

} // extern "C"
