// Files that are there but cannot be read, also in tests that run as root.
//
// Root opens any file whatever its owner and mode. While a
// WithoutFileOverride lives, the calling thread lacks the capabilities that
// bypass file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that
// root is refused another user's private file as any user is; other threads
// keep theirs. For a user without those capabilities it changes nothing.
#pragma once

#include <cstdint>
#include <filesystem>

namespace testing_support {

// As root, makes `path` a private file of another user (uid and gid 65534,
// mode 0600): unreadable under a WithoutFileOverride, while a file written
// beside it with the same mode is the writer's own and readable. Other
// users cannot give a file away; they get mode 0000 instead.
void MakeUnreadable(std::filesystem::path const& path);
// Gives `path` back to the calling user with owner read and write.
void MakeReadable(std::filesystem::path const& path);

class WithoutFileOverride {
public:
    WithoutFileOverride();
    ~WithoutFileOverride();
    WithoutFileOverride(WithoutFileOverride const&) = delete;
    WithoutFileOverride& operator=(WithoutFileOverride const&) = delete;

private:
    std::uint32_t effective_;
};

} // namespace testing_support
