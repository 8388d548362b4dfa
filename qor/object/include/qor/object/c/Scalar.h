/* C functions of the eleven scalar values: Bool, Int8 to Int64, UInt8 to
 * UInt64, Float and Double. Each kind P has the same six functions:
 *
 *   QorObjectPType        the constant type id of the kind
 *   QorObjectPInstanceOf  whether the handle's object is of the kind (false for NULL)
 *   QorObjectPCreate      a new owned handle on a new value, NULL on failure
 *   QorObjectPSet         stores the value: 0, 2 for NULL, 3 for another kind
 *   QorObjectPGet         reads the value: 0, 2 for a NULL handle or pointer, 3
 *   QorObjectPConvert     reads the value and consumes the handle: as Get, but
 *                         the handle is freed on every path but a NULL handle
 *
 * Values pass unchanged, floating-point ones bit for bit. Nothing is stored
 * through the pointer when a call fails. */
#ifndef QOR_OBJECT_C_SCALAR_H
#define QOR_OBJECT_C_SCALAR_H

#include <qor/object/c/Object.h>

#ifdef __cplusplus
extern "C" {
#endif

QOR_OBJECT_API uint32_t QorObjectBoolType(void);
QOR_OBJECT_API bool QorObjectBoolInstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectBoolCreate(bool value);
QOR_OBJECT_API int QorObjectBoolSet(QorObject* object, bool value);
QOR_OBJECT_API int QorObjectBoolGet(QorObject const* object, bool* value);
QOR_OBJECT_API int QorObjectBoolConvert(QorObject* object, bool* value);

QOR_OBJECT_API uint32_t QorObjectInt8Type(void);
QOR_OBJECT_API bool QorObjectInt8InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectInt8Create(int8_t value);
QOR_OBJECT_API int QorObjectInt8Set(QorObject* object, int8_t value);
QOR_OBJECT_API int QorObjectInt8Get(QorObject const* object, int8_t* value);
QOR_OBJECT_API int QorObjectInt8Convert(QorObject* object, int8_t* value);

QOR_OBJECT_API uint32_t QorObjectUInt8Type(void);
QOR_OBJECT_API bool QorObjectUInt8InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectUInt8Create(uint8_t value);
QOR_OBJECT_API int QorObjectUInt8Set(QorObject* object, uint8_t value);
QOR_OBJECT_API int QorObjectUInt8Get(QorObject const* object, uint8_t* value);
QOR_OBJECT_API int QorObjectUInt8Convert(QorObject* object, uint8_t* value);

QOR_OBJECT_API uint32_t QorObjectInt16Type(void);
QOR_OBJECT_API bool QorObjectInt16InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectInt16Create(int16_t value);
QOR_OBJECT_API int QorObjectInt16Set(QorObject* object, int16_t value);
QOR_OBJECT_API int QorObjectInt16Get(QorObject const* object, int16_t* value);
QOR_OBJECT_API int QorObjectInt16Convert(QorObject* object, int16_t* value);

QOR_OBJECT_API uint32_t QorObjectUInt16Type(void);
QOR_OBJECT_API bool QorObjectUInt16InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectUInt16Create(uint16_t value);
QOR_OBJECT_API int QorObjectUInt16Set(QorObject* object, uint16_t value);
QOR_OBJECT_API int QorObjectUInt16Get(QorObject const* object, uint16_t* value);
QOR_OBJECT_API int QorObjectUInt16Convert(QorObject* object, uint16_t* value);

QOR_OBJECT_API uint32_t QorObjectInt32Type(void);
QOR_OBJECT_API bool QorObjectInt32InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectInt32Create(int32_t value);
QOR_OBJECT_API int QorObjectInt32Set(QorObject* object, int32_t value);
QOR_OBJECT_API int QorObjectInt32Get(QorObject const* object, int32_t* value);
QOR_OBJECT_API int QorObjectInt32Convert(QorObject* object, int32_t* value);

QOR_OBJECT_API uint32_t QorObjectUInt32Type(void);
QOR_OBJECT_API bool QorObjectUInt32InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectUInt32Create(uint32_t value);
QOR_OBJECT_API int QorObjectUInt32Set(QorObject* object, uint32_t value);
QOR_OBJECT_API int QorObjectUInt32Get(QorObject const* object, uint32_t* value);
QOR_OBJECT_API int QorObjectUInt32Convert(QorObject* object, uint32_t* value);

QOR_OBJECT_API uint32_t QorObjectInt64Type(void);
QOR_OBJECT_API bool QorObjectInt64InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectInt64Create(int64_t value);
QOR_OBJECT_API int QorObjectInt64Set(QorObject* object, int64_t value);
QOR_OBJECT_API int QorObjectInt64Get(QorObject const* object, int64_t* value);
QOR_OBJECT_API int QorObjectInt64Convert(QorObject* object, int64_t* value);

QOR_OBJECT_API uint32_t QorObjectUInt64Type(void);
QOR_OBJECT_API bool QorObjectUInt64InstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectUInt64Create(uint64_t value);
QOR_OBJECT_API int QorObjectUInt64Set(QorObject* object, uint64_t value);
QOR_OBJECT_API int QorObjectUInt64Get(QorObject const* object, uint64_t* value);
QOR_OBJECT_API int QorObjectUInt64Convert(QorObject* object, uint64_t* value);

QOR_OBJECT_API uint32_t QorObjectFloatType(void);
QOR_OBJECT_API bool QorObjectFloatInstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectFloatCreate(float value);
QOR_OBJECT_API int QorObjectFloatSet(QorObject* object, float value);
QOR_OBJECT_API int QorObjectFloatGet(QorObject const* object, float* value);
QOR_OBJECT_API int QorObjectFloatConvert(QorObject* object, float* value);

QOR_OBJECT_API uint32_t QorObjectDoubleType(void);
QOR_OBJECT_API bool QorObjectDoubleInstanceOf(QorObject const* object);
QOR_OBJECT_API QorObject* QorObjectDoubleCreate(double value);
QOR_OBJECT_API int QorObjectDoubleSet(QorObject* object, double value);
QOR_OBJECT_API int QorObjectDoubleGet(QorObject const* object, double* value);
QOR_OBJECT_API int QorObjectDoubleConvert(QorObject* object, double* value);

#ifdef __cplusplus
}
#endif

#endif
