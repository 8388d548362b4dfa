/*
 * Tests the C handle layer. Convert moves ownership between shared pointers and QorObject handles,
 * and Peek lends a handle without taking a reference. The C functions report failure as a status
 * code plus one log record. The fixture sends log lines into a locked vector for the length of
 * each test and then restores the previous outputter. Records drains what has been collected, and
 * ExpectRecord requires exactly one record ending in the given text, so each call that should log
 * is checked straight after it.
 */
#include <qor/object/Convert.h>

#include <qor/logging/Outputter.h>
#include <qor/object/Array.h>
#include <qor/object/Dictionary.h>
#include <qor/object/Enum.h>
#include <qor/object/Primitive.h>
#include <qor/object/Required.h>
#include <qor/object/c/Array.h>
#include <qor/object/c/Dictionary.h>
#include <qor/object/c/Enum.h>
#include <qor/object/c/Scalar.h>
#include <qor/object/c/String.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qor::object;

// Keeps the records of the test in memory instead of the default output.
class CInterface : public testing::Test {
protected:
    void SetUp() override
    {
        // The old outputter is saved first so TearDown can put it back. The mutex is there because
        // records may arrive from another thread while the test reads them.
        saved_ = qor::logging::GetOutputter();
        qor::logging::SetOutputter([this](std::unique_ptr<std::string> line, bool) {
            std::lock_guard lock(mutex_);
            records_.push_back(*line);
        });
    }
    void TearDown() override { qor::logging::SetOutputter(saved_); }

    // The records since the last call.
    std::vector<std::string> Records()
    {
        std::lock_guard lock(mutex_);
        // std::exchange empties the list, so each call sees only the records written since the
        // last one.
        return std::exchange(records_, {});
    }

    // Checks that exactly one record was written and that it ends in `text`.
    void ExpectRecord(std::string const& text)
    {
        auto const records = Records();
        ASSERT_EQ(records.size(), 1u);
        // Every record ends with "|qor.object|" followed by the message, so only that tail is
        // compared.
        EXPECT_TRUE(records[0].ends_with("|qor.object|" + text)) << records[0];
    }

private:
    qor::logging::OutputterFunction saved_;
    std::mutex mutex_;
    std::vector<std::string> records_;
};

std::shared_ptr<Object> Int32Of(int value) { return std::make_shared<Int32>(value); }

TEST_F(CInterface, ConvertAndPeekRefuseNull)
{
    // Each call must throw invalid_argument with exactly this message. Any other exception escapes
    // and fails the test, and none of these refusals writes a record.
    auto const expectNull = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (std::invalid_argument const& error) {
            EXPECT_STREQ(error.what(), "The 'object' parameter was a NULL pointer");
        }
    };
    expectNull([] { Convert(std::shared_ptr<Object>()); });
    expectNull([] { Convert(std::shared_ptr<Object const>()); });
    expectNull([] { Convert(static_cast<QorObject*>(nullptr)); });
    expectNull([] { Convert(static_cast<QorObject const*>(nullptr)); });
    expectNull([] { Peek(std::shared_ptr<Object>()); });
    expectNull([] { Peek(std::shared_ptr<Object const>()); });
    expectNull([] { Peek(static_cast<QorObject*>(nullptr)); });
    expectNull([] { Peek(static_cast<QorObject const*>(nullptr)); });
    EXPECT_TRUE(Records().empty());
}

// Ownership passes between handle and shared pointer without changing the count.
TEST_F(CInterface, ConvertMovesOwnership)
{
    auto object = Int32Of(5);
    // Converting a copy of the shared pointer gives the handle a reference of its own, so the
    // count goes to 2.
    QorObject* handle = Convert(object);
    EXPECT_EQ(object.use_count(), 2);
    EXPECT_EQ(QorObjectReferenceCount(handle), 2);
    EXPECT_EQ(&Peek(handle), object.get());

    // Converting back takes over the handle's reference, so the count stays at 2 and handle must
    // not be released afterwards.
    auto back = Convert(handle);
    EXPECT_EQ(back, object);
    EXPECT_EQ(object.use_count(), 2);
    back.reset();
    EXPECT_EQ(object.use_count(), 1);

    QorObject const* constant = Convert(std::shared_ptr<Object const>(object));
    int32_t value = 0;
    EXPECT_EQ(QorObjectInt32Get(constant, &value), QOR_OBJECT_SUCCESS);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(&Peek(constant), object.get());
    EXPECT_EQ(Convert(constant).get(), object.get());
    EXPECT_EQ(object.use_count(), 1);
}

// A borrowed handle is the shared pointer itself: it counts its owners and
// shows whatever the pointer holds later.
TEST_F(CInterface, PeekBorrowsTheSharedPointer)
{
    auto object = Int32Of(1);
    QorObject* borrowed = Peek(object);
    // A borrowed handle is the address of the shared pointer itself, so it adds no reference.
    EXPECT_EQ(reinterpret_cast<void*>(borrowed), static_cast<void*>(&object));
    EXPECT_EQ(QorObjectReferenceCount(borrowed), 1);

    // QorObjectReference makes an owned handle to the current object. After object is reassigned,
    // borrowed shows 2 while owned still holds 1 as its only owner.
    QorObject* owned = QorObjectReference(borrowed);
    EXPECT_EQ(object.use_count(), 2);
    object = Int32Of(2);
    int32_t value = 0;
    EXPECT_EQ(QorObjectInt32Get(borrowed, &value), QOR_OBJECT_SUCCESS);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(QorObjectInt32Get(owned, &value), QOR_OBJECT_SUCCESS);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(QorObjectReferenceCount(owned), 1);
    QorObjectRelease(owned);

    std::shared_ptr<Object const> constant = object;
    // Peek on a const shared pointer also counts every owner of the object: 2 while constant
    // shares it, 1 after.
    EXPECT_EQ(QorObjectReferenceCount(Peek(constant)), 2);
    constant.reset();
    EXPECT_EQ(QorObjectReferenceCount(Peek(object)), 1);
}

// An object whose type id no registered class has.
class Stranger : public Object {
public:
    // The type id is built from a name that no registered class uses. Set ignores its input and
    // EqualTo always returns false.
    Stranger() : Object(qor::hash::MurmurThree32::MakeData("test.c.Stranger")) {}
    void Set(Object const&) override {}
    bool EqualTo(Object const&) const override { return false; }
};

TEST_F(CInterface, UnregisteredTypesHaveNoName)
{
    QorObject* handle = Convert(std::shared_ptr<Object>(std::make_shared<Stranger>()));
    // The name is null but the raw id is still readable. Int32Set answers INCORRECT_TYPE and logs
    // "[not-registered]" in place of a name.
    EXPECT_EQ(QorObjectTypeName(handle), nullptr);
    EXPECT_EQ(QorObjectType(handle), qor::hash::MurmurThree32::MakeData("test.c.Stranger").GetValue());
    EXPECT_EQ(QorObjectInt32Set(handle, 1), QOR_OBJECT_INCORRECT_TYPE);
    ExpectRecord("QorObjectInt32Set: the object parameter was not a qor.object.Int32: [not-registered]");
    QorObjectRelease(handle);
}

// The C functions use only the interface's own enumeration.
TEST_F(CInterface, EnumsOfAnotherEnumerationAreRefused)
{
    auto const refusal = std::string("Instance of qor.object.enum.Dummy is not the same as the enum stored in this class");
    // One object has another enumeration with value 3, and the other is a default Enum from the
    // registry. Both pass QorObjectEnumInstanceOf yet are refused as not being
    // qor.object.enum.Dummy.
    std::shared_ptr<Object> const foreign[] = {
        std::make_shared<Enum<Object>>(qor::hash::MurmurThree32::MakeData("test.c.Colour"), 3),
        Object::Make(qor::hash::MurmurThree32::MakeData("qor.object.Enum")),
    };
    for (auto const& object : foreign) {
        SCOPED_TRACE(static_cast<Enum<Object> const&>(*object).GetEnumType().GetValue());
        auto const before = static_cast<Enum<Object> const&>(*object).GetRawValue();
        QorObject* handle = Convert(object);
        EXPECT_TRUE(QorObjectEnumInstanceOf(handle));

        // On refusal the stored raw value is unchanged, and the output variable keeps its sentinel
        // 77.
        EXPECT_EQ(QorObjectEnumSetValue(handle, 9), QOR_OBJECT_FAILURE);
        ExpectRecord("QorObjectEnumSetValue: failed to set the QOR object: " + refusal);
        EXPECT_EQ(static_cast<Enum<Object> const&>(*object).GetRawValue(), before);

        uint16_t value = 77;
        EXPECT_EQ(QorObjectEnumGetValue(handle, &value), QOR_OBJECT_FAILURE);
        ExpectRecord("QorObjectEnumGetValue: failed to get the QOR enumerator: " + refusal);
        EXPECT_EQ(value, 77);

        // The use count of 1 afterwards shows that ConvertValue consumed the handle even though it
        // failed, so no release follows.
        EXPECT_EQ(QorObjectEnumConvertValue(handle, &value), QOR_OBJECT_FAILURE);
        ExpectRecord("QorObjectEnumConvertValue: failed to get the QOR enumerator: " + refusal);
        EXPECT_EQ(object.use_count(), 1);  // the handle is gone
    }
}

TEST_F(CInterface, EnumValuesReadAsTheirLowSixteenBits)
{
    std::shared_ptr<Object> const object =
        std::make_shared<Enum<Object>>(qor::hash::MurmurThree32::MakeData("qor.object.enum.Dummy"), 65536 + 5);
    QorObject* handle = Convert(object);
    uint16_t value = 0;
    EXPECT_EQ(QorObjectEnumGetValue(handle, &value), QOR_OBJECT_SUCCESS);
    EXPECT_EQ(value, 5);
    QorObjectRelease(handle);
}

// A class that refuses every value.
class Refusing : public Int32 {
public:
    using Int32::Set;
    // A thrown std::exception becomes QOR_OBJECT_FAILURE, and its what() text is put in the
    // record.
    void Set(int) override { throw std::runtime_error("refused"); }
};

class RefusingString : public String {
public:
    using String::Set;
    // Throwing an int, which is not a std::exception, still gives FAILURE, but the record says
    // "generic exception object".
    void Set(std::string) override { throw 42; }
};

TEST_F(CInterface, AFailingSetterBecomesAStatus)
{
    auto const number = std::shared_ptr<Object>(std::make_shared<Refusing>());
    EXPECT_EQ(QorObjectInt32Set(Peek(number), 1), QOR_OBJECT_FAILURE);
    ExpectRecord("QorObjectInt32Set: failed to set the QOR object: refused");

    auto const text = std::shared_ptr<Object>(std::make_shared<RefusingString>());
    EXPECT_EQ(QorObjectStringSet(Peek(text), "x"), QOR_OBJECT_FAILURE);
    ExpectRecord("QorObjectStringSet: failed to set the QOR object: generic exception object");
}

// Stores into a constrained container are checked, as inserts are.
TEST_F(CInterface, ConstraintsHoldForEveryStore)
{
    auto const int32 = qor::hash::MurmurThree32::MakeData("qor.object.Int32");
    // The array is constrained to Int32 at construction, while the dictionary gets its constraint
    // afterwards through SetRequired. Both are checked alike.
    auto array = std::make_shared<Array<Object>>(Required(int32), std::initializer_list<std::shared_ptr<Object>>{
                                                                      Int32Of(1)});
    auto dictionary = std::make_shared<Dictionary<Object>>();
    dictionary->SetRequired(Required(int32));
    std::shared_ptr<Object> const arrayObject = array;
    std::shared_ptr<Object> const dictionaryObject = dictionary;
    auto const refused =
        std::string("The object 'qor.object.String' did not match the required type 'qor.object.Int32'");

    EXPECT_EQ(QorObjectArrayAppendObject(Peek(arrayObject), QorObjectStringCreate("a")), QOR_OBJECT_FAILURE);
    ExpectRecord("QorObjectArrayAppendObject: could not append array object: " + refused);
    EXPECT_EQ(QorObjectArraySetObject(Peek(arrayObject), 0, QorObjectStringCreate("a")), QOR_OBJECT_FAILURE);
    ExpectRecord("QorObjectArraySetObject: could not set array object: " + refused);
    EXPECT_EQ(QorObjectArraySetObject(Peek(arrayObject), 0, QorObjectInt32Create(2)), QOR_OBJECT_SUCCESS);

    EXPECT_EQ(QorObjectDictSetObject(Peek(dictionaryObject), "a", QorObjectStringCreate("a")), QOR_OBJECT_FAILURE);
    ExpectRecord("QorObjectDictSetObject: could not set array object: " + refused);
    EXPECT_EQ(QorObjectDictInsertObject(Peek(dictionaryObject), "a", QorObjectStringCreate("a")), QOR_OBJECT_FAILURE);
    ExpectRecord("QorObjectDictInsertObject: could not insert array object: " + refused);
    EXPECT_TRUE(dictionary->GetObjects().empty());
    EXPECT_EQ(QorObjectDictSetObject(Peek(dictionaryObject), "a", QorObjectInt32Create(3)), QOR_OBJECT_SUCCESS);
    EXPECT_EQ(dictionary->GetObjects().size(), 1u);
    EXPECT_TRUE(Records().empty());
}

} // namespace
