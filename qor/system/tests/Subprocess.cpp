/*
 * Spawns a program with posix_spawn using exactly the given environment. Everything the program
 * writes to standard output is captured through a pipe, and the child is then waited for so its
 * exit code can be recorded.
 */
#include "Subprocess.h"

#include <stdexcept>
#include <system_error>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Builds the null-terminated char* array that posix_spawn expects. The pointers point into texts,
// so texts must stay alive and unchanged until the spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Outcome Run(std::string const& program, std::vector<std::string> const& arguments,
            std::vector<std::string> const& environment)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        throw std::system_error(errno, std::system_category(), "pipe");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipe[0]);
    ::posix_spawn_file_actions_addclose(&actions, pipe[1]);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    auto argvPointers = Pointers(argv);
    auto envpPointers = Pointers(envp);
    pid_t pid = 0;
    int const error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(), envpPointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        throw std::system_error(error, std::system_category(), "posix_spawn " + program);
    }

    Outcome outcome;
    char buffer[4096];
    // Reads until end of file, retrying on EINTR and stopping on any other error.
    for (ssize_t size; (size = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (size < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        outcome.output.append(buffer, static_cast<std::size_t>(size));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace testing_support
