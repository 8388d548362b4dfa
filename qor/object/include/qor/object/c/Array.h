/* C functions of arrays, ordered lists of objects under an element
 * constraint that every store checks.
 *
 * The element functions (SetObject, InsertObject, AppendObject,
 * PrependObject) consume their element handle, failure included, unless the
 * array handle is NULL (2) or not an array (3): then the caller keeps it.
 * They return 4 for an index out of range and 1 for a refused element.
 *
 * QorObjectArrayPeek hands out a borrowed handle on an element slot: only
 * read it, and only while the array neither grows, shrinks nor reserves;
 * QorObjectReference turns it into a handle of one's own. */
#ifndef QOR_OBJECT_C_ARRAY_H
#define QOR_OBJECT_C_ARRAY_H

#include <qor/object/c/Object.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The type id of "qor.object.Array". */
QOR_OBJECT_API uint32_t QorObjectArrayType(void);
/* Whether the object is an array; false for NULL. */
QOR_OBJECT_API bool QorObjectArrayInstanceOf(QorObject const* object);
/* Element count, slot count and emptiness; 0 (false) for NULL or a non-array. */
QOR_OBJECT_API size_t QorObjectArraySize(QorObject const* array);
QOR_OBJECT_API size_t QorObjectArrayCapacity(QorObject const* array);
QOR_OBJECT_API bool QorObjectArrayEmpty(QorObject const* array);
/* Whether an element is the very object of `object` (identity, not value). */
QOR_OBJECT_API bool QorObjectArrayContains(QorObject const* array, QorObject const* object);
/* A borrowed handle on the element at `index`; NULL when there is none. */
QOR_OBJECT_API QorObject* QorObjectArrayPeek(QorObject* array, size_t index);
/* Capacity of at least `count` elements: 0, or 1 when it cannot be had. */
QOR_OBJECT_API int QorObjectArrayReserve(QorObject* array, size_t count);
/* Capacity down to the size: 0. */
QOR_OBJECT_API int QorObjectArrayShrink(QorObject* array);
/* Releases every element, keeping the capacity: 0. */
QOR_OBJECT_API int QorObjectArrayClear(QorObject* array);
/* Removes the element at `index`: 0, or 1 for an index out of range. */
QOR_OBJECT_API int QorObjectArrayErase(QorObject* array, size_t index);
/* Replaces the element at `index` (below the size). */
QOR_OBJECT_API int QorObjectArraySetObject(QorObject* array, size_t index, QorObject* object);
/* Inserts before `index` (up to the size, which appends). */
QOR_OBJECT_API int QorObjectArrayInsertObject(QorObject* array, size_t index, QorObject* object);
QOR_OBJECT_API int QorObjectArrayAppendObject(QorObject* array, QorObject* object);
QOR_OBJECT_API int QorObjectArrayPrependObject(QorObject* array, QorObject* object);
/* Take an element out and hand it out as a new owned handle; NULL when
 * there is none. */
QOR_OBJECT_API QorObject* QorObjectArrayPopObject(QorObject* array, size_t index);
QOR_OBJECT_API QorObject* QorObjectArrayPopFrontObject(QorObject* array);
QOR_OBJECT_API QorObject* QorObjectArrayPopBackObject(QorObject* array);
/* A new array of the given handles in order, ended by NULL; every handle read
 * is consumed. NULL on failure. */
QOR_OBJECT_API QorObject* QorObjectArrayCreateObjects(QorObject* first, ...);

#ifdef __cplusplus
}
#endif

#endif
