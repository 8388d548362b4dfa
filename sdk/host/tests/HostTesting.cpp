/*
 * Provides the helpers the host tests share: writing an executable shell script, running a command
 * line through the shell to capture its output and exit status, and checking an interfaces file
 * with Debian's ifquery. ExpectIfqueryReads builds on Run: it asks ifquery for the auto and
 * hotplug lists and for each named interface's options, then compares the results as sets of
 * lines.
 */
#include "HostTesting.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace host_testing {

void WriteScript(std::filesystem::path const& path, std::string const& body)
{
    {
        // The stream closes at the end of this block, before the permissions change, so the whole
        // script is on disk before anything runs it.
        std::ofstream file(path);
        file << "#!/bin/sh\n" << body;
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
}

std::string Run(std::string const& command, int* status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If the shell cannot be started the result is empty and *status is left untouched.
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer;
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), read);
    int const result = ::pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::string IfqueryPath()
{
    for (char const* candidate : {"/usr/sbin/ifquery", "/sbin/ifquery", "/usr/bin/ifquery"}) {
        if (std::filesystem::exists(candidate))
            return candidate;
    }
    return {};
}

namespace {

// Drops empty lines, so a trailing line feed adds no entry.
std::vector<std::string> Lines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

void ExpectIfqueryReads(std::filesystem::path const& file, std::vector<std::string> const& autoNames,
                        std::vector<std::string> const& hotplugNames,
                        std::vector<ExpectedInterface> const& interfaces)
{
    auto const ifquery = IfqueryPath();
    ASSERT_FALSE(ifquery.empty()) << "ifquery is missing: scripts/setup.sh installs Debian's ifupdown";
    // ifquery's state folder, private to this call.
    std::string pattern = (std::filesystem::temp_directory_path() / "ifquery-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why pattern is a mutable string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    std::filesystem::path const state = pattern;
    // Removes the state folder when the function returns, including an early return from a failed
    // ASSERT after this point.
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove_all(path); }
    } const remove{state};
    std::string const base = ifquery + " --no-loopback --no-mappings --state-dir '" + state.string() + "' -i '" + file.string() + "' ";

    int status = 0;
    // Standard error is merged into the output, so any message from ifquery shows up as an extra
    // name and fails the list comparison.
    auto const listed = Run(base + "--list 2>&1", &status);
    EXPECT_EQ(status, 0) << listed;
    EXPECT_EQ(Sorted(Lines(listed)), Sorted(autoNames)) << listed;
    auto const hotplug = Run(base + "--list --allow hotplug 2>&1", &status);
    EXPECT_EQ(status, 0) << hotplug;
    EXPECT_EQ(Sorted(Lines(hotplug)), Sorted(hotplugNames)) << hotplug;

    for (auto const& expected : interfaces) {
        SCOPED_TRACE(expected.name);
        auto const shown = Lines(Run(base + "'" + expected.name + "' 2>&1", &status));
        EXPECT_EQ(status, 0);
        // Each expected option must appear as a "key: value" line; extra lines and their order are
        // not checked.
        for (auto const& [key, value] : expected.options) {
            auto const line = (key == "post-up" ? std::string("up") : key) + ": " + value;
            EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << "missing " << line;
        }
    }
}

} // namespace host_testing
