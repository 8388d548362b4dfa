/*
 * Implements the C functions of eleven scalar kinds from one template: the macro stamps out six
 * extern "C" functions per kind, each forwarding to Scalar<T> with its own __func__ for the
 * records. Get and Convert both end in Read, which checks the value pointer and the type before
 * copying the stored value; Convert consumes the handle first, so once the handle is non-NULL it
 * is gone on any outcome.
 */
#include <qor/object/c/Scalar.h>

#include <qor/object/Primitive.h>

#include "c/Handle.h"

#include <type_traits>

// Compilation stops on a platform where these fixed-width types are other builtin types, for
// example where int64_t is long long.
static_assert(std::is_same_v<int8_t, signed char> && std::is_same_v<int64_t, long> && std::is_same_v<uint64_t, unsigned long>,
              "the C value types are the object model's own");

namespace qor::object::c {

namespace {

// The six functions of one scalar kind; `function` is the C function's name
// for the records.
template <typename T>
struct Scalar {
    using Value = Primitive<T, Object>;

    static QorObject* Create(char const* function, T value, char const* format, char const* generic) noexcept
    {
        try {
            // Any exception, such as std::bad_alloc, becomes NULL with a record.
            return MakeHandle(std::make_shared<Value>(value));
        } catch (...) {
            RecordCaught(function, format, generic);
            return nullptr;
        }
    }

    static int Set(char const* function, QorObject* object, T value) noexcept
    {
        if (int const status = CheckHandle<Value>(function, object))
            return status;
        // Through the virtual setter, so that a subclass sees the change; a
        // subclass may also refuse it.
        try {
            // The handle's type was checked above, so the static cast is exact.
            static_cast<Value&>(*SlotOf(object)).Set(value);
            return QOR_OBJECT_SUCCESS;
        } catch (...) {
            // false makes even std::out_of_range give 1, not 4.
            return StatusOfCaught(function, "%0%: failed to set the QOR object: %1%",
                                  "%0%: failed to set the QOR object: generic exception object", false);
        }
    }

    // Reads an object already found not NULL.
    static int Read(char const* function, Object const& source, T* value) noexcept
    {
        if (int const status = CheckPointer(function, value, "value"))
            return status;
        if (int const status = CheckType<Value>(function, source))
            return status;
        *value = static_cast<Value const&>(source).value;
        return QOR_OBJECT_SUCCESS;
    }

    // The floating-point and boolean kinds test the value pointer first.
    static int Get(char const* function, QorObject const* object, T* value) noexcept
    {
        // For bool, float and double with both pointers NULL, the record names `value`; the
        // integer kinds name `object`.
        constexpr bool valueFirst = std::is_floating_point_v<T> || std::is_same_v<T, bool>;
        if (int const status = valueFirst ? CheckPointer(function, value, "value") : QOR_OBJECT_SUCCESS)
            return status;
        if (int const status = CheckPointer(function, object, "object"))
            return status;
        return Read(function, *SlotOf(object), value);
    }

    static int Convert(char const* function, QorObject* object, T* value) noexcept
    {
        if (int const status = CheckPointer(function, object, "object"))
            return status;
        // Taken before Read's checks, so a NULL value or another type still frees the handle and
        // drops its reference.
        Slot const held = Take(object);
        return Read(function, *held, value);
    }
};

} // namespace

} // namespace qor::object::c

using namespace qor::object::c;

// For example, QOR_OBJECT_SCALAR(Int8, int8_t, "8-bit integer") defines QorObjectInt8Type,
// ...InstanceOf, ...Create, ...Set, ...Get and ...Convert, with the create record reading "failed
// to create the QOR 8-bit integer".
#define QOR_OBJECT_SCALAR(P, T, what)                                                                           \
    uint32_t QorObject##P##Type(void) { return typeId<Scalar<T>::Value>; }                                    \
    bool QorObject##P##InstanceOf(QorObject const* object) { return InstanceOf<Scalar<T>::Value>(object); }           \
    QorObject* QorObject##P##Create(T value)                                                                    \
    {                                                                                                           \
        return Scalar<T>::Create(__func__, value, "%0%: failed to create the QOR " what ": %1%",                \
                                 "%0%: failed to create the QOR " what ": generic exception object");           \
    }                                                                                                           \
    int QorObject##P##Set(QorObject* object, T value) { return Scalar<T>::Set(__func__, object, value); }      \
    int QorObject##P##Get(QorObject const* object, T* value) { return Scalar<T>::Get(__func__, object, value); } \
    int QorObject##P##Convert(QorObject* object, T* value) { return Scalar<T>::Convert(__func__, object, value); }

extern "C" {

QOR_OBJECT_SCALAR(Bool, bool, "boolean")
QOR_OBJECT_SCALAR(Int8, int8_t, "8-bit integer")
QOR_OBJECT_SCALAR(UInt8, uint8_t, "8-bit unsigned integer")
QOR_OBJECT_SCALAR(Int16, int16_t, "16-bit integer")
QOR_OBJECT_SCALAR(UInt16, uint16_t, "16-bit unsigned integer")
QOR_OBJECT_SCALAR(Int32, int32_t, "32-bit integer")
QOR_OBJECT_SCALAR(UInt32, uint32_t, "32-bit unsigned integer")
QOR_OBJECT_SCALAR(Int64, int64_t, "64-bit integer")
QOR_OBJECT_SCALAR(UInt64, uint64_t, "64-bit unsigned integer")
QOR_OBJECT_SCALAR(Float, float, "float")
QOR_OBJECT_SCALAR(Double, double, "double")

} // extern "C"
