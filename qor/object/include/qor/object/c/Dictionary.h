/* C functions of dictionaries, objects under unique text keys with an
 * element constraint that every store checks. Keys are NUL-terminated C
 * strings; a NULL key where one is needed fails the call with status 1.
 *
 * SetObject and InsertObject consume their object handle, failure included,
 * unless the dictionary handle is NULL (2) or not a dictionary (3): then the
 * caller keeps it.
 *
 * QorObjectDictPeek hands out a borrowed handle on an entry's object: only
 * read it, and only while that entry exists; SetObject on its key keeps the
 * entry, which then holds the new object. */
#ifndef QOR_OBJECT_C_DICTIONARY_H
#define QOR_OBJECT_C_DICTIONARY_H

#include <qor/object/c/Object.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The type id of "qor.object.Dictionary". */
QOR_OBJECT_API uint32_t QorObjectDictType(void);
/* Whether the object is a dictionary; false for NULL. */
QOR_OBJECT_API bool QorObjectDictInstanceOf(QorObject const* object);
/* Entry count and emptiness; 0 (false) for NULL or a non-dictionary. */
QOR_OBJECT_API size_t QorObjectDictSize(QorObject const* dictionary);
QOR_OBJECT_API bool QorObjectDictEmpty(QorObject const* dictionary);
/* Whether an entry has the key; false for a NULL key. */
QOR_OBJECT_API bool QorObjectDictContainsKey(QorObject const* dictionary, char const* key);
/* Whether an entry holds the very object of `object` (identity, not value). */
QOR_OBJECT_API bool QorObjectDictContainsObject(QorObject const* dictionary, QorObject const* object);
/* A borrowed handle on the object under `key`; NULL when there is none. */
QOR_OBJECT_API QorObject* QorObjectDictPeek(QorObject* dictionary, char const* key);
/* Buckets for `count` entries: 0, or 1 when they cannot be had. */
QOR_OBJECT_API int QorObjectDictReserve(QorObject* dictionary, size_t count);
/* Releases every entry: 0. */
QOR_OBJECT_API int QorObjectDictClear(QorObject* dictionary);
/* Removes the entry: 0, or 1 for a missing key. */
QOR_OBJECT_API int QorObjectDictErase(QorObject* dictionary, char const* key);
/* Stores under the key, adding or replacing the entry: 0, or 1 for an object
 * the constraint refuses. */
QOR_OBJECT_API int QorObjectDictSetObject(QorObject* dictionary, char const* key, QorObject* object);
/* Adds an entry: 0, or 1 for an existing key or a refused object. */
QOR_OBJECT_API int QorObjectDictInsertObject(QorObject* dictionary, char const* key, QorObject* object);
/* Takes the entry out and hands its object out as a new owned handle; NULL
 * when there is none. */
QOR_OBJECT_API QorObject* QorObjectDictPopObject(QorObject* dictionary, char const* key);
/* A new dictionary of key, handle pairs, ended by a NULL key; every handle
 * read is consumed. NULL on failure (a missing handle, a repeated key). */
QOR_OBJECT_API QorObject* QorObjectDictCreatePairs(char const* key, ...);

#ifdef __cplusplus
}
#endif

#endif
