#include "testing/Subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testing_support {

namespace {

std::string Slurp(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProcessResult RunProcess(std::string const& program, std::vector<std::string> const& arguments,
                         std::vector<std::string> const& environment)
{
    // Output goes through files rather than pipes: the program may fill both
    // streams before it exits, and nothing here has to read them concurrently.
    std::string scratch = (std::filesystem::temp_directory_path() / "projproc-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr)
        throw std::system_error(errno, std::system_category(), "mkdtemp");
    auto const out_path = std::filesystem::path(scratch) / "out";
    auto const err_path = std::filesystem::path(scratch) / "err";

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    auto argv_pointers = Pointers(argv);
    auto envp_pointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int const spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv_pointers.data(), envp_pointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::filesystem::remove_all(scratch);
        throw std::system_error(spawned, std::system_category(), "posix_spawn " + program);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::system_category(), "waitpid");
    }
    ProcessResult result;
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.term_signal = WTERMSIG(status);
    result.out = Slurp(out_path);
    result.err = Slurp(err_path);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return result;
}

} // namespace testing_support
