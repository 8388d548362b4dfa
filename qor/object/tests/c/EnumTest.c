/* Enumeration values of the interface's own enumeration, from C. Enums of
 * other enumerations come only from C++ and are tested there. */
#include <qor/object/c/Enum.h>
#include <qor/object/c/Scalar.h>

#include "Check.h"

/* Each value gets its own object, which is created, checked and released within one pass of the
   loop, so no handle outlives the iteration. */
static void ValuesRoundTrip(void)
{
    /* The values 7, 0 and 65535 cover a middle value, zero and the top of uint16_t, which is the
       type GetValue writes. */
    static uint16_t const values[] = {7, 0, 65535};
    size_t i;
    for (i = 0; i < sizeof values / sizeof values[0]; ++i) {
        QorObject* object = QorObjectEnumCreate(values[i]);
        /* 1234 is none of the tested values, so the check below passes only if GetValue really
           overwrote it. */
        uint16_t value = 1234;
        CHECK(object != NULL);
        CHECK(strcmp(QorObjectTypeName(object), "qor.object.Enum") == 0);
        CHECK(QorObjectType(object) == QorObjectEnumType());
        CHECK(QorObjectEnumInstanceOf(object));
        /* The status and the written value are checked together, so a call that reports success
           but writes nothing still fails. */
        CHECK(QorObjectEnumGetValue(object, &value) == QOR_OBJECT_SUCCESS && value == values[i]);
        QorObjectRelease(object);
    }
}

/* SetValue changes the value on the same handle: the owner count stays at 1, so setting makes no
   second owner. */
static void SetKeepsTheHandle(void)
{
    QorObject* object = QorObjectEnumCreate(7);
    uint16_t value = 1;
    CHECK(QorObjectEnumSetValue(object, 0) == QOR_OBJECT_SUCCESS);
    CHECK(QorObjectEnumGetValue(object, &value) == QOR_OBJECT_SUCCESS && value == 0);
    CHECK(QorObjectReferenceCount(object) == 1);
    QorObjectRelease(object);
}

static void NullArguments(void)
{
    QorObject* object = QorObjectEnumCreate(3);
    uint16_t value = 0;
    /* This InstanceOf call comes before StartRecords, so whatever it might record is not looked
       at. */
    CHECK(!QorObjectEnumInstanceOf(NULL));

    StartRecords();
    CHECK(QorObjectEnumSetValue(NULL, 1) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectEnumSetValue: the object parameter was NULL");
    /* GetValue tests the pointer first, ConvertValue the handle. */
    StartRecords();
    CHECK(QorObjectEnumGetValue(NULL, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectEnumGetValue: the value parameter was NULL");
    StartRecords();
    /* With a valid pointer, GetValue gets past its pointer test and reports the NULL handle
       instead. */
    CHECK(QorObjectEnumGetValue(NULL, &value) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectEnumGetValue: the object parameter was NULL");
    StartRecords();
    CHECK(QorObjectEnumConvertValue(NULL, NULL) == QOR_OBJECT_INVALID_PARAMETER);
    CHECK_RECORD("QorObjectEnumConvertValue: the object parameter was NULL");

    /* A NULL pointer to ConvertValue costs the handle all the same. */
    {
        /* The second handle raises the count to 2. ConvertValue fails on the NULL pointer but
           still releases that handle, so the count is back to 1 and the first handle stays valid
           for the release below. */
        QorObject* other = QorObjectReference(object);
        StartRecords();
        CHECK(QorObjectEnumConvertValue(other, NULL) == QOR_OBJECT_INVALID_PARAMETER);
        CHECK_RECORD("QorObjectEnumConvertValue: the value parameter was NULL");
        CHECK(QorObjectReferenceCount(object) == 1);
    }
    QorObjectRelease(object);
}

static void OtherTypesAreRefused(void)
{
    /* A Bool is the foreign type here, and each refusal record names it after the colon. */
    QorObject* object = QorObjectBoolCreate(true);
    uint16_t value = 9;
    bool flag = false;
    CHECK(!QorObjectEnumInstanceOf(object));

    StartRecords();
    CHECK(QorObjectEnumSetValue(object, 1) == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectEnumSetValue: the object parameter was not a qor.object.Enum: qor.object.Bool");
    StartRecords();
    /* The value keeps its 9, so a refused GetValue writes nothing through the pointer. */
    CHECK(QorObjectEnumGetValue(object, &value) == QOR_OBJECT_INCORRECT_TYPE && value == 9);
    CHECK_RECORD("QorObjectEnumGetValue: the object parameter was not a qor.object.Enum: qor.object.Bool");
    /* The Bool still holds true, so the refused SetValue left the other object untouched. */
    CHECK(QorObjectBoolGet(object, &flag) == QOR_OBJECT_SUCCESS && flag);

    StartRecords();
    /* The extra reference goes straight into ConvertValue, which consumes it even though it
       refuses the type; the count of 1 below shows this. */
    CHECK(QorObjectEnumConvertValue(QorObjectReference(object), &value) == QOR_OBJECT_INCORRECT_TYPE);
    CHECK_RECORD("QorObjectEnumConvertValue: the object parameter was not a qor.object.Enum: qor.object.Bool");
    CHECK(QorObjectReferenceCount(object) == 1);
    QorObjectRelease(object);
}

/* ConvertValue on the only handle reads the value and ends the object. */
static void ConvertTheLastHandle(void)
{
    uint16_t value = 0;
    /* The handle from Create is never released here: ConvertValue takes it, reads 41 and ends the
       object. */
    CHECK(QorObjectEnumConvertValue(QorObjectEnumCreate(41), &value) == QOR_OBJECT_SUCCESS && value == 41);
}

int main(void)
{
    ValuesRoundTrip();
    SetKeepsTheHandle();
    NullArguments();
    OtherTypesAreRefused();
    ConvertTheLastHandle();
    /* The tests run in this order, and whatever Finish returns becomes the exit status. */
    return Finish("EnumTest");
}
