/* Dictionaries, from C. Constrained dictionaries come only from C++ and are
 * tested there. */
#include <qor/object/c/Dictionary.h>
#include <qor/object/c/Array.h>
#include <qor/object/c/String.h>

#include "Check.h"

/* A non-String object yields a placeholder, so strcmp never sees NULL. */
static char const* TextOf(QorObject* object)
{
    char const* text = NULL;
    return QorObjectStringGet(object, &text) == QOR_OBJECT_SUCCESS ? text : "(not a string)";
}

static void CreateAndRead(void)
{
    QorObject* first = QorObjectStringCreate("one");
    QorObject* second = QorObjectStringCreate("two");
    /* `keep` adds an owner, and CreatePairs takes the first and second handles. The list ends with
       a NULL key. */
    QorObject* keep = QorObjectReference(second);
    QorObject* dictionary = QorObjectDictCreatePairs("a", first, "b", second, (char const*)NULL);
    /* A leading NULL key makes an empty dictionary. */
    QorObject* empty = QorObjectDictCreatePairs(NULL);

    CHECK(QorObjectDictInstanceOf(dictionary));
    CHECK(QorObjectDictType() == QorObjectType(dictionary));
    CHECK(strcmp(QorObjectTypeName(dictionary), "qor.object.Dictionary") == 0);
    CHECK(QorObjectDictSize(dictionary) == 2 && !QorObjectDictEmpty(dictionary));
    CHECK(QorObjectDictContainsKey(dictionary, "a"));
    CHECK(!QorObjectDictContainsKey(dictionary, "c"));
    CHECK(strcmp(TextOf(QorObjectDictPeek(dictionary, "a")), "one") == 0);
    /* ContainsObject compares identity, and `keep` is the same object as second. */
    CHECK(QorObjectDictContainsObject(dictionary, keep));
    /* The two handles are consumed: the dictionary and `keep` own the second. */
    CHECK(QorObjectReferenceCount(keep) == 2);
    CHECK(QorObjectDictPeek(dictionary, "b") != NULL);
    CHECK(QorObjectReferenceCount(QorObjectDictPeek(dictionary, "b")) == 2);

    /* NULL keys, missing keys, a NULL dictionary and a NULL object all fail quietly.
       DictEmpty(NULL) is false. */
    StartRecords();
    CHECK(!QorObjectDictContainsKey(dictionary, NULL));
    CHECK(QorObjectDictPeek(dictionary, NULL) == NULL);
    CHECK(QorObjectDictPeek(dictionary, "c") == NULL);
    CHECK(QorObjectDictPeek(NULL, "a") == NULL);
    CHECK(QorObjectDictSize(NULL) == 0 && !QorObjectDictEmpty(NULL));
    CHECK(!QorObjectDictContainsObject(dictionary, NULL));
    CHECK_NO_RECORD();

    {
        QorObject* lookalike = QorObjectStringCreate("two");
        /* An equal-text object that is not the stored one is not found. Asking a String for its
           size logs a type record and returns 0. */
        CHECK(!QorObjectDictContainsObject(dictionary, lookalike));
        StartRecords();
        CHECK(QorObjectDictSize(lookalike) == 0);
        CHECK_RECORD("QorObjectDictSize: the object parameter was not a qor.object.Dictionary: qor.object.String");
        QorObjectRelease(lookalike);
    }

    CHECK(QorObjectDictSize(empty) == 0 && QorObjectDictEmpty(empty));
    QorObjectRelease(empty);
    QorObjectRelease(keep);
    QorObjectRelease(dictionary);
}

static void CreateRefusesBadLists(void)
{
    QorObject* first = QorObjectStringCreate("one");
    QorObject* second = QorObjectStringCreate("two");
    QorObject* firstOwner = QorObjectReference(first);
    QorObject* secondOwner = QorObjectReference(second);

    StartRecords();
    /* A duplicate key refuses the whole list. */
    CHECK(QorObjectDictCreatePairs("a", first, "a", second, (char const*)NULL) == NULL);
    CHECK_RECORD("QorObjectDictCreatePairs: failed to create the QOR dictionary: Dictionary keys must be unique");
    /* Both handles were read, so both are gone. */
    CHECK(QorObjectReferenceCount(firstOwner) == 1 && QorObjectReferenceCount(secondOwner) == 1);

    StartRecords();
    /* A key followed by a NULL object ends the list early and fails. */
    CHECK(QorObjectDictCreatePairs("a", (QorObject*)NULL) == NULL);
    CHECK_RECORD("QorObjectDictCreatePairs: failed to create the QOR dictionary: Must provide key/object pairs");

    QorObjectRelease(firstOwner);
    QorObjectRelease(secondOwner);
}

static void SetAndInsert(void)
{
    QorObject* dictionary = QorObjectDictCreatePairs("a", QorObjectStringCreate("one"), (char const*)NULL);
    QorObject* entry = QorObjectDictPeek(dictionary, "a");

    StartRecords();
    /* Insert refuses an existing key, and the stored "one" stays. */
    CHECK(QorObjectDictInsertObject(dictionary, "a", QorObjectStringCreate("new")) == QOR_OBJECT_FAILURE);
    CHECK_RECORD("QorObjectDictInsertObject: could not insert array object: The key has already been inserted into the dictionary");
    CHECK(strcmp(TextOf(entry), "one") == 0);

    /* Set replaces in place: the borrowed handle shows the new object. */
    CHECK(QorObjectDictSetObject(dictionary, "a", QorObjectStringCreate("new")) == QOR_OBJECT_SUCCESS);
    CHECK(strcmp(TextOf(entry), "new") == 0);
    /* Set on a missing key adds it, so the dictionary now has a, b and c. */
    CHECK(QorObjectDictSetObject(dictionary, "b", QorObjectStringCreate("bee")) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectDictInsertObject(dictionary, "c", QorObjectStringCreate("sea")) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectDictSize(dictionary) == 3);
    CHECK(strcmp(TextOf(QorObjectDictPeek(dictionary, "c")), "sea") == 0);

    /* A NULL key or object costs the object handle. */
    {
        QorObject* object = QorObjectStringCreate("x");
        QorObject* owner = QorObjectReference(object);
        StartRecords();
        /* A NULL key fails when the std::string key is built, which gives QOR_OBJECT_FAILURE. The
           object's count goes from 2 back to 1, leaving only `owner`. */
        CHECK(QorObjectDictSetObject(dictionary, NULL, object) == QOR_OBJECT_FAILURE);
        CHECK_RECORD("QorObjectDictSetObject: could not set array object: basic_string: construction from null is not valid");
        CHECK(QorObjectReferenceCount(owner) == 1);
        StartRecords();
        /* A NULL object on a new key fails, and no "d" is added. */
        CHECK(QorObjectDictInsertObject(dictionary, "d", NULL) == QOR_OBJECT_FAILURE);
        CHECK_RECORD("QorObjectDictInsertObject: could not insert array object: The 'object' parameter was a NULL pointer");
        QorObjectRelease(owner);
    }
    CHECK(QorObjectDictSize(dictionary) == 3);
    QorObjectRelease(dictionary);
}

static void EarlyFailuresLeaveTheObject(void)
{
    QorObject* object = QorObjectStringCreate("kept");
    QorObject* array = QorObjectArrayCreateObjects(NULL);

    StartRecords();
    CHECK(QorObjectDictSetObject(NULL, "a", object) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectDictSetObject: the object parameter was NULL");
    StartRecords();
    CHECK(QorObjectDictInsertObject(array, "a", object) == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectDictInsertObject: the object parameter was not a qor.object.Dictionary: qor.object.Array");
    /* Early failures (a NULL or wrong-typed dictionary) leave the object with the caller at count
       1. */
    CHECK(strcmp(TextOf(object), "kept") == 0 && QorObjectReferenceCount(object) == 1);

    QorObjectRelease(array);
    QorObjectRelease(object);
}

static void EraseAndPop(void)
{
    QorObject* dictionary = QorObjectDictCreatePairs("a", QorObjectStringCreate("one"), "b",
                                                     QorObjectStringCreate("two"), (char const*)NULL);
    QorObject* popped;

    StartRecords();
    /* Erase and Pop on a missing key fail with a record naming the key. Pop on a NULL dictionary
       is silent. */
    CHECK(QorObjectDictErase(dictionary, "zz") == QOR_OBJECT_FAILURE);
    CHECK_RECORD("QorObjectDictErase: failed to erase the QOR object from the dictionary: Key was not found in the dictionary: zz");
    StartRecords();
    CHECK(QorObjectDictPopObject(dictionary, "zz") == NULL);
    CHECK_RECORD("QorObjectDictPopObject: could not get array object: Key was not found in the dictionary: zz");
    StartRecords();
    CHECK(QorObjectDictPopObject(NULL, "a") == NULL);
    CHECK_NO_RECORD();

    CHECK(QorObjectDictErase(dictionary, "a") == QOR_OBJECT_SUCCESS);
    CHECK(!QorObjectDictContainsKey(dictionary, "a"));
    /* Pop hands over the dictionary's reference, count 1, and the caller releases it. */
    popped = QorObjectDictPopObject(dictionary, "b");
    CHECK(strcmp(TextOf(popped), "two") == 0 && QorObjectReferenceCount(popped) == 1);
    CHECK(QorObjectDictEmpty(dictionary));
    QorObjectRelease(popped);

    /* Reserve, Set and Clear work on the emptied dictionary. Clear(NULL) gives INVALID_PARAMETER
       with a record. */
    CHECK(QorObjectDictReserve(dictionary, 100) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectDictSetObject(dictionary, "c", QorObjectStringCreate("sea")) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectDictClear(dictionary) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectDictEmpty(dictionary));
    StartRecords();
    CHECK(QorObjectDictClear(NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectDictClear: the object parameter was NULL");
    QorObjectRelease(dictionary);
}

int main(void)
{
    CreateAndRead();
    CreateRefusesBadLists();
    SetAndInsert();
    EarlyFailuresLeaveTheObject();
    EraseAndPop();
    /* The exit status reports whether any check failed. */
    return Finish("DictionaryTest");
}
