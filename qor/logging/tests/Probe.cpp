/*
 * Runs the probe program in a child process with exactly the given arguments and environment. The
 * child's standard output and error are redirected to files in a scratch folder. After waiting for
 * the child, it reads both files back into a ProbeResult, with the exit code or the terminating
 * signal. Pointers borrows the strings' buffers, so the string vectors must stay unchanged until
 * posix_spawn returns.
 */
#include "Probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qor::logging::testing {
namespace {

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string Slurp(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Builds the null-terminated char* array that posix_spawn expects. The array points into texts,
// which is why texts is not const.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProbeResult RunProbe(std::vector<std::string> const& args, std::vector<std::string> const& environment,
                     std::filesystem::path const& scratch)
{
    auto const out_path = scratch / "probe.out";
    auto const err_path = scratch / "probe.err";
    // argv[0] is the program path from QOR_LOGGING_PROBE, and the caller's arguments follow it.
    std::vector<std::string> argv{QOR_LOGGING_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = environment;
    auto argv_pointers = Pointers(argv);
    auto envp_pointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 are opened and truncated, so output from an earlier run in
    // the same scratch folder is discarded.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno. It does not search PATH, so
    // the path must be usable as given.
    int const spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argv_pointers.data(),
                                    envp_pointers.data());
    // The file actions are released whether or not the spawn succeeded.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::system_error(spawned, std::system_category(), "posix_spawn");

    int status = 0;
    // Retries the wait when a signal interrupts it. Any other failure throws.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::system_category(), "waitpid");
    }
    ProbeResult result;
    // Only one of exit_code and term_signal is set from the status, according to how the child
    // ended.
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.term_signal = WTERMSIG(status);
    result.out = Slurp(out_path);
    result.err = Slurp(err_path);
    return result;
}

} // namespace qor::logging::testing
