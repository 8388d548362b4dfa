#include "qor/hash/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::hash::Md5;

TEST(Md5, KnownDigests)
{
    // RFC 1321, appendix A.5.
    struct Case {
        std::string text;
        char const* hex;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Md5(boost::string_view(c.text)).GetHexString(), c.hex);
        EXPECT_EQ(Md5(c.text.data(), c.text.size()).GetHexString(), c.hex);
    }
}

} // namespace
