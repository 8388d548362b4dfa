/*
 * Tests Event as a wrapper of a hash id: false for id 0, Is true only for its own id, value
 * copying and swap, and printing.
 */
#include "qor/type/Event.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qor::hash::MurmurThree32;
using qor::type::Event;

TEST(Event, ZeroIdMeansNoEvent)
{
    EXPECT_FALSE(Event(MurmurThree32(0)));
    EXPECT_TRUE(Event(MurmurThree32(1)));
}

TEST(Event, IsAnswersForItsOwnIdOnly)
{
    auto const id = MurmurThree32::MakeData("qor.event.Started");
    Event const event(id);
    EXPECT_TRUE(event.Is(id));
    EXPECT_FALSE(event.Is(MurmurThree32::MakeData("qor.event.Stopped")));
    EXPECT_EQ(event.GetTypeNameId(), id);
}

TEST(Event, CopyAssignSwapAndCompare)
{
    Event a(MurmurThree32(1));
    Event b(MurmurThree32(2));
    EXPECT_NE(a, b);
    Event c(a);
    EXPECT_EQ(c, a);
    c = b;
    EXPECT_EQ(c, b);
    swap(a, b);
    EXPECT_TRUE(a.Is(MurmurThree32(2)));
    EXPECT_TRUE(b.Is(MurmurThree32(1)));
}

TEST(Event, PrintsTheIdAsTheHashLibraryDoes)
{
    std::ostringstream id;
    id << MurmurThree32(12345);
    std::ostringstream out;
    out << Event(MurmurThree32(12345));
    // The expected text reuses MurmurThree32's own printing, so the test does not depend on how
    // the id is formatted.
    EXPECT_EQ(out.str(), R"({"typename":)" + id.str() + "}");
}

} // namespace
