/* Text values, from C. */
#include <qor/object/c/String.h>
#include <qor/object/c/Scalar.h>

#include "Check.h"

static void CreateGetSet(void)
{
    QorObject* object = QorObjectStringCreate("abc");
    char const* text = NULL;
    CHECK(QorObjectStringInstanceOf(object));
    CHECK(QorObjectStringType() == QorObjectType(object));
    CHECK(strcmp(QorObjectTypeName(object), "qor.object.String") == 0);
    /* Comparing 4 bytes also checks the terminating NUL after "abc". */
    CHECK(QorObjectStringGet(object, &text) == QOR_OBJECT_SUCCESS && memcmp(text, "abc", 4) == 0);
    CHECK(QorObjectStringSet(object, "xyz") == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectStringGet(object, &text) == QOR_OBJECT_SUCCESS && strcmp(text, "xyz") == 0);
    QorObjectRelease(object);

    /* An empty text still gives a valid object, whose text is a lone NUL. */
    object = QorObjectStringCreate("");
    CHECK(QorObjectStringGet(object, &text) == QOR_OBJECT_SUCCESS && text[0] == '\0');
    QorObjectRelease(object);
}

static void NullAndOtherTypes(void)
{
    QorObject* object = QorObjectStringCreate("abc");
    QorObject* number = QorObjectUInt8Create(200);
    char const* text = NULL;
    uint8_t value = 0;
    CHECK(!QorObjectStringInstanceOf(NULL));
    CHECK(!QorObjectStringInstanceOf(number));

    StartRecords();
    /* Create(NULL) returns no object; its record adds the standard library's exception text to the
       failure message. */
    CHECK(QorObjectStringCreate(NULL) == NULL);
    CHECK_RECORD("QorObjectStringCreate: failed to create the QOR string: basic_string: construction from null is not valid");

    StartRecords();
    CHECK(QorObjectStringGet(NULL, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringGet: the object parameter was NULL");
    StartRecords();
    /* The NULL handle in the previous call was reported as the object, so Get tests the handle
       before the pointer. */
    CHECK(QorObjectStringGet(object, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringGet: the value parameter was NULL");
    StartRecords();
    /* A NULL text for Set is refused as an invalid parameter, before any text is stored. */
    CHECK(QorObjectStringSet(object, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringSet: the value parameter was NULL");

    StartRecords();
    CHECK(QorObjectStringSet(number, "7") == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectStringSet: the object parameter was not a qor.object.String: qor.object.UInt8");
    /* The number still holds 200, so the refused Set did not write into it. */
    CHECK(QorObjectUInt8Get(number, &value) == QOR_OBJECT_SUCCESS && value == 200);
    StartRecords();
    /* The text stays NULL, so the refused Get writes nothing through the pointer. */
    CHECK(QorObjectStringGet(number, &text) == QOR_OBJECT_INCORRECT_TYPE && text == NULL);
    CHECK_RECORD("QorObjectStringGet: the object parameter was not a qor.object.String: qor.object.UInt8");

    /* After every refusal the String still holds "abc". */
    CHECK(QorObjectStringGet(object, &text) == QOR_OBJECT_SUCCESS && strcmp(text, "abc") == 0);
    QorObjectRelease(number);
    QorObjectRelease(object);
}

/* The buffer always ends in a NUL, and the size that would have held the
 * whole text is reported when it does not fit. */
static void ConvertIntoABuffer(void)
{
    /* Each row gives a text, a buffer size, the expected status and all 11 bytes expected in the
       buffer afterwards. For "abc" with a size of 3, two characters and a NUL are written, the
       rest stays '#', and OUT_OF_RANGE is returned. With a size of 0, nothing is written at all. */
    static struct {
        char const* text;
        size_t size;
        int status;
        char const* written;
    } const cases[] = {
        {"abc", 10, QOR_OBJECT_SUCCESS, "abc\0#######"},
        {"abc", 4, QOR_OBJECT_SUCCESS, "abc\0#######"},
        {"abc", 3, QOR_OBJECT_OUT_OF_RANGE, "ab\0########"},
        {"abc", 1, QOR_OBJECT_OUT_OF_RANGE, "\0##########"},
        {"abc", 0, QOR_OBJECT_OUT_OF_RANGE, "###########"},
        {"", 1, QOR_OBJECT_SUCCESS, "\0##########"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char buffer[11];
        size_t needed = 0;
        int status;
        /* Filling the buffer with '#' makes any byte beyond the size given to Convert show up if
           it is touched. */
        memset(buffer, '#', sizeof buffer);
        StartRecords();
        /* A fresh object goes straight into ConvertBuffer, which consumes it, so there is nothing
           to release afterwards. */
        status = QorObjectStringConvertBuffer(QorObjectStringCreate(cases[i].text), buffer, cases[i].size, &needed);
        /* Only the out-of-range cases expect a record; the successful ones must write none. */
        if (cases[i].status == QOR_OBJECT_SUCCESS)
            CHECK_NO_RECORD();
        else
            CHECK_RECORD("QorObjectStringConvertBuffer: the buffer of ");
        /* needed must be the text length plus 1 in every row, whether the call succeeded or
           failed: 4 for "abc" and 1 for "". */
        if (status != cases[i].status || needed != strlen(cases[i].text) + 1 ||
            memcmp(buffer, cases[i].written, sizeof buffer) != 0) {
            /* The index and count are cast to unsigned to match %u. */
            printf("case %u: status %d, needed %u\n", (unsigned)i, status, (unsigned)needed);
            ++failures;
        }
    }
}

static void ConvertConsumesTheHandle(void)
{
    QorObject* object = QorObjectStringCreate("abc");
    QorObject* number = QorObjectUInt8Create(1);
    char buffer[4];
    char* copy = NULL;

    /* NULL outputs and other types cost the handle; other owners keep the object. */
    StartRecords();
    /* With both the buffer and needed NULL, the buffer is what gets reported. The extra reference
       passed in is consumed all the same. */
    CHECK(QorObjectStringConvertBuffer(QorObjectReference(object), NULL, 4, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringConvertBuffer: the buffer parameter was NULL");
    StartRecords();
    CHECK(QorObjectStringConvertAllocate(QorObjectReference(object), NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringConvertAllocate: the value parameter was NULL");
    StartRecords();
    /* A type refusal leaves copy at NULL, so the caller has nothing to free. */
    CHECK(QorObjectStringConvertAllocate(QorObjectReference(number), &copy) == QOR_OBJECT_INCORRECT_TYPE && copy == NULL);
    CHECK_RECORD("QorObjectStringConvertAllocate: the object parameter was not a qor.object.String: qor.object.UInt8");
    StartRecords();
    CHECK(QorObjectStringConvertBuffer(QorObjectReference(number), buffer, 4, NULL) == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectStringConvertBuffer: the object parameter was not a qor.object.String: qor.object.UInt8");
    /* Each of the four failing conversions took one extra reference, so both counts are back to 1. */
    CHECK(QorObjectReferenceCount(object) == 1);
    CHECK(QorObjectReferenceCount(number) == 1);

    /* A NULL handle is left alone. */
    StartRecords();
    /* A NULL handle has no owner to consume, and only the record is checked. */
    CHECK(QorObjectStringConvertBuffer(NULL, buffer, 4, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringConvertBuffer: the object parameter was NULL");
    StartRecords();
    CHECK(QorObjectStringConvertAllocate(NULL, &copy) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectStringConvertAllocate: the object parameter was NULL");

    /* A converted handle leaves a second one on the same text. */
    {
        QorObject* second = QorObjectReference(object);
        char const* text = NULL;
        /* ConvertAllocate takes the original handle and hands back a copy that the caller owns and
           frees with free(). */
        CHECK(QorObjectStringConvertAllocate(object, &copy) == QOR_OBJECT_SUCCESS && strcmp(copy, "abc") == 0);
        free(copy);
        CHECK(QorObjectStringGet(second, &text) == QOR_OBJECT_SUCCESS && strcmp(text, "abc") == 0);
        /* The second handle is now the only owner, and it still reads the same text. */
        CHECK(QorObjectReferenceCount(second) == 1);
        QorObjectRelease(second);
    }

    /* An empty text converts to a one-byte "". The handle from Create is consumed, and the
       original String object was already taken by the conversion above, so only the number is left
       to release. */
    CHECK(QorObjectStringConvertAllocate(QorObjectStringCreate(""), &copy) == QOR_OBJECT_SUCCESS && copy[0] == '\0');
    free(copy);
    QorObjectRelease(number);
}

int main(void)
{
    CreateGetSet();
    NullAndOtherTypes();
    ConvertIntoABuffer();
    ConvertConsumesTheHandle();
    return Finish("StringTest");
}
