/*
 * Checks when Binding calls its unbind function and with which cookie: Recorder logs every call,
 * and each test inspects the log after destruction, Unbind, Release, assignment, move, swap or a
 * throwing function.
 */
#include "qor/type/Binding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

using qor::type::Binding;

// Records every cookie its unbind function receives.
struct Recorder {
    std::vector<unsigned int> calls;
    Binding::Unbinder Function()
    {
        // Captures this, so the Recorder must outlive every Binding holding the function; each
        // test declares it first.
        return [this](unsigned int cookie) { calls.push_back(cookie); };
    }
};

std::string Print(Binding const& binding)
{
    std::ostringstream out;
    out << binding;
    return out.str();
}

TEST(Binding, DestructionUnbindsOnceWithTheCookie)
{
    Recorder recorder;
    {
        Binding binding(recorder.Function(), 42);
        EXPECT_TRUE(binding);
    }
    // Exactly one call, carrying cookie 42, once the scope has closed.
    EXPECT_EQ(recorder.calls, std::vector<unsigned int>{42});
}

TEST(Binding, UnbindRunsOnceAndEmptiesTheHandle)
{
    Recorder recorder;
    {
        Binding binding(recorder.Function(), 3);
        binding.Unbind();
        EXPECT_FALSE(binding);
        // A second Unbind on the now empty handle calls nothing, so one call stays logged.
        binding.Unbind();
    }
    EXPECT_EQ(recorder.calls, std::vector<unsigned int>{3});
}

TEST(Binding, ReleaseHandsOverWithoutCalling)
{
    Recorder recorder;
    std::pair<unsigned int, Binding::Unbinder> released;
    {
        Binding binding(recorder.Function(), 9);
        released = binding.Release();
        EXPECT_FALSE(binding);
    }
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(released.first, 9u);
    ASSERT_TRUE(released.second);
    // Whoever takes the pair becomes responsible for calling the function.
    released.second(released.first);
    EXPECT_EQ(recorder.calls, std::vector<unsigned int>{9});

    auto const none = Binding().Release();
    EXPECT_EQ(none.first, 0u);
    EXPECT_FALSE(none.second);
}

TEST(Binding, AssignmentReleasesThePreviousRegistration)
{
    Recorder first;
    Recorder second;
    Binding binding(first.Function(), 1);
    // The old record with cookie 1 is unbound during this assignment, before the statement ends;
    // the new record is not.
    binding = Binding(second.Function(), 2);
    EXPECT_EQ(first.calls, std::vector<unsigned int>{1});
    EXPECT_TRUE(second.calls.empty());
    binding = Binding();
    EXPECT_EQ(second.calls, std::vector<unsigned int>{2});
}

TEST(Binding, MoveLeavesTheSourceEmpty)
{
    Recorder recorder;
    {
        Binding source(recorder.Function(), 5);
        Binding target(std::move(source));
        EXPECT_FALSE(source);
        EXPECT_TRUE(target);
    }
    EXPECT_EQ(recorder.calls, std::vector<unsigned int>{5});
}

TEST(Binding, UnbindReportsErrorsAndKeepsTheHandle)
{
    int calls = 0;
    auto failing = [&calls](unsigned int) {
        ++calls;
        throw std::runtime_error("gone");
    };
    {
        Binding binding(failing, 4);
        // The throw leaves Unbind before the record is reset, so the handle stays filled and
        // printable.
        EXPECT_THROW(binding.Unbind(), std::runtime_error);
        EXPECT_TRUE(binding);
        EXPECT_EQ(Print(binding), R"({"cookie":4,"unbind":true})");
    }
    // The destructor tried again and dropped the error.
    EXPECT_EQ(calls, 2);
}

TEST(Binding, EmptyFunctionStillMakesAHandle)
{
    // An empty function still makes a filled handle; its destruction just skips the call.
    Binding binding(Binding::Unbinder(), 7);
    EXPECT_TRUE(binding);
    EXPECT_EQ(Print(binding), R"({"cookie":7,"unbind":false})");
    EXPECT_EQ(Print(Binding()), "null");
}

TEST(Binding, EqualityComparesCookiesOnly)
{
    Recorder a;
    Recorder b;
    Binding one(a.Function(), 8);
    Binding other(b.Function(), 8);
    Binding third(a.Function(), 9);
    EXPECT_EQ(one, other);
    EXPECT_NE(one, third);
    EXPECT_EQ(Binding(), Binding());
    EXPECT_NE(Binding(), one);
    // Releasing all three means their destruction calls none of the recorder functions.
    one.Release();
    other.Release();
    third.Release();
}

TEST(Binding, SwapExchangesRecords)
{
    Binding a(Binding::Unbinder(), 1);
    Binding b;
    // Swap also works when one side is empty.
    swap(a, b);
    EXPECT_FALSE(a);
    EXPECT_EQ(Print(b), R"({"cookie":1,"unbind":false})");
}

} // namespace
