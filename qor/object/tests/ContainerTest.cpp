/*
 * Tests the container classes against exact error messages. The areas covered are iteration over
 * arrays and dictionaries, the Adaptor that writes into a shared pointer slot, Property, and Array
 * and Dictionary index, null and constraint checks. It also covers deep copies through Set, in
 * which a failed copy leaves the target as it was, and Required's equality, Check, Make and
 * printed form. The Failure helper turns a thrown exception into its message text, so each test
 * compares messages with plain EXPECT_EQ. Objects are built through I32, Str and Flag, and printed
 * through their stream operators with Text.
 */
#include <qor/object/Array.h>

#include <qor/object/Adaptor.h>
#include <qor/object/Dictionary.h>
#include <qor/object/dictionary/Property.h>

#include "Archives.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using namespace testing_object;
using namespace qor::object;
using ObjectPtr = std::shared_ptr<Object>;

// Failure returns the message of an Error. Any other std::exception is returned with a "wrong
// exception: " prefix, and a normal return gives "no exception", so a failed expectation shows
// what actually happened. Exceptions that do not derive from std::exception pass straight through.
template <typename Error, typename F>
std::string Failure(F&& f)
{
    try {
        f();
    } catch (Error const& error) {
        return error.what();
    } catch (std::exception const& error) {
        return std::string("wrong exception: ") + error.what();
    }
    return "no exception";
}

ObjectPtr I32(int value) { return std::make_shared<Int32>(value); }
ObjectPtr Str(std::string text) { return std::make_shared<String>(std::move(text)); }
ObjectPtr Flag(bool value) { return std::make_shared<Bool>(value); }
std::string Text(auto const& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(ContainerIterator, EndStates)
{
    // A default iterator has no next function and a current value of 0. It is false and equal to
    // any other default iterator.
    container::ConstIterator end;
    EXPECT_FALSE(end);
    EXPECT_TRUE(end == container::ConstIterator());
    EXPECT_EQ(Text(end), "{\"next_func\":false,\"current\":0}");

    Array<Object> empty;
    EXPECT_FALSE(empty.Begin());
    EXPECT_TRUE(empty.Begin() == empty.End());
    // Begin on an empty array holds a next function, yet it is still false and equal to End.
    EXPECT_EQ(Text(empty.Begin()), "{\"next_func\":true,\"current\":0}");
    auto arrayEnd = empty.End();
    // An array's End iterator throws when advanced. A dictionary's End, as the lines below show,
    // can be advanced and stays false.
    EXPECT_THROW(++arrayEnd, std::bad_function_call);

    Dictionary<Object> dictionary;
    auto dictionaryEnd = dictionary.End();
    ++dictionaryEnd;
    EXPECT_FALSE(dictionaryEnd);
}

TEST(ContainerIterator, WalksAnArrayInOrder)
{
    auto const a = I32(1), b = I32(2), c = I32(3);
    Array<Object> array({a, b, c});
    std::vector<ObjectPtr> seen;
    for (auto it = array.Begin(); it; ++it)
        seen.push_back(it.operator->());
    EXPECT_EQ(seen, (std::vector<ObjectPtr>{a, b, c}));

    auto it = array.Begin();
    // The postfix form returns the old position and moves the iterator on.
    auto before = it++;
    EXPECT_EQ(&*before, a.get());
    EXPECT_EQ(&*it, b.get());

    // Copies advance on their own: moving the copy twice reaches End while it stays on b.
    auto copy = it;
    ++copy;
    ++copy;
    EXPECT_TRUE(copy == array.End());
    EXPECT_EQ(&*it, b.get());

    // Converting to ConstIterator also copies the position, so the original is not moved.
    container::ConstIterator constant = it;
    ++constant;
    EXPECT_EQ(&*constant, c.get());
    EXPECT_EQ(&*it, b.get());

    int count = 0;
    // The range loop works through the plain Object reference, so iteration is reachable from the
    // base class.
    for (auto& object : static_cast<Object&>(array)) {
        EXPECT_TRUE(object.Is<Int32>());
        ++count;
    }
    EXPECT_EQ(count, 3);
}

TEST(ContainerIterator, DictionaryYieldsEachObjectOnce)
{
    auto const a = I32(1), b = I32(2), c = I32(3);
    Dictionary<Object> dictionary({{"a", a}, {"b", b}, {"c", c}});
    std::set<Object const*> seen;
    // A dictionary gives no fixed order, so the test compares sets. std::as_const selects the
    // const Begin, which still compares with the non-const End.
    for (auto it = std::as_const(dictionary).Begin(); it != dictionary.End(); ++it)
        seen.insert(&*it);
    EXPECT_EQ(seen, (std::set<Object const*>{a.get(), b.get(), c.get()}));
}

TEST(ContainerIterator, StopsAtANullElementALoadLeft)
{
    Array<Object> array;
    // GetObjects gives direct access that skips the null check. The iterator stops at the first
    // null, so three slots count as one.
    array.GetObjects() = {I32(1), nullptr, I32(3)};
    int count = 0;
    for (auto it = array.Begin(); it; ++it)
        ++count;
    EXPECT_EQ(count, 1);
}

TEST(Adaptor, AssignsIntoItsSlot)
{
    ObjectPtr slot = I32(1);
    // The adaptor writes into slot. A null assignment throws invalid_argument and leaves the held
    // value at 1.
    Adaptor adaptor(slot);
    EXPECT_THROW(adaptor = ObjectPtr(), std::invalid_argument);
    EXPECT_EQ(adaptor.Check().As<Int32>().value, 1);
    adaptor = I32(2);
    EXPECT_EQ(slot->As<Int32>().value, 2);

    // After the move the source adaptor is released. Assigning to it or calling Check throws
    // logic_error, and it prints as "null". The new adaptor prints the slot's object.
    Adaptor taken(std::move(adaptor));
    EXPECT_EQ(Failure<std::logic_error>([&] { adaptor = I32(3); }), "The adaptor pointer has been released");
    EXPECT_THROW(adaptor.Check(), std::logic_error);
    EXPECT_EQ(Text(adaptor), "null");
    EXPECT_EQ(Text(taken), Text(*slot));
}

TEST(Property, RefusesNull)
{
    EXPECT_EQ(Failure<std::invalid_argument>([] { dictionary::Property("k", nullptr); }),
              "Cannot create a property with a null object pointer");
    dictionary::Property property("k", I32(1));
    EXPECT_EQ(property.GetKey(), "k");
    // Calling GetKey on an rvalue hands the key out.
    std::string key = std::move(property).GetKey();
    EXPECT_EQ(key, "k");
}

TEST(Array, IndexErrors)
{
    Array<Object> empty;
    // The message has the form "index >= size".
    EXPECT_EQ(Failure<std::out_of_range>([&] { empty.Pop(0); }), "The index is out of range: 0 >= 0");
    Array<Object> two({I32(1), I32(2)});
    // Set needs an existing index, so 2 fails on two elements. Insert also accepts an index equal
    // to the size and appends there, while 3 is refused.
    EXPECT_THROW(two.Set(2, I32(3)), std::out_of_range);
    EXPECT_EQ(Failure<std::out_of_range>([&] { two.Insert(3, {I32(3)}); }), "The index is out of range: 3 >= 2");
    two.Insert(2, {I32(3)});
    EXPECT_EQ(two.GetObjects().size(), 3u);
    // Pop returns the element it removes, and Prepend puts the new one at the front.
    EXPECT_EQ(two.Pop(0)->As<Int32>().value, 1);
    two.Prepend(I32(0));
    EXPECT_EQ(two.GetObjects().front()->As<Int32>().value, 0);
}

TEST(Array, RefusesNullElements)
{
    Array<Object> array;
    EXPECT_EQ(Failure<std::invalid_argument>([&] { array.Append(nullptr); }), "Must provide a non-null object pointer");
    // On an empty array the null check comes before the index check, as the message shows.
    EXPECT_EQ(Failure<std::invalid_argument>([&] { array.Set(0, nullptr); }), "Cannot set null object pointers in an array");
    EXPECT_TRUE(array.GetObjects().empty());
    EXPECT_THROW(Array<Object>({I32(1), nullptr}), std::invalid_argument);
}

TEST(Array, TypedConstraint)
{
    // A typed Required constrains every element to that type, and the message names both the
    // element's type and the required type.
    Array<Object> array(Required(Id("qor.object.Int32")), {});
    EXPECT_EQ(Failure<std::invalid_argument>([&] { array.Append(Flag(true)); }),
              "The object 'qor.object.Bool' did not match the required type 'qor.object.Int32'");
    array.Append(I32(1));
    EXPECT_EQ(array.GetObjects().size(), 1u);
}

TEST(Array, PositionalConstraint)
{
    // A Required with no type but with children is positional: element i must match child i. The
    // size is fixed to the number of children, so both Set past the end and Append are refused,
    // with different messages.
    Required const shape(std::vector<Required>{Required(Id("qor.object.Int32")), Required(Id("qor.object.String"))});
    Array<Object> array(shape, {I32(1), Str("a")});
    array.Set(1, Str("b"));
    EXPECT_THROW(array.Set(1, I32(2)), std::invalid_argument);
    EXPECT_EQ(Failure<std::invalid_argument>([&] { array.Set(2, I32(2)); }),
              "Required with null type can only be as large as the number of Required children");
    EXPECT_EQ(Failure<std::invalid_argument>([&] { array.Append(I32(2)); }),
              "Array size must be the same as Required size for Required with null type.");
    EXPECT_EQ(array.GetObjects().size(), 2u);
}

TEST(Array, SetFromAnotherArrayCopiesDeeply)
{
    auto const element = I32(1);
    auto const inner = std::make_shared<Array<Object>>(Array<Object>::Objects{I32(5)});
    Array<Object> source(Required(), {element, inner});
    Array<Object> target;
    // Set builds deep copies. Changing element and inner afterwards does not reach target, a
    // Dictionary source throws BadCast, and Set from itself keeps both elements.
    target.Set(source);
    element->As<Int32>().value = 9;
    inner->Append(I32(6));
    EXPECT_EQ(target.GetObjects()[0]->As<Int32>().value, 1);
    EXPECT_EQ(target.GetObjects()[1]->As<Array<Object>>().GetObjects().size(), 1u);
    EXPECT_THROW(target.Set(Dictionary<Object>()), BadCast);
    target.Set(target);
    EXPECT_EQ(target.GetObjects().size(), 2u);
}

TEST(Array, FailedCopyLeavesTheTargetUnchanged)
{
    Array<Object> source;
    // An element whose type is not registered cannot be copied, and the message shows
    // "[not-registered]". Target keeps its single element, so nothing is replaced unless the copy
    // succeeds.
    source.GetObjects().push_back(std::make_shared<Dictionary<Object>>(qor::hash::MurmurThree32::MakeData("test.Unknown"),
                                                                       Required(), Dictionary<Object>::Objects()));
    Array<Object> target({I32(1)});
    EXPECT_EQ(Failure<std::runtime_error>([&] { target.Set(source); }), "Failed to copy array element '[not-registered]");
    EXPECT_EQ(target.GetObjects().size(), 1u);
}

TEST(Array, Equality)
{
    EXPECT_TRUE(Array<Object>({I32(1), Str("a")}).EqualTo(Array<Object>({I32(1), Str("a")})));
    EXPECT_FALSE(Array<Object>({I32(1)}).EqualTo(Array<Object>({I32(2)})));
    // EqualTo against another class throws BadCast instead of returning false.
    EXPECT_THROW(Array<Object>().EqualTo(Int32()), BadCast);
}

TEST(Dictionary, InsertAndPop)
{
    Dictionary<Object> dictionary;
    auto const first = I32(1);
    // A duplicate key throws logic_error and a null value throws invalid_argument. In both cases
    // the first value stays.
    dictionary.Insert("k", first);
    EXPECT_EQ(Failure<std::logic_error>([&] { dictionary.Insert("k", I32(2)); }),
              "The key has already been inserted into the dictionary");
    EXPECT_EQ(Failure<std::invalid_argument>([&] { dictionary.Insert("k", nullptr); }),
              "Must provide a non-null object pointer");
    EXPECT_EQ(dictionary.GetObjects().at("k"), first);
    // Popping a missing key throws out_of_range with the key in the message. Popping a present key
    // returns its value.
    EXPECT_EQ(Failure<std::out_of_range>([&] { dictionary.Pop("x"); }), "Key was not found in the dictionary: x");
    EXPECT_EQ(dictionary.Pop("k"), first);
    EXPECT_TRUE(dictionary.GetObjects().empty());
}

TEST(Dictionary, ConstructionAndConstraint)
{
    EXPECT_EQ(Failure<std::invalid_argument>([] { Dictionary<Object>({{"a", nullptr}}); }),
              "Must provide valid object pointers when creating a dictionary");
    // The constructor does not check its starting entries: a Bool is held under an Int32
    // constraint. Insert is checked, so the dictionary ends with 2 entries.
    Dictionary<Object> typed(Id("qor.object.Dictionary"), Required(Id("qor.object.Int32")), {{"b", Flag(true)}});
    EXPECT_THROW(typed.Insert("c", Flag(false)), std::invalid_argument);
    typed.Insert("c", I32(1));
    EXPECT_EQ(typed.GetObjects().size(), 2u);
}

TEST(Dictionary, SetCopiesDeeplyUnderTheSameKeys)
{
    auto const value = I32(1);
    Dictionary<Object> source({{"a", value}});
    Dictionary<Object> target;
    target.Set(source);
    value->As<Int32>().value = 2;
    EXPECT_EQ(target.GetObjects().at("a")->As<Int32>().value, 1);
    EXPECT_THROW(target.Set(Array<Object>()), BadCast);
    EXPECT_TRUE(target.EqualTo(Dictionary<Object>({{"a", I32(1)}})));
    EXPECT_FALSE(target.EqualTo(Dictionary<Object>({{"b", I32(1)}})));
}

// A refused copy leaves the target as it was: entries and constraint.
TEST(Dictionary, RefusedSetLeavesTheTargetUnchanged)
{
    // A positional Required with one child does not fit an empty dictionary, because the size must
    // equal the child count, 0 against 1. After the refusal, target keeps both its entry and its
    // empty constraint.
    Dictionary<Object> source(Id("qor.object.Dictionary"), Required(std::vector<Required>{Required(Id("qor.object.Int32"))}),
                              {});
    Dictionary<Object> target({{"keep", I32(1)}});
    EXPECT_EQ(Failure<std::invalid_argument>([&] { target.Set(source); }),
              "Array size must be the same as Required size for Required with null type.");
    EXPECT_EQ(target.GetObjects().size(), 1u);
    EXPECT_FALSE(target.GetRequired());

    // Here the source's entries break its own constraint. Set checks them and refuses, and again
    // target does not change.
    Dictionary<Object> broken(Id("qor.object.Dictionary"), Required(Id("qor.object.Int32")), {{"b", Flag(true)}});
    EXPECT_THROW(target.Set(broken), std::invalid_argument);
    EXPECT_EQ(target.GetObjects().size(), 1u);
    EXPECT_FALSE(target.GetRequired());
}

TEST(Required, EmptinessAndEquality)
{
    // An empty Required is false. It equals one with an empty child list, just as a type alone
    // equals the same type with no children.
    EXPECT_FALSE(Required());
    EXPECT_EQ(Required(), Required(std::vector<Required>{}));
    EXPECT_EQ(Required(Id("qor.object.Int32")), Required(Id("qor.object.Int32"), {}));
    // A child list may not hold an empty Required in any position.
    EXPECT_EQ(Failure<std::invalid_argument>([] { Required({Required()}); }), "Cannot have empty required types");
    EXPECT_THROW(Required({Required(Id("qor.object.Int32")), Required()}), std::invalid_argument);
    EXPECT_NO_THROW(Required({Required(Id("qor.object.Int32")), Required(Id("qor.object.Bool"))}));

    Required source(Id("qor.object.Array"), {Required(Id("qor.object.Int32"))});
    // The moved-from Required keeps its type but loses its children.
    Required moved(std::move(source));
    EXPECT_EQ(source.GetType(), Id("qor.object.Array"));
    EXPECT_TRUE(source.GetChildTypes().empty());
    EXPECT_EQ(moved.GetChildTypes().size(), 1u);
}

TEST(Required, CheckOfContainers)
{
    // Check compares the container's own Required with the parent's single child. Both
    // Required(Int32) and a positional list holding Int32 pass, while an unconstrained array
    // fails. In the printed forms an unset type shows as 0 and a registered one by its name.
    Required const arrayOfInts(Id("qor.object.Array"), {Required(Id("qor.object.Int32"))});
    EXPECT_NO_THROW(arrayOfInts.Check(Array<Object>(Required(Id("qor.object.Int32")), {})));
    EXPECT_NO_THROW(arrayOfInts.Check(Array<Object>(Required({Required(Id("qor.object.Int32"))}), {I32(1)})));
    EXPECT_EQ(Failure<std::invalid_argument>([&] { arrayOfInts.Check(Array<Object>()); }),
              "The object 'qor.object.Array' specifies a required of: {\"types\":[], \"type\":0} which does not match "
              "the parents required: {\"types\":[{\"types\":[], \"type\":qor.object.Int32}], \"type\":0}");
    EXPECT_THROW(arrayOfInts.Check(Array<Object>(Required(Id("qor.object.Bool")), {})), std::invalid_argument);
    // Int32 has an empty Required of its own, so a parent child of Bool does not match it.
    EXPECT_EQ(Failure<std::invalid_argument>([&] { Required(Id("qor.object.Int32"), {Required(Id("qor.object.Bool"))}).Check(Int32()); }),
              "The object 'qor.object.Int32' specifies a required of: {\"types\":[], \"type\":0} which does not match "
              "the parents required: {\"types\":[{\"types\":[], \"type\":qor.object.Bool}], \"type\":0}");
    // An empty Required accepts any object, but still refuses a null pointer.
    EXPECT_NO_THROW(Required().Check(Int32()));
    EXPECT_EQ(Failure<std::invalid_argument>([] { Required().Check(std::shared_ptr<Object const>()); }),
              "Must provide a non-null object pointer");
}

TEST(Required, UncheckedRangeChildrenFailWhenNeeded)
{
    std::vector<Required> const children{Required(Id("qor.object.Int32")), Required()};
    // The range constructor does not check for empty children, so the error appears only when
    // Check needs them.
    Required const ranged(Id("qor.object.Array"), children.begin(), children.end());
    EXPECT_EQ(Failure<std::invalid_argument>([&] { ranged.Check(Array<Object>()); }), "Cannot have empty required types");
}

TEST(Required, Make)
{
    Required const arrayOfInts(Id("qor.object.Array"), {Required(Id("qor.object.Int32"))});
    // Make creates the type and, when there is exactly one child, gives the made object that child
    // as its Required. With two children the made array has no Required.
    auto const made = arrayOfInts.Make();
    ASSERT_TRUE(made && made->Is<Array<Object>>());
    EXPECT_EQ(made->GetRequired(), Required(Id("qor.object.Int32")));
    EXPECT_NO_THROW(arrayOfInts.Check(*made));

    Required const twoChildren(Id("qor.object.Array"), {Required(Id("qor.object.Int32")), Required(Id("qor.object.Bool"))});
    EXPECT_FALSE(twoChildren.Make()->GetRequired());

    Required const positional({Required(Id("qor.object.Int32"))});
    // Applying the positional child fails on the empty made dictionary because of the size rule,
    // yet the made array takes the same positional child.
    EXPECT_EQ(Failure<std::invalid_argument>([&] { Required(Id("qor.object.Dictionary"), {positional}).Make(); }),
              "Array size must be the same as Required size for Required with null type.");
    EXPECT_EQ(Required(Id("qor.object.Array"), {positional}).Make()->GetRequired(), positional);

    // An empty or unregistered type makes null, and a scalar type ignores its children.
    EXPECT_EQ(Required().Make(), nullptr);
    EXPECT_EQ(Required(Id("test.Unknown")).Make(), nullptr);
    EXPECT_TRUE(Required(Id("qor.object.Int32"), {Required(Id("qor.object.Bool"))}).Make()->Is<Int32>());
}

TEST(Required, PrintedForm)
{
    // The printed form lists the children under "types" and then the "type", with 0 for no type.
    EXPECT_EQ(Text(Required()), "{\"types\":[], \"type\":0}");
    EXPECT_EQ(Text(Required(Id("qor.object.Array"), {Required(Id("qor.object.Int32"))})),
              "{\"types\":[{\"types\":[], \"type\":qor.object.Int32}], \"type\":qor.object.Array}");
}

} // namespace
