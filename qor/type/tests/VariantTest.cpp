/*
 * Tests Variant with typed helpers: Delete<T> frees a T, CopyOf<T> clones one, and Make wraps a
 * value under a hashed name. Counting calls of the copy function and the deleter shows that copies
 * use the stored function, moves and swaps carry each function with its value, and destruction
 * deletes once.
 */
#include "qor/type/Variant.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using qor::hash::MurmurThree32;
using qor::type::Variant;

template <typename T>
void Delete(void* value)
{
    delete static_cast<T*>(value);
}

template <typename T>
Variant::Value CopyOf(Variant::Value const& value)
{
    // The cast is valid only when value really holds a T, so CopyOf must be paired with the
    // matching type.
    return Variant::Value(new T(*static_cast<T const*>(value.get())), Delete<T>);
}

template <typename T>
Variant Make(char const* name, T value)
{
    return Variant(MurmurThree32::MakeData(name), Variant::Value(new T(std::move(value)), Delete<T>),
                   Variant::Copy(CopyOf<T>));
}

TEST(Variant, DefaultCopiesToANullValue)
{
    Variant const empty;
    Variant const copy(empty);
    // A default Variant has a default-constructed id.
    EXPECT_EQ(copy.GetId(), MurmurThree32());
    EXPECT_EQ(Variant::DefaultCopy(Variant::Value(nullptr, qor::type::DefaultDeleter)).get(), nullptr);
}

TEST(Variant, CopyUsesTheValuesOwnCopyFunction)
{
    int copies = 0;
    std::string seen;
    Variant original(MurmurThree32(5), Variant::Value(new std::string("text"), Delete<std::string>),
                     [&copies, &seen](Variant::Value const& value) {
                         ++copies;
                         // Reads the source string to show the function receives the original
                         // value.
                         seen = *static_cast<std::string const*>(value.get());
                         return CopyOf<std::string>(value);
                     });
    Variant copy(original);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(seen, "text");
    EXPECT_EQ(copy.GetId(), MurmurThree32(5));
    seen.clear();
    Variant again(copy);
    // Copying the copy calls the same function again, since the function travels with each copy.
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(seen, "text");
}

TEST(Variant, EmptyCopyFunctionThrowsOnCopy)
{
    Variant variant(MurmurThree32(1), Variant::Value(new int(1), Delete<int>), Variant::Copy());
    // Calling the empty std::function during the copy throws std::bad_function_call.
    EXPECT_THROW(Variant{variant}, std::bad_function_call);
}

TEST(Variant, MoveKeepsTheSourceIdAndLeavesItNull)
{
    int copies = 0;
    Variant source(MurmurThree32(7), Variant::Value(new int(3), Delete<int>), [&copies](Variant::Value const& v) {
        ++copies;
        return CopyOf<int>(v);
    });
    Variant target(std::move(source));
    // The id is copied rather than moved out, so the source still reports 7.
    EXPECT_EQ(source.GetId(), MurmurThree32(7));
    EXPECT_EQ(target.GetId(), MurmurThree32(7));
    // The source now copies with DefaultCopy: no call of the original function.
    Variant fromSource(source);
    EXPECT_EQ(copies, 0);
    Variant fromTarget(target);
    EXPECT_EQ(copies, 1);
}

TEST(Variant, SwapKeepsEachValueWithItsFunctions)
{
    int intCopies = 0;
    int textCopies = 0;
    Variant number(MurmurThree32(1), Variant::Value(new int(1), Delete<int>), [&intCopies](Variant::Value const& v) {
        ++intCopies;
        return CopyOf<int>(v);
    });
    Variant text(MurmurThree32(2), Variant::Value(new std::string("x"), Delete<std::string>),
                 [&textCopies](Variant::Value const& v) {
                     ++textCopies;
                     return CopyOf<std::string>(v);
                 });
    swap(number, text);
    EXPECT_EQ(number.GetId(), MurmurThree32(2));
    // After the swap, number holds the string together with its copy function.
    Variant copiedText(number);
    EXPECT_EQ(textCopies, 1);
    EXPECT_EQ(intCopies, 0);
    Variant copiedNumber(text);
    EXPECT_EQ(intCopies, 1);
}

TEST(Variant, DestructionRunsTheDeleterOnce)
{
    // Static so the capture-free deleter lambda can reach it; reset in case the test runs again.
    static int deletions = 0;
    deletions = 0;
    {
        Variant variant(MurmurThree32(1), Variant::Value(new int(1), [](void* v) {
                            ++deletions;
                            delete static_cast<int*>(v);
                        }),
                        Variant::Copy(Variant::DefaultCopy));
        // The moved-from Variant holds null, so its destruction deletes nothing and only the moved
        // value is deleted.
        Variant moved(std::move(variant));
    }
    EXPECT_EQ(deletions, 1);
}

TEST(Variant, AssignmentTakesTheOtherValue)
{
    Variant a = Make<int>("a", 1);
    Variant const b = Make<std::string>("b", "two");
    a = b;
    // a takes b's id through copy-and-swap; a's old int is freed with the temporary.
    EXPECT_EQ(a.GetId(), MurmurThree32::MakeData("b"));
}

TEST(Variant, PrintsTheId)
{
    std::ostringstream id;
    id << MurmurThree32(99);
    std::ostringstream out;
    // An empty copy function is fine here, since the Variant is only printed and never copied.
    out << Variant(MurmurThree32(99), Variant::Value(nullptr, qor::type::DefaultDeleter), Variant::Copy());
    EXPECT_EQ(out.str(), R"({"id":)" + id.str() + "}");
}

} // namespace
