/* C interface of the object model: opaque handles, status codes and the
 * functions every kind of value shares.
 *
 * A QorObject* is an owned handle when a function whose name holds "Create",
 * QorObjectReference or a function that takes an object out of a container
 * made it: the caller gives it back exactly once, to QorObjectRelease or to a
 * function that consumes it (every function with "Convert" in its name, and
 * the element arguments of the array and dictionary functions). A consuming
 * function frees the handle on every path, failures included, except when it
 * returns 2 for a NULL handle (the Convert functions) or 2 or 3 for the
 * container handle (the array and dictionary functions). A borrowed handle
 * (from QorObjectArrayPeek or QorObjectDictPeek) points into its container;
 * it is only read and never released or consumed.
 *
 * No function throws. Failures return a status code (or NULL, 0, false) and
 * write an error record on the logger "qor.object". Handles on one object may
 * be made and released from different threads; the object itself has no
 * lock, so callers serialise every other use of it. */
#ifndef QOR_OBJECT_C_OBJECT_H
#define QOR_OBJECT_C_OBJECT_H

#include <qor/object/Export.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QorObject QorObject;

/* Status codes of the functions that return one. */
#define QOR_OBJECT_SUCCESS 0
#define QOR_OBJECT_FAILURE 1
#define QOR_OBJECT_INVALID_PARAMETER 2
#define QOR_OBJECT_INCORRECT_TYPE 3
#define QOR_OBJECT_OUT_OF_RANGE 4
#define QOR_OBJECT_ALLOCATION_FAILURE 5

/* A new owned handle on the same object; NULL for NULL or without memory. */
QOR_OBJECT_API QorObject* QorObjectReference(QorObject* object);
/* How many owners the object has (handles, container slots, C++ owners);
 * 0 for NULL. */
QOR_OBJECT_API int64_t QorObjectReferenceCount(QorObject const* object);
/* Frees an owned handle, and the object with its last owner. NULL is ignored. */
QOR_OBJECT_API void QorObjectRelease(QorObject* object);
/* The object's type id; 0 for NULL. */
QOR_OBJECT_API uint32_t QorObjectType(QorObject const* object);
/* The name the object's type is registered under, valid while it stays
 * registered; NULL for NULL or an unregistered type. */
QOR_OBJECT_API char const* QorObjectTypeName(QorObject const* object);
/* A constant text for any status code. */
QOR_OBJECT_API char const* QorObjectStatusMessage(int status);

#ifdef __cplusplus
}
#endif

#endif
