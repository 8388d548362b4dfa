/* C functions of text values. Texts cross as NUL-terminated C strings; a
 * text holding NUL bytes reads to C as ending at the first of them. */
#ifndef QOR_OBJECT_C_STRING_H
#define QOR_OBJECT_C_STRING_H

#include <qor/object/c/Object.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The type id of "qor.object.String". */
QOR_OBJECT_API uint32_t QorObjectStringType(void);
/* Whether the object is a String; false for NULL. */
QOR_OBJECT_API bool QorObjectStringInstanceOf(QorObject const* object);
/* A new owned handle on a copy of `value`; NULL for NULL or on failure. */
QOR_OBJECT_API QorObject* QorObjectStringCreate(char const* value);
/* Points `value` at the object's own text, valid until the object changes or
 * dies: 0; 2 for NULL; 3 for a non-String. */
QOR_OBJECT_API int QorObjectStringGet(QorObject const* object, char const** value);
/* Stores a copy of `value`: 0; 2 for NULL; 3 for a non-String; 5 when the
 * copy cannot be made (the text is then unchanged). */
QOR_OBJECT_API int QorObjectStringSet(QorObject* object, char const* value);
/* Copies the text into `buffer` of `size` bytes, always NUL-terminated, and
 * stores the size that holds the whole text with its NUL through `needed`
 * (which may be NULL). 0 when the text fit; 4 when it was cut (to size - 1
 * bytes; nothing is written when size is 0); 2 for NULL; 3 for a
 * non-String. Consumes the handle on every path but a NULL handle. */
QOR_OBJECT_API int QorObjectStringConvertBuffer(QorObject* object, char* buffer, size_t size, size_t* needed);
/* Points `value` at a new malloc'ed, NUL-terminated copy of the text, which
 * the caller frees with free(): 0; 2 for NULL; 3 for a non-String; 5 without
 * memory. Consumes the handle on every path but a NULL handle. */
QOR_OBJECT_API int QorObjectStringConvertAllocate(QorObject* object, char** value);

#ifdef __cplusplus
}
#endif

#endif
