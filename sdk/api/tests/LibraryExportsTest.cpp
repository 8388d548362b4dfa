// The exported interface of libnvrlink as a program's linker sees it.
#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string Shell(std::string const& command)
{
    auto const result = testing_support::RunProcess("/bin/sh", {"-c", command}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

TEST(LibraryExports, OnlyTheSdkNamespaceOfTheSystemIsVisible)
{
    auto const symbols = Shell(std::string("nm -DC --defined-only ") + NVRLINK_LIBRARY_PATH);
    std::istringstream lines(symbols);
    int sdk = 0;
    for (std::string line; std::getline(lines, line);) {
        auto const name = line.substr(line.find(' ', line.find(' ') + 1) + 1);
        if (name.find("Halvoran::") == std::string::npos && name.find("test_recorder") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(name);
        // Types of the system appear only inside exported SDK signatures.
        auto const sdkName = name.rfind("Halvoran::SDK::", 0) == 0 || name.rfind("typeinfo for Halvoran::SDK::", 0) == 0 ||
                             name.rfind("vtable for Halvoran::SDK::", 0) == 0;
        EXPECT_TRUE(sdkName);
        EXPECT_EQ(name.find("Detail::"), std::string::npos);
        EXPECT_EQ(name.find("::Impl"), std::string::npos);
        sdk += sdkName ? 1 : 0;
    }
    for (auto const* expected :
         {"Halvoran::SDK::InitializeSDK(char const*, char const*)", "Halvoran::SDK::GetLastErrorMessage()",
          "Halvoran::SDK::DefaultPlaybackOptions()", "Halvoran::SDK::Helpers::Time::DateTimeAsMillisecondsFromEpoch()",
          "Halvoran::SDK::BasaltNVR::GetChannels(Halvoran::SDK::ChannelInfoCollection&) const",
          "Halvoran::SDK::H264PlaybackChannel::Seek(unsigned long)"}) {
        EXPECT_NE(symbols.find(expected), std::string::npos) << expected;
    }
    EXPECT_GT(sdk, 0);
}

TEST(LibraryExports, NeedsNoLibraryOfTheSystem)
{
    auto const needed = Shell(std::string("readelf -d ") + NVRLINK_LIBRARY_PATH + " | grep NEEDED");
    EXPECT_EQ(needed.find("nvrlink"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("qor"), std::string::npos) << needed;
}

} // namespace
