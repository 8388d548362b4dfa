#include "testing/Unreadable.h"

#include <cerrno>
#include <system_error>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

namespace {

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

// The raw calls act on the calling thread alone.
Capabilities Get()
{
    Capabilities caps;
    if (::syscall(SYS_capget, &caps.header, caps.data) != 0)
        throw std::system_error(errno, std::system_category(), "capget");
    return caps;
}

void Set(Capabilities& caps)
{
    if (::syscall(SYS_capset, &caps.header, caps.data) != 0)
        throw std::system_error(errno, std::system_category(), "capset");
}

constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

void MakeUnreadable(std::filesystem::path const& path)
{
    namespace fs = std::filesystem;
    if (::geteuid() != 0) {
        fs::permissions(path, fs::perms::none);
        return;
    }
    constexpr uid_t nobody = 65534;
    if (::chown(path.c_str(), nobody, nobody) != 0)
        throw std::system_error(errno, std::system_category(), "chown");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

void MakeReadable(std::filesystem::path const& path)
{
    namespace fs = std::filesystem;
    if (::chown(path.c_str(), ::geteuid(), ::getegid()) != 0)
        throw std::system_error(errno, std::system_category(), "chown");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

WithoutFileOverride::WithoutFileOverride()
{
    Capabilities caps = Get();
    effective_ = caps.data[0].effective;
    caps.data[0].effective &= ~kOverrides;
    Set(caps);
}

// A failure ends the program (the destructor does not throw): the thread
// would run the tests that follow without its capabilities.
WithoutFileOverride::~WithoutFileOverride()
{
    Capabilities caps = Get();
    caps.data[0].effective = effective_;
    Set(caps);
}

} // namespace testing_support
