/*
 * Runs Demangle over typeid names and over strings that are not valid mangled names, expecting the
 * latter to come back unchanged.
 */
#include "qor/type/Demangle.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using qor::type::Demangle;

TEST(Demangle, GivesReadableNamesAndLeavesOthersUnchanged)
{
    struct Case {
        char const* name;
        char const* input;
        std::string expected;
    };
    // The std::string expectation is the libstdc++ spelling with the __cxx11 inline namespace.
    Case const cases[] = {
        {"int", typeid(int).name(), "int"},
        {"string", typeid(std::string).name(), "std::__cxx11::basic_string<char, std::char_traits<char>, "
                                              "std::allocator<char> >"},
        {"plain word", "hello", "hello"},
        {"empty", "", ""},
        {"broken mangling", "_ZN3foo", "_ZN3foo"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Demangle(c.input), c.expected);
    }
}

} // namespace
