/* The six functions of each scalar kind, from C: one test body for all
 * eleven kinds, run over a table of the kinds with their extreme values. */
#include <qor/object/c/Scalar.h>
#include <qor/object/c/String.h>

#include "Check.h"

#include <stdint.h>

/* Builds a double from an exact bit pattern, so a test value can carry bits that a literal cannot
   express. */
static double DoubleFromBits(uint64_t bits)
{
    double value;
    /* memcpy copies the bits without reading a uint64_t through a double pointer, which the
       language's aliasing rules would not allow. */
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* Values compare bit for bit, so that NaN payloads and -0.0 count. */
#define SAME(a, b) (memcmp(&(a), &(b), sizeof(a)) == 0)

/* `bothNull` names the parameter whose record Get writes when the handle and
 * the pointer are both NULL. */
#define SCALAR_TEST(P, T, name, firstValue, secondValue, bothNull)                                            \
    static void Test##P(void)                                                                                  \
    {                                                                                                          \
        T const first = firstValue;                                                                            \
        T const second = secondValue;                                                                          \
        T value;                                                                                               \
        QorObject* object = QorObject##P##Create(first);                                                       \
        QorObject* text = QorObjectStringCreate("kept");                                                       \
        QorObject* other;                                                                                      \
        char const* kept = NULL;                                                                               \
                                                                                                               \
        CHECK(object != NULL);                                                                                 \
        CHECK(QorObjectReferenceCount(object) == 1);                                                           \
        CHECK(strcmp(QorObjectTypeName(object), name) == 0);                                                   \
        CHECK(QorObjectType(object) == QorObject##P##Type());                                                  \
        CHECK(QorObject##P##InstanceOf(object));                                                               \
        CHECK(!QorObject##P##InstanceOf(text));                                                                \
        CHECK(!QorObject##P##InstanceOf(NULL));                                                                \
                                                                                                               \
        memset(&value, 0xA5, sizeof value);                                                                    \
        CHECK(QorObject##P##Get(object, &value) == QOR_OBJECT_SUCCESS && SAME(value, first));                  \
        CHECK(QorObject##P##Set(object, second) == QOR_OBJECT_SUCCESS);                                        \
        CHECK(QorObject##P##Get(object, &value) == QOR_OBJECT_SUCCESS && SAME(value, second));                 \
        CHECK(QorObjectReferenceCount(object) == 1);                                                           \
                                                                                                               \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Set(NULL, first) == QOR_OBJECT_INVALID_PARAMETER);                                 \
        CHECK_RECORD("QorObject" #P "Set: the object parameter was NULL");                                     \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Get(object, NULL) == QOR_OBJECT_INVALID_PARAMETER);                                \
        CHECK_RECORD("QorObject" #P "Get: the value parameter was NULL");                                      \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Get(NULL, NULL) == QOR_OBJECT_INVALID_PARAMETER);                                  \
        CHECK_RECORD("QorObject" #P "Get: the " bothNull " parameter was NULL");                               \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Convert(NULL, NULL) == QOR_OBJECT_INVALID_PARAMETER);                              \
        CHECK_RECORD("QorObject" #P "Convert: the object parameter was NULL");                                 \
                                                                                                               \
        /* Another kind is refused and left as it was. */                                                      \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Set(text, first) == QOR_OBJECT_INCORRECT_TYPE);                                    \
        CHECK_RECORD("QorObject" #P "Set: the object parameter was not a " name ": qor.object.String");        \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Get(text, &value) == QOR_OBJECT_INCORRECT_TYPE && SAME(value, second));            \
        CHECK_RECORD("QorObject" #P "Get: the object parameter was not a " name ": qor.object.String");        \
        CHECK(QorObjectStringGet(text, &kept) == QOR_OBJECT_SUCCESS && strcmp(kept, "kept") == 0);             \
                                                                                                               \
        /* Convert consumes its handle, failures included; other owners keep the object. */                   \
        other = QorObjectReference(object);                                                                    \
        memset(&value, 0xA5, sizeof value);                                                                    \
        CHECK(QorObject##P##Convert(object, &value) == QOR_OBJECT_SUCCESS && SAME(value, second));             \
        CHECK(QorObjectReferenceCount(other) == 1);                                                            \
        object = QorObjectReference(other);                                                                    \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Convert(object, NULL) == QOR_OBJECT_INVALID_PARAMETER);                            \
        CHECK_RECORD("QorObject" #P "Convert: the value parameter was NULL");                                  \
        CHECK(QorObjectReferenceCount(other) == 1);                                                            \
        object = QorObjectReference(text);                                                                     \
        StartRecords();                                                                                        \
        CHECK(QorObject##P##Convert(object, &value) == QOR_OBJECT_INCORRECT_TYPE);                             \
        CHECK_RECORD("QorObject" #P "Convert: the object parameter was not a " name ": qor.object.String");    \
        CHECK(QorObjectReferenceCount(text) == 1);                                                             \
        /* The last handle: the object goes with it. */                                                        \
        CHECK(QorObject##P##Convert(other, &value) == QOR_OBJECT_SUCCESS && SAME(value, second));              \
        QorObjectRelease(text);                                                                                \
    }

/* Each SCALAR_TEST line expands to one static TestP function: P is pasted into the API names and
   stringised into the record texts, T is the C type, and name is the type name. The first value is
   given at creation and the second by Set, so every later Get or Convert must yield the second.
   The pairs are extremes, for example INT8_MIN then INT8_MAX, or UINT32_MAX then 0, so a truncated
   or sign-flipped value fails SAME. The last argument is the parameter Get(NULL, NULL) names:
   Bool, Float and Double test the pointer first, while every integer kind tests the handle first. */
SCALAR_TEST(Bool, bool, "qor.object.Bool", false, true, "value")
SCALAR_TEST(Int8, int8_t, "qor.object.Int8", INT8_MIN, INT8_MAX, "object")
SCALAR_TEST(UInt8, uint8_t, "qor.object.UInt8", UINT8_MAX, 0, "object")
SCALAR_TEST(Int16, int16_t, "qor.object.Int16", INT16_MIN, INT16_MAX, "object")
SCALAR_TEST(UInt16, uint16_t, "qor.object.UInt16", UINT16_MAX, 1, "object")
SCALAR_TEST(Int32, int32_t, "qor.object.Int32", -5, 7, "object")
SCALAR_TEST(UInt32, uint32_t, "qor.object.UInt32", UINT32_MAX, 0, "object")
SCALAR_TEST(Int64, int64_t, "qor.object.Int64", INT64_MIN, INT64_MAX, "object")
SCALAR_TEST(UInt64, uint64_t, "qor.object.UInt64", UINT64_MAX, 0, "object")
SCALAR_TEST(Float, float, "qor.object.Float", 1.5f, -0.0f, "value")
SCALAR_TEST(Double, double, "qor.object.Double", DoubleFromBits(0x7ff8000000000123ull), -0.0, "value")

/* A neighbouring kind of the same width is another type all the same. */
static void SignedIsNotUnsigned(void)
{
    /* Int16 and UInt16 have the same width but are distinct types, so a UInt16 setter must refuse
       an Int16 object. */
    QorObject* object = QorObjectInt16Create(-3);
    int16_t value = 0;
    StartRecords();
    CHECK(QorObjectUInt16Set(object, 9) == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectUInt16Set: the object parameter was not a qor.object.UInt16: qor.object.Int16");
    /* The value is still -3 after the refused UInt16Set, so the refusal changed nothing. */
    CHECK(QorObjectInt16Get(object, &value) == QOR_OBJECT_SUCCESS && value == -3);
    CHECK(!QorObjectUInt16InstanceOf(object));
    /* The two type ids differ, as InstanceOf and the refusal above need them to. */
    CHECK(QorObjectUInt16Type() != QorObjectInt16Type());
    QorObjectRelease(object);
}

int main(void)
{
    /* Each row pairs a kind's name with its test, so a failure can be labelled with the kind it
       happened in. */
    static struct {
        char const* kind;
        void (*test)(void);
    } const kinds[] = {
        {"Bool", TestBool},     {"Int8", TestInt8},     {"UInt8", TestUInt8},   {"Int16", TestInt16},
        {"UInt16", TestUInt16}, {"Int32", TestInt32},   {"UInt32", TestUInt32}, {"Int64", TestInt64},
        {"UInt64", TestUInt64}, {"Float", TestFloat},   {"Double", TestDouble},
    };
    size_t i;
    for (i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        /* Each generated test ends with all its handles gone: Convert consumes one of two owners
           and leaves the other at count 1; it then consumes a fresh reference despite a NULL
           pointer, and another on a String despite the refused type; a last Convert ends the
           object, and the String is released. The failure count is taken before each test so that
           any checks that fail inside it can be attributed to it. */
        int const before = failures;
        kinds[i].test();
        /* The kind's name is printed after the test's own failure messages, and only when that
           test added failures. */
        if (failures != before)
            printf("in kind %s\n", kinds[i].kind);
    }
    /* This test runs outside the table because it covers two kinds at once. */
    SignedIsNotUnsigned();
    return Finish("ScalarTest");
}
