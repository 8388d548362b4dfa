/*
 * Holds the process-wide roots under which the proc and sys kernel files are looked up, starting
 * as /proc and /sys. Every setter and getter takes the one mutex, and the getters return copies,
 * so a later Set cannot change a path a caller already holds. ProcFile and SysFile join the
 * current root text with a relative path.
 */
#include "qor/system/Host.h"

#include "HostFiles.h"

#include <mutex>

namespace qor::system::host {

namespace {

struct Roots {
    std::mutex mutex;
    boost::filesystem::path proc{"/proc"};
    boost::filesystem::path sys{"/sys"};
};

Roots& GetRoots()
{
    static Roots roots;
    return roots;
}

} // namespace

void SetProcRoot(boost::filesystem::path root)
{
    auto& roots = GetRoots();
    std::lock_guard lock(roots.mutex);
    roots.proc.swap(root);
}

void SetSysRoot(boost::filesystem::path root)
{
    auto& roots = GetRoots();
    std::lock_guard lock(roots.mutex);
    roots.sys.swap(root);
}

boost::filesystem::path GetProcRoot()
{
    auto& roots = GetRoots();
    std::lock_guard lock(roots.mutex);
    return roots.proc;
}

boost::filesystem::path GetSysRoot()
{
    auto& roots = GetRoots();
    std::lock_guard lock(roots.mutex);
    return roots.sys;
}

std::string ProcFile(char const* relative)
{
    // No separator is added: root /proc and "/stat" give /proc/stat, while a root ending in "/"
    // yields a doubled slash.
    return GetProcRoot().string() + relative;
}

std::string SysFile(char const* relative)
{
    return GetSysRoot().string() + relative;
}

} // namespace qor::system::host
