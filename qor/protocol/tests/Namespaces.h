// Tests that need a network of their own run their program again, for that
// one test, inside new user and network namespaces, where they may change
// interfaces, routes or (with a mount namespace) /etc files without touching
// the host.
#pragma once

#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qor::protocol::testing {

// True inside the namespaces.
inline bool InOwnNamespaces()
{
    return std::getenv("QOR_TEST_IN_NETNS") != nullptr;
}

// Runs the test `name` again under `unshare` with `flags` (-rn, or -rnm for a
// mount namespace too) after the shell command `setup`, and takes its
// outcome over; skips where namespaces are not allowed.
inline void RunAgainInOwnNamespaces(std::string const& name, std::string const& flags,
                                    std::string const& setup = "true")
{
    char self[4096] = {};
    auto const length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    auto const run = testing_support::RunProcess(
        "/usr/bin/unshare", {flags, "/bin/sh", "-c", setup + " && exec \"$0\" --gtest_filter=" + name, self},
        {"QOR_TEST_IN_NETNS=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    if (run.exit_code != 0 && run.out.empty())
        GTEST_SKIP() << "namespaces are not allowed here: " << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

} // namespace qor::protocol::testing
