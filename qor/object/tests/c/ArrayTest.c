/* Arrays, from C. Constrained arrays come only from C++ and are tested
 * there. */
#include <qor/object/c/Array.h>
#include <qor/object/c/Dictionary.h>
#include <qor/object/c/String.h>

#include "Check.h"

/* A non-String object yields a placeholder instead of NULL, so strcmp always gets a string. */
static char const* TextOf(QorObject* object)
{
    char const* text = NULL;
    return QorObjectStringGet(object, &text) == QOR_OBJECT_SUCCESS ? text : "(not a string)";
}

/* A new array of the Strings "a", "b", "c". */
static QorObject* Abc(void)
{
    /* The variadic list ends with NULL cast to QorObject*. The array takes over each new string's
       handle, so each element's count is 1. */
    return QorObjectArrayCreateObjects(QorObjectStringCreate("a"), QorObjectStringCreate("b"),
                                       QorObjectStringCreate("c"), (QorObject*)NULL);
}

static void CreateAndRead(void)
{
    QorObject* array = Abc();
    /* A leading NULL makes an empty array. */
    QorObject* empty = QorObjectArrayCreateObjects(NULL);
    CHECK(QorObjectArrayInstanceOf(array));
    CHECK(QorObjectArrayType() == QorObjectType(array));
    CHECK(strcmp(QorObjectTypeName(array), "qor.object.Array") == 0);
    CHECK(QorObjectArraySize(array) == 3);
    CHECK(!QorObjectArrayEmpty(array));
    CHECK(strcmp(TextOf(QorObjectArrayPeek(array, 0)), "a") == 0);
    CHECK(strcmp(TextOf(QorObjectArrayPeek(array, 1)), "b") == 0);
    CHECK(strcmp(TextOf(QorObjectArrayPeek(array, 2)), "c") == 0);
    /* A borrowed handle adds no owner. */
    CHECK(QorObjectReferenceCount(QorObjectArrayPeek(array, 1)) == 1);

    /* None of these calls may write a record. Empty(NULL) returns false, so "not empty" does not
       imply elements. */
    StartRecords();
    CHECK(QorObjectArrayPeek(array, 3) == NULL);
    CHECK(QorObjectArrayPeek(NULL, 0) == NULL);
    CHECK(QorObjectArrayPeek(QorObjectArrayPeek(array, 0), 0) == NULL);
    CHECK(QorObjectArraySize(NULL) == 0);
    CHECK(!QorObjectArrayEmpty(NULL));
    CHECK_NO_RECORD();

    CHECK(QorObjectArraySize(empty) == 0 && QorObjectArrayEmpty(empty));
    QorObjectRelease(empty);
    QorObjectRelease(array);
}

static void InsertSetErase(void)
{
    QorObject* array = Abc();
    QorObject* element = QorObjectStringCreate("d");

    /* Inserting at index 3, equal to the size, appends. */
    CHECK(QorObjectArrayInsertObject(array, 3, element) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectArraySize(array) == 4 && strcmp(TextOf(QorObjectArrayPeek(array, 3)), "d") == 0);

    /* Out of range: 4, and the element handle is consumed all the same. */
    element = QorObjectStringCreate("e");
    StartRecords();
    /* Index 5 lies past the end of a 4-element array. */
    CHECK(QorObjectArrayInsertObject(array, 5, element) == QOR_OBJECT_OUT_OF_RANGE);
    CHECK_RECORD("QorObjectArrayInsertObject: could not insert array object: The index is out of range: 5 >= 4");
    element = QorObjectStringCreate("e");
    StartRecords();
    /* Set needs an existing slot, so index 4, the size, fails even though Insert accepts it. */
    CHECK(QorObjectArraySetObject(array, 4, element) == QOR_OBJECT_OUT_OF_RANGE);
    CHECK_RECORD("QorObjectArraySetObject: could not set array object: The index is out of range: 4 >= 4");
    /* Erase maps the same failure to 1. */
    StartRecords();
    CHECK(QorObjectArrayErase(array, 4) == QOR_OBJECT_FAILURE);
    CHECK_RECORD("QorObjectArrayErase: failed to erase the QOR object from the array: The index is out of range: 4 >= 4");
    /* The failed calls left the size unchanged. */
    CHECK(QorObjectArraySize(array) == 4);

    /* Setting keeps the slot: a borrowed handle shows the new element. */
    {
        QorObject* slot = QorObjectArrayPeek(array, 1);
        CHECK(QorObjectArraySetObject(array, 1, QorObjectStringCreate("B")) == QOR_OBJECT_SUCCESS);
        CHECK(strcmp(TextOf(slot), "B") == 0);
    }
    /* Trace: [a,B,c,d] becomes [0,a,B,c,d] after the prepend, then [0,a,B,c,d,z] after the append.
       Erasing index 2 drops B, leaving [0,a,c,d,z]. */
    CHECK(QorObjectArrayPrependObject(array, QorObjectStringCreate("0")) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectArrayAppendObject(array, QorObjectStringCreate("z")) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectArrayErase(array, 2) == QOR_OBJECT_SUCCESS);
    {
        static char const* const expected[] = {"0", "a", "c", "d", "z"};
        size_t i;
        CHECK(QorObjectArraySize(array) == 5);
        for (i = 0; i < 5; ++i)
            CHECK(strcmp(TextOf(QorObjectArrayPeek(array, i)), expected[i]) == 0);
    }
    QorObjectRelease(array);
}

/* A NULL or wrong-typed array fails before the element is taken, unlike the out-of-range calls
   above, which consume it. */
static void EarlyFailuresLeaveTheElement(void)
{
    QorObject* element = QorObjectStringCreate("kept");
    QorObject* dictionary = QorObjectDictCreatePairs(NULL);

    StartRecords();
    CHECK(QorObjectArraySetObject(NULL, 0, element) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectArraySetObject: the object parameter was NULL");
    StartRecords();
    CHECK(QorObjectArrayAppendObject(dictionary, element) == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectArrayAppendObject: the object parameter was not a qor.object.Array: qor.object.Dictionary");
    /* Still the caller's. */
    CHECK(strcmp(TextOf(element), "kept") == 0 && QorObjectReferenceCount(element) == 1);

    {
        QorObject* array = QorObjectArrayCreateObjects(NULL);
        StartRecords();
        /* A NULL element on a valid array gives QOR_OBJECT_FAILURE, not INVALID_PARAMETER, and
           adds nothing. */
        CHECK(QorObjectArrayAppendObject(array, NULL) == QOR_OBJECT_FAILURE);
        CHECK_RECORD("QorObjectArrayAppendObject: could not append array object: The 'object' parameter was a NULL pointer");
        CHECK(QorObjectArrayEmpty(array));
        QorObjectRelease(array);
    }
    QorObjectRelease(dictionary);
    QorObjectRelease(element);
}

static void Pops(void)
{
    QorObject* array = Abc();
    QorObject* popped;

    /* A pop hands the array's reference to the caller, with count 1, and the caller must release
       it. Trace on [a,b,c]: index 1 gives b, the front gives a, the back gives c. */
    popped = QorObjectArrayPopObject(array, 1);
    CHECK(strcmp(TextOf(popped), "b") == 0 && QorObjectReferenceCount(popped) == 1);
    QorObjectRelease(popped);
    popped = QorObjectArrayPopFrontObject(array);
    CHECK(strcmp(TextOf(popped), "a") == 0);
    QorObjectRelease(popped);
    popped = QorObjectArrayPopBackObject(array);
    CHECK(strcmp(TextOf(popped), "c") == 0);
    QorObjectRelease(popped);
    CHECK(QorObjectArrayEmpty(array));

    StartRecords();
    /* An index pop on an empty array returns NULL without a record, while the back and front pops
       below log one. */
    CHECK(QorObjectArrayPopObject(array, 0) == NULL);
    CHECK_NO_RECORD();
    StartRecords();
    CHECK(QorObjectArrayPopBackObject(array) == NULL);
    CHECK_RECORD("QorObjectArrayPopBackObject: could not pop object at the back of the array: The array has no elements to pop the last element");
    StartRecords();
    CHECK(QorObjectArrayPopFrontObject(array) == NULL);
    CHECK_RECORD("QorObjectArrayPopFrontObject: could not pop object at the front of the array: The array has no elements to pop the first element");
    {
        QorObject* text = QorObjectStringCreate("x");
        StartRecords();
        /* Wrong-typed and NULL arrays make these pops return NULL silently. */
        CHECK(QorObjectArrayPopBackObject(text) == NULL);
        CHECK(QorObjectArrayPopFrontObject(NULL) == NULL);
        CHECK_NO_RECORD();
        QorObjectRelease(text);
    }
    QorObjectRelease(array);
}

static void ContainsByIdentity(void)
{
    QorObject* array = Abc();
    /* QorObjectReference adds an owner, so `second` is released separately at the end. */
    QorObject* second = QorObjectReference(QorObjectArrayPeek(array, 1));
    QorObject* lookalike = QorObjectStringCreate("b");

    /* Contains compares identity: the same object is found, but an equal-text "b" is not. */
    CHECK(QorObjectArrayContains(array, second));
    CHECK(QorObjectArrayContains(array, QorObjectArrayPeek(array, 2)));
    CHECK(!QorObjectArrayContains(array, lookalike));
    StartRecords();
    /* NULL arguments return false without a record, while a non-array logs one. */
    CHECK(!QorObjectArrayContains(array, NULL));
    CHECK(!QorObjectArrayContains(NULL, second));
    CHECK_NO_RECORD();
    StartRecords();
    CHECK(!QorObjectArrayContains(lookalike, second));
    CHECK_RECORD("QorObjectArrayContains: the object parameter was not a qor.object.Array: qor.object.String");

    QorObjectRelease(lookalike);
    QorObjectRelease(second);
    QorObjectRelease(array);
}

static void Capacity(void)
{
    QorObject* array = QorObjectArrayCreateObjects(NULL);
    QorObject* full = Abc();
    CHECK(QorObjectArrayReserve(array, 10) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectArrayCapacity(array) >= 10 && QorObjectArraySize(array) == 0);
    CHECK(QorObjectArrayShrink(array) == QOR_OBJECT_SUCCESS);
    /* Shrinking an empty array brings its capacity to 0. */
    CHECK(QorObjectArrayCapacity(array) == 0);

    StartRecords();
    /* A reserve of the largest size_t fails inside vector::reserve, and the call returns
       QOR_OBJECT_FAILURE. */
    CHECK(QorObjectArrayReserve(array, (size_t)-1) == QOR_OBJECT_FAILURE);
    CHECK_RECORD("QorObjectArrayReserve: failed to reserve memory for the QOR object array: vector::reserve");

    CHECK(QorObjectArrayReserve(full, 20) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectArrayClear(full) == QOR_OBJECT_SUCCESS);
    /* Clear removes the elements but keeps the reserved capacity. */
    CHECK(QorObjectArrayEmpty(full) && QorObjectArrayCapacity(full) >= 20);

    StartRecords();
    CHECK(QorObjectArrayClear(NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectArrayClear: the object parameter was NULL");
    QorObjectRelease(full);
    QorObjectRelease(array);
}

int main(void)
{
    CreateAndRead();
    InsertSetErase();
    EarlyFailuresLeaveTheElement();
    Pops();
    ContainsByIdentity();
    Capacity();
    /* The exit status reports whether any check in the program failed. */
    return Finish("ArrayTest");
}
