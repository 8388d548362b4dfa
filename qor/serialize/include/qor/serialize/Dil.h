/* C interface of the serialize library: reference-counted handles on one
 * typed text value, and the texts of the status codes.
 *
 * Every handle comes from QorSerializeDilCreate or QorSerializeDilReference
 * and goes back to QorSerializeDilRelease exactly once; the value dies with
 * its last handle. Handles on one value may be made and released from
 * different threads, but the value has no lock: while one thread changes it,
 * no other may read or change it through any handle. No function throws and
 * none crashes on a NULL handle. */
#ifndef QOR_SERIALIZE_DIL_H
#define QOR_SERIALIZE_DIL_H

#include <qor/serialize/Export.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What kind of text a value holds. The library gives only the two values
 * below; any other value a caller stores is kept and returned unchanged. */
enum QorSerializeDilType {
    QorSerializeDilTypeCleared = -1,
    QorSerializeDilTypeNew = 0,
    /* Keeps the whole signed 32-bit range valid. */
    QorSerializeDilTypeLast = 0x7FFFFFFF
};

/* Status codes of the functions that return one. */
typedef int QorSerializeStatus;
#define QOR_SERIALIZE_SUCCESS 0
#define QOR_SERIALIZE_FAILURE 1
#define QOR_SERIALIZE_INVALID_ARGUMENT 2

typedef struct QorSerializeDil* QorSerializeDilHandle;

/* A new handle on a new value (type 0, empty text); NULL without memory. */
QOR_SERIALIZE_API QorSerializeDilHandle QorSerializeDilCreate(void);
/* A new handle on the value of `handle`; NULL for NULL or without memory. */
QOR_SERIALIZE_API QorSerializeDilHandle QorSerializeDilReference(QorSerializeDilHandle handle);
/* Frees the handle, and the value with its last handle. NULL is ignored. */
QOR_SERIALIZE_API void QorSerializeDilRelease(QorSerializeDilHandle handle);
/* How many handles share the value; 0 for NULL. */
QOR_SERIALIZE_API long QorSerializeDilReferenceCount(QorSerializeDilHandle handle);
/* Stores `type`, then a copy of `text`. 2 for a NULL handle or text (nothing
 * changes), 1 when the copy cannot be made (the type is then stored). */
QOR_SERIALIZE_API QorSerializeStatus QorSerializeDilSet(QorSerializeDilHandle handle, enum QorSerializeDilType type,
                                                        char const* text);
/* Type -1 and the empty text. NULL is ignored. */
QOR_SERIALIZE_API void QorSerializeDilClear(QorSerializeDilHandle handle);
/* The text, owned by the value and valid until it changes; NULL for NULL. */
QOR_SERIALIZE_API char const* QorSerializeDilGet(QorSerializeDilHandle handle);
/* The text's length in bytes; 0 for NULL. */
QOR_SERIALIZE_API size_t QorSerializeDilSize(QorSerializeDilHandle handle);
/* The stored type; -1 for NULL. */
QOR_SERIALIZE_API enum QorSerializeDilType QorSerializeDilType(QorSerializeDilHandle handle);

/* A constant text for any status code. */
QOR_SERIALIZE_API char const* QorSerializeStatusMessage(int status);

#ifdef __cplusplus
}
#endif

#endif
