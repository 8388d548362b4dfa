/*
 * Exposes String objects to C: create, read, set, and two converting reads that consume the handle
 * and copy the text out, into a caller's buffer or a malloc'd block. Converted does the shared
 * handle consumption and checks, and the setter copies before changing the object.
 */
#include <qor/object/c/String.h>

#include <qor/object/Primitive.h>

#include "c/Handle.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace qor::object::c;

namespace {

using String = qor::object::String;

// The decimal digits of a number, made without allocating.
class Number {
public:
    // 24 bytes hold any size_t in decimal, which is at most 20 digits for 64 bits; end_ marks
    // where to_chars stopped.
    explicit Number(std::size_t value) noexcept : end_(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr) {}
    std::string_view View() const noexcept { return {digits_, end_}; }

private:
    char digits_[24];
    char* end_;
};

// Takes the handle's object; 0 when it is a String and `output` is given.
int Converted(char const* function, QorObject* object, void const* output, char const* outputName, Slot& held) noexcept
{
    if (int const status = CheckPointer(function, object, "object"))
        return status;
    // Taken before the output check, so a NULL output or a wrong type still consumes the handle.
    held = Take(object);
    if (int const status = CheckPointer(function, output, outputName))
        return status;
    return CheckType<String>(function, *held);
}

} // namespace

extern "C" {

uint32_t QorObjectStringType(void)
{
    return typeId<String>;
}

bool QorObjectStringInstanceOf(QorObject const* object)
{
    return InstanceOf<String>(object);
}

QorObject* QorObjectStringCreate(char const* value)
{
    try {
        return MakeHandle(std::make_shared<String>(Text(value)));
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to create the QOR string: %1%",
                     "%0%: failed to create the QOR string: generic exception object");
        return nullptr;
    }
}

int QorObjectStringGet(QorObject const* object, char const** value)
{
    if (int const status = CheckPointer(__func__, object, "object"))
        return status;
    if (int const status = CheckPointer(__func__, value, "value"))
        return status;
    // Checks run object, value, then type; the text written to *value stays owned by the object,
    // so it is not to be freed and lasts only while the string is alive and unchanged.
    if (int const status = CheckType<String>(__func__, *SlotOf(object)))
        return status;
    *value = static_cast<String const&>(*SlotOf(object)).value.c_str();
    return QOR_OBJECT_SUCCESS;
}

int QorObjectStringSet(QorObject* object, char const* value)
{
    if (int const status = CheckPointer(__func__, object, "object"))
        return status;
    if (int const status = CheckPointer(__func__, value, "value"))
        return status;
    if (int const status = CheckType<String>(__func__, *SlotOf(object)))
        return status;
    std::string copy;
    try {
        copy = value;
    } catch (...) {
        // The copy is made before the object changes, so it stays whole.
        return QOR_OBJECT_ALLOCATION_FAILURE;
    }
    // Through the virtual setter, so that a subclass sees the change; a
    // subclass may also refuse it.
    try {
        static_cast<String&>(*SlotOf(object)).Set(std::move(copy));
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        return StatusOfCaught(__func__, "%0%: failed to set the QOR object: %1%",
                              "%0%: failed to set the QOR object: generic exception object", false);
    }
}

int QorObjectStringConvertBuffer(QorObject* object, char* buffer, size_t size, size_t* needed)
{
    Slot held;
    if (int const status = Converted(__func__, object, buffer, "buffer", held))
        return status;
    auto const& text = static_cast<String const&>(*held).value;
    if (needed != nullptr)
        *needed = text.size() + 1;
    // The text needs size() + 1 bytes: "hello" in a 4-byte buffer becomes "hel" and a NUL, needed
    // is 6, and the result is 4; size 0 writes nothing.
    if (size == 0 || text.size() >= size) {
        if (size != 0) {
            std::memcpy(buffer, text.data(), size - 1);
            buffer[size - 1] = '\0';
        }
        // Number keeps the record's arguments off the heap.
        Record("%0%: the buffer of %1% bytes cannot hold the text and its end of %2% bytes", __func__,
               Number(size).View(), Number(text.size() + 1).View());
        return QOR_OBJECT_OUT_OF_RANGE;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return QOR_OBJECT_SUCCESS;
}

int QorObjectStringConvertAllocate(QorObject* object, char** value)
{
    Slot held;
    if (int const status = Converted(__func__, object, value, "value", held))
        return status;
    auto const& text = static_cast<String const&>(*held).value;
    // Allocated with malloc, so the caller frees the text with free; on failure the handle is
    // already consumed.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        return QOR_OBJECT_ALLOCATION_FAILURE;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *value = copy;
    return QOR_OBJECT_SUCCESS;
}

} // extern "C"
