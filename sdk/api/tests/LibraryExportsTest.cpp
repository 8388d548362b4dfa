// The exported interfaces of libnvrlink and libnvrlink_c as a program's
// linker sees them: every defined dynamic symbol belongs to the interface.
// Anything else (Asio's services, Boost's exception wrappers, date_time
// facets) would bind to a program's own copies of the same names, built
// with another version or configuration.
#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Shell(std::string const& command)
{
    auto const result = testing_support::RunProcess("/bin/sh", {"-c", command}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

// The demangled names of the library's defined dynamic symbols.
std::vector<std::string> DefinedSymbols(std::string const& library)
{
    std::istringstream lines(Shell("nm -DC --defined-only " + library));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // "<value> <type> <name>"; a name may hold spaces.
        auto const type = line.find(' ');
        if (type != std::string::npos && type + 3 <= line.size()) {
            names.push_back(line.substr(type + 3));
        }
    }
    return names;
}

bool StartsWith(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

bool InSdkInterface(std::string const& name)
{
    // Types of the system appear only inside exported SDK signatures.
    for (auto const* prefix :
         {"Halvoran::SDK::", "typeinfo for Halvoran::SDK::", "typeinfo name for Halvoran::SDK::",
          "vtable for Halvoran::SDK::"}) {
        if (StartsWith(name, prefix)) {
            return name.find("Detail::") == std::string::npos && name.find("::Impl") == std::string::npos;
        }
    }
    return false;
}

std::set<std::string> const CInterface = {
    "Halvoran_SDK_InitializeSDK", "Halvoran_SDK_BasaltNVR_Create", "Halvoran_SDK_GetLastErrorMessage",
    "Halvoran_SDK_DefaultPlaybackOptions", "BasaltNVR_CreateH264PlaybackChannel", "PlaybackChannel_OnPlayback",
    "PlaybackChannel_OnError", "PlaybackChannel_AsyncPlay", "PlaybackChannel_Pause",
    "PlaybackChannel_ChangeDirection", "PlaybackChannel_Seek", "PlaybackChannel_ChangeSpeed", "nvr",
    "playbackChannel"};

struct Library {
    char const* path;
    std::function<bool(std::string const&)> inInterface;
    std::vector<std::string> expected; // a sample that must be there
};

TEST(LibraryExports, EachLibraryExportsItsInterfaceAlone)
{
    Library const libraries[] = {
        {NVRLINK_LIBRARY_PATH,
         &InSdkInterface,
         {"Halvoran::SDK::InitializeSDK(char const*, char const*)", "Halvoran::SDK::GetLastErrorMessage()",
          "Halvoran::SDK::DefaultPlaybackOptions()", "Halvoran::SDK::Helpers::Time::DateTimeAsMillisecondsFromEpoch()",
          "Halvoran::SDK::BasaltNVR::GetChannels(Halvoran::SDK::ChannelInfoCollection&) const",
          "Halvoran::SDK::H264PlaybackChannel::Seek(unsigned long)"}},
        {NVRLINK_C_LIBRARY_PATH, [](std::string const& name) { return CInterface.contains(name); },
         std::vector<std::string>(CInterface.begin(), CInterface.end())},
    };
    for (auto const& library : libraries) {
        SCOPED_TRACE(library.path);
        auto const symbols = DefinedSymbols(library.path);
        std::vector<std::string> outside;
        for (auto const& name : symbols) {
            if (!library.inInterface(name)) {
                outside.push_back(name);
            }
        }
        std::ostringstream listed;
        for (std::size_t i = 0; i < outside.size() && i < 20; ++i) {
            listed << "\n  " << outside[i];
        }
        EXPECT_TRUE(outside.empty()) << outside.size() << " symbols outside the interface, among them:" << listed.str();
        for (auto const& expected : library.expected) {
            EXPECT_NE(std::find(symbols.begin(), symbols.end(), expected), symbols.end()) << expected;
        }
    }
}

TEST(LibraryExports, NeedsNoLibraryOfTheSystem)
{
    auto const needed = Shell(std::string("readelf -d ") + NVRLINK_LIBRARY_PATH + " | grep NEEDED");
    EXPECT_EQ(needed.find("nvrlink"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("qor"), std::string::npos) << needed;
}

} // namespace
