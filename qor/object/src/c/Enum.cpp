/*
 * Exposes Enum objects to C with their values as uint16_t, converted to and from the Dummy
 * enumeration. Get and Convert share Read, which checks the value pointer and the type; Convert
 * consumes the handle first, so it is gone even when Read fails.
 */
#include <qor/object/c/Enum.h>

#include <qor/object/Enum.h>

#include "c/Handle.h"

namespace qor::object::c {

// The enumeration of the C interface: any unsigned 16-bit value.
enum class Dummy : std::uint16_t {};

} // namespace qor::object::c

// Registers a type name for Dummy, the enumeration type that every Enum made here is built with.
template <>
struct qor::type::Name<qor::object::c::Dummy> {
    static constexpr char const* Value = "qor.object.enum.Dummy";
};

using namespace qor::object::c;

namespace {

using Enum = qor::object::Enum<qor::object::Object>;

// Reads an object already found not NULL.
int Read(char const* function, qor::object::Object const& source, uint16_t* value) noexcept
{
    if (int const status = CheckPointer(function, value, "value"))
        return status;
    // Value pointer first, then type: a NULL value gives 2 even when the object is of another
    // type; a failure of GetValue gives 1.
    if (int const status = CheckType<Enum>(function, source))
        return status;
    try {
        *value = static_cast<uint16_t>(static_cast<Enum const&>(source).GetValue<Dummy>());
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        RecordCaught(function, "%0%: failed to get the QOR enumerator: %1%",
                     "%0%: failed to get the QOR enumerator: generic exception object");
        return QOR_OBJECT_FAILURE;
    }
}

} // namespace

extern "C" {

uint32_t QorObjectEnumType(void)
{
    return typeId<Enum>;
}

bool QorObjectEnumInstanceOf(QorObject const* object)
{
    return InstanceOf<Enum>(object);
}

QorObject* QorObjectEnumCreate(uint16_t value)
{
    try {
        return MakeHandle(std::make_shared<Enum>(static_cast<Dummy>(value)));
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to create the QOR enumerator: %1%",
                     "%0%: failed to create the QOR enumerator: generic exception object");
        return nullptr;
    }
}

int QorObjectEnumSetValue(QorObject* object, uint16_t value)
{
    if (int const status = CheckHandle<Enum>(__func__, object))
        return status;
    try {
        // The type was checked above, so the cast is exact; the value is stored as Dummy with the
        // same 16 bits.
        static_cast<Enum&>(*SlotOf(object)).SetValue(static_cast<Dummy>(value));
        return QOR_OBJECT_SUCCESS;
    } catch (...) {
        RecordCaught(__func__, "%0%: failed to set the QOR object: %1%",
                     "%0%: failed to set the QOR object: generic exception object");
        return QOR_OBJECT_FAILURE;
    }
}

int QorObjectEnumGetValue(QorObject const* object, uint16_t* value)
{
    if (int const status = CheckPointer(__func__, value, "value"))
        return status;
    // With both pointers NULL, the record names `value`, as it is checked first.
    if (int const status = CheckPointer(__func__, object, "object"))
        return status;
    return Read(__func__, *SlotOf(object), value);
}

int QorObjectEnumConvertValue(QorObject* object, uint16_t* value)
{
    if (int const status = CheckPointer(__func__, object, "object"))
        return status;
    // The handle is consumed here, before Read can fail, so the caller loses it on every outcome
    // except a NULL object.
    auto const held = Take(object);
    return Read(__func__, *held, value);
}

} // extern "C"
