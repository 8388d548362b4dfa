/* Handles, owner counts, type names and status texts, from C. */
#include <qor/object/c/Object.h>
#include <qor/object/c/Scalar.h>

#include "Check.h"

static void StatusTexts(void)
{
    /* Each row pairs a status with the exact text expected for it. Negatives, including the most
       negative int (written as -2147483647 - 1 because 2147483648 does not fit in an int), and the
       first code past the known ones all map to fixed texts. */
    static struct {
        int status;
        char const* text;
    } const cases[] = {
        {-1, "The status was negative"},
        {-2147483647 - 1, "The status was negative"},
        {0, "The QOR API operation was a success"},
        {1, "A general failure occurred, check the logging file for more information"},
        {2, "A parameter for the QOR API call was invalid, check the logging file for more information"},
        {3, "An object was the incorrect type for the QOR API"},
        {4, "An argument was out of range in the API call"},
        {5, "Failed to allocate memory insdie the API function"},
        {6, "The status was greater than the number of status error messages"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char const* text = QorObjectStatusMessage(cases[i].status);
        /* A mismatch is printed with its status and the text actually returned, and failures is
           incremented directly, so the failing code shows in the output. */
        if (strcmp(text, cases[i].text) != 0) {
            printf("status %d: \"%s\"\n", cases[i].status, text);
            ++failures;
        }
    }
}

/* Each handle is one owner; the object lives until the last is released. */
static void ReferencesShareOneObject(void)
{
    QorObject* first = QorObjectBoolCreate(true);
    QorObject* second;
    bool value = false;
    CHECK(QorObjectReferenceCount(first) == 1);

    second = QorObjectReference(first);
    /* Reference gives a new handle distinct from the first, yet both report a count of 2, so both
       own the one object. */
    CHECK(second != NULL && second != first);
    CHECK(QorObjectReferenceCount(first) == 2);
    CHECK(QorObjectReferenceCount(second) == 2);
    CHECK(QorObjectType(second) == QorObjectType(first));

    /* The value is set through one handle and read through the other, which shows that the two
       share state. */
    CHECK(QorObjectBoolSet(first, false) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectBoolGet(second, &value) == QOR_OBJECT_SUCCESS && value == false);

    /* Releasing one handle drops the count to 1, and the other handle stays usable until its own
       release. */
    QorObjectRelease(first);
    CHECK(QorObjectReferenceCount(second) == 1);
    QorObjectRelease(second);
}

static void TypeOfABool(void)
{
    QorObject* object = QorObjectBoolCreate(false);
    CHECK(strcmp(QorObjectTypeName(object), "qor.object.Bool") == 0);
    CHECK(QorObjectType(object) == QorObjectBoolType());
    /* A real type is nonzero, which keeps it apart from the 0 that QorObjectType returns for NULL. */
    CHECK(QorObjectBoolType() != 0);
    QorObjectRelease(object);
}

static void NullHandlesWriteNoRecord(void)
{
    /* All five calls on NULL give an empty result (NULL or 0), and release does nothing. The
       record check confirms that none of them writes a record, unlike the typed functions that
       report a NULL object. */
    StartRecords();
    CHECK(QorObjectReference(NULL) == NULL);
    CHECK(QorObjectReferenceCount(NULL) == 0);
    QorObjectRelease(NULL);
    CHECK(QorObjectType(NULL) == 0);
    CHECK(QorObjectTypeName(NULL) == NULL);
    CHECK_NO_RECORD();
}

int main(void)
{
    StatusTexts();
    ReferencesShareOneObject();
    TypeOfABool();
    NullHandlesWriteNoRecord();
    return Finish("ObjectTest");
}
