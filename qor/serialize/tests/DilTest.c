/* The C interface, used from C. Prints each failed check and exits non-zero
 * when any failed. */
#include <qor/serialize/Dil.h>

#include <stdio.h>
#include <string.h>

/* Counts failed checks across all test functions, and main's exit status comes from it. */
static int failures = 0;

/* Reports a failure with the file, the line and the condition's text, then keeps running. The
   do-while makes the macro a single statement. */
#define CHECK(condition)                                                   \
    do {                                                                   \
        if (!(condition)) {                                                \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                    \
        }                                                                  \
    } while (0)

static void NewHandle(void)
{
    QorSerializeDilHandle handle = QorSerializeDilCreate();
    CHECK(handle != NULL);
    /* A new handle starts with type New, empty text, size 0 and a reference count of 1. */
    CHECK(QorSerializeDilType(handle) == QorSerializeDilTypeNew);
    CHECK(strcmp(QorSerializeDilGet(handle), "") == 0);
    CHECK(QorSerializeDilSize(handle) == 0);
    CHECK(QorSerializeDilReferenceCount(handle) == 1);
    QorSerializeDilRelease(handle);
}

static void SharedValue(void)
{
    QorSerializeDilHandle first = QorSerializeDilCreate();
    /* Reference returns a second, distinct handle to the same value. Both report a count of 2, and
       a Set through one is seen through the other. */
    QorSerializeDilHandle second = QorSerializeDilReference(first);
    CHECK(second != NULL && second != first);
    CHECK(QorSerializeDilReferenceCount(first) == 2);
    CHECK(QorSerializeDilReferenceCount(second) == 2);

    /* The type is cast from a plain int, so values beyond the named enumerators are stored. */
    CHECK(QorSerializeDilSet(first, (enum QorSerializeDilType)7, "{\"a\":1}") == QOR_SERIALIZE_SUCCESS);
    CHECK(QorSerializeDilType(second) == 7);
    CHECK(QorSerializeDilSize(second) == strlen("{\"a\":1}"));
    CHECK(strcmp(QorSerializeDilGet(second), "{\"a\":1}") == 0);

    /* Releasing one handle only lowers the count, and the value lives on for the other handle. */
    QorSerializeDilRelease(first);
    CHECK(QorSerializeDilReferenceCount(second) == 1);
    CHECK(strcmp(QorSerializeDilGet(second), "{\"a\":1}") == 0);
    QorSerializeDilRelease(second);
}

static void SetRefusesNullText(void)
{
    QorSerializeDilHandle handle = QorSerializeDilCreate();
    CHECK(QorSerializeDilSet(handle, (enum QorSerializeDilType)3, "kept") == QOR_SERIALIZE_SUCCESS);
    /* A NULL text is refused with INVALID_ARGUMENT, and the earlier type and text stay. */
    CHECK(QorSerializeDilSet(handle, (enum QorSerializeDilType)9, NULL) == QOR_SERIALIZE_INVALID_ARGUMENT);
    CHECK(QorSerializeDilType(handle) == 3);
    CHECK(strcmp(QorSerializeDilGet(handle), "kept") == 0);
    QorSerializeDilRelease(handle);
}

static void ClearReachesEveryHandle(void)
{
    QorSerializeDilHandle first = QorSerializeDilCreate();
    QorSerializeDilHandle second = QorSerializeDilReference(first);
    QorSerializeDilSet(first, (enum QorSerializeDilType)5, "text");
    /* Clearing through either handle resets the shared value to type Cleared, which equals -1,
       with size 0 and empty text. Both handles still need releasing. */
    QorSerializeDilClear(second);
    CHECK(QorSerializeDilType(first) == QorSerializeDilTypeCleared);
    CHECK(QorSerializeDilType(first) == -1);
    CHECK(QorSerializeDilSize(first) == 0);
    CHECK(strcmp(QorSerializeDilGet(first), "") == 0);
    QorSerializeDilRelease(second);
    QorSerializeDilRelease(first);
}

static void TypeKeepsAnySignedValue(void)
{
    QorSerializeDilHandle handle = QorSerializeDilCreate();
    QorSerializeDilSet(handle, (enum QorSerializeDilType)-123456, "");
    CHECK(QorSerializeDilType(handle) == -123456);
    QorSerializeDilSet(handle, QorSerializeDilTypeLast, "");
    /* QorSerializeDilTypeLast equals 0x7FFFFFFF, the largest 32-bit signed value. */
    CHECK(QorSerializeDilType(handle) == 0x7FFFFFFF);
    QorSerializeDilRelease(handle);
}

static void NullHandle(void)
{
    /* For a NULL handle, Get returns NULL rather than an empty text. Release and Clear are called
       only to show that they accept it. */
    CHECK(QorSerializeDilGet(NULL) == NULL);
    CHECK(QorSerializeDilSize(NULL) == 0);
    CHECK(QorSerializeDilType(NULL) == -1);
    CHECK(QorSerializeDilReferenceCount(NULL) == 0);
    CHECK(QorSerializeDilReference(NULL) == NULL);
    CHECK(QorSerializeDilSet(NULL, QorSerializeDilTypeNew, "x") == QOR_SERIALIZE_INVALID_ARGUMENT);
    QorSerializeDilRelease(NULL);
    QorSerializeDilClear(NULL);
}

static void StatusMessages(void)
{
    /* Negative statuses share one message, 0 to 2 each have their own, and 3 or more share
       another. */
    struct {
        int status;
        char const* text;
    } const cases[] = {
        {-5, "The status was negative"},
        {-1, "The status was negative"},
        {0, "The QOR API operation was a success"},
        {1, "A general failure occurred, check the logging file for more information"},
        {2, "An argument for the QOR API call was invalid, check the logging file for more information"},
        {3, "The status was greater than the number of status error messages"},
        {1000, "The status was greater than the number of status error messages"},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (strcmp(QorSerializeStatusMessage(cases[i].status), cases[i].text) != 0) {
            /* The message is fetched again only to print what was actually returned. */
            fprintf(stderr, "status %d: got \"%s\"\n", cases[i].status, QorSerializeStatusMessage(cases[i].status));
            ++failures;
        }
    }
}

int main(void)
{
    NewHandle();
    SharedValue();
    SetRefusesNullText();
    ClearReachesEveryHandle();
    TypeKeepsAnySignedValue();
    NullHandle();
    StatusMessages();
    /* A non-zero exit marks the run as failed for whatever runs the test. */
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    return 0;
}
