/* C functions of enumeration values. The interface has one enumeration of
 * its own, "qor.object.enum.Dummy", whose values pass as unsigned 16-bit
 * numbers: Create makes values of it, and Set, Get and ConvertValue refuse an
 * Enum of any other enumeration with status 1. */
#ifndef QOR_OBJECT_C_ENUM_H
#define QOR_OBJECT_C_ENUM_H

#include <qor/object/c/Object.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The type id of "qor.object.Enum". */
QOR_OBJECT_API uint32_t QorObjectEnumType(void);
/* Whether the object is an Enum, of any enumeration; false for NULL. */
QOR_OBJECT_API bool QorObjectEnumInstanceOf(QorObject const* object);
/* A new owned handle on a new Enum holding `value`; NULL on failure. */
QOR_OBJECT_API QorObject* QorObjectEnumCreate(uint16_t value);
/* 0; 2 for NULL; 3 for a non-Enum; 1 for an Enum of another enumeration. */
QOR_OBJECT_API int QorObjectEnumSetValue(QorObject* object, uint16_t value);
/* The low 16 bits of the value; statuses as SetValue. */
QOR_OBJECT_API int QorObjectEnumGetValue(QorObject const* object, uint16_t* value);
/* As GetValue, and consumes the handle on every path but a NULL handle. */
QOR_OBJECT_API int QorObjectEnumConvertValue(QorObject* object, uint16_t* value);

#ifdef __cplusplus
}
#endif

#endif
