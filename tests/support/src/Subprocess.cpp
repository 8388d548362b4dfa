/*
 * Starts programs and forked children and collects what they report. RunProcess spawns a program
 * with only the given environment, sends its standard streams to files in a scratch folder, waits
 * (killing it past an optional limit) and reads the files back. RunInChild forks a child that runs
 * the body through ReportToParent, which writes the text to a pipe and ends with _exit, and reads
 * that pipe until end-of-file or the deadline.
 */
#include "testing/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace testing_support {

namespace {

// Reads a whole file as raw bytes.
std::string Slurp(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Builds the null-terminated char* array that posix_spawn expects; its pointers point into
// `texts`, which must outlive the spawn.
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
                         std::vector<std::string> const& environment, std::chrono::milliseconds limit)
{
    // Output goes through files rather than pipes: the program may fill both
    // streams before it exits, and nothing here has to read them concurrently.
    std::string scratch = (std::filesystem::temp_directory_path() / "projproc-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, hence the mutable string.
    if (::mkdtemp(scratch.data()) == nullptr)
        throw std::system_error(errno, std::system_category(), "mkdtemp");
    auto const out_path = std::filesystem::path(scratch) / "out";
    auto const err_path = std::filesystem::path(scratch) / "err";

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Copied because Pointers needs non-const strings.
    std::vector<std::string> envp = environment;
    auto argv_pointers = Pointers(argv);
    auto envp_pointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn does not search PATH, and it returns an error number instead of setting errno.
    int const spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv_pointers.data(), envp_pointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::filesystem::remove_all(scratch);
        throw std::system_error(spawned, std::system_category(), "posix_spawn " + program);
    }

    ProcessResult result;
    int status = 0;
    bool reaped = false;
    // Polls with WNOHANG every 5 ms until the program is reaped or the deadline passes; a 100 ms
    // limit gives about 20 polls before SIGKILL.
    if (limit > std::chrono::milliseconds::zero()) {
        auto const deadline = std::chrono::steady_clock::now() + limit;
        while (!reaped) {
            pid_t const ended = ::waitpid(pid, &status, WNOHANG);
            if (ended < 0 && errno != EINTR)
                throw std::system_error(errno, std::system_category(), "waitpid");
            reaped = ended == pid;
            if (!reaped && std::chrono::steady_clock::now() >= deadline) {
                result.timed_out = true;
                ::kill(pid, SIGKILL);
                break;
            }
            if (!reaped)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Without a limit this waits as long as the program runs; after a kill it collects the dead
    // program.
    if (!reaped) {
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR)
                throw std::system_error(errno, std::system_category(), "waitpid");
        }
    }
    // A killed program keeps exit_code -1, and a normal exit keeps term_signal 0.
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

// Only std::exception and its subclasses become text. The loop resumes after partial writes and
// stops on an error; the child exits with status 0 in every case.
void ReportToParent(std::function<std::string()> const& body, int fd)
{
    std::string text;
    try {
        text = body();
    } catch (std::exception const& error) {
        text = std::string("exception: ") + error.what();
    }
    for (std::size_t done = 0; done < text.size();) {
        ssize_t const written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    ::_exit(0);
}

std::optional<std::string> RunInChild(std::function<std::string()> const& body, std::chrono::milliseconds limit)
{
    int channel[2];
    // O_CLOEXEC keeps both ends out of any program the child later execs.
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::system_category(), "pipe2");
    pid_t const pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::system_category(), "fork");
    if (pid == 0) {
        ::close(channel[0]);
        ReportToParent(body, channel[1]);
    }
    ::close(channel[1]);
    auto const deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    bool ended = false;
    for (;;) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            break;
        pollfd entry{channel[0], POLLIN, 0};
        // The added millisecond makes up for truncating the remaining time to whole milliseconds,
        // so poll does not wake just short of the deadline.
        int const ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        ssize_t const count = ::read(channel[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // End-of-file means the child's write end is closed, normally at its _exit; a read error
        // counts as not ended.
        if (count <= 0) {
            ended = count == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    // An unfinished child is killed; either way it is reaped so that no zombie remains.
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended)
        return std::nullopt;
    return text;
}

void LimitFileSize(std::uint64_t bytes)
{
    // Ignoring SIGXFSZ turns the over-limit write into an EFBIG failure; with the hard limit set
    // too, the child cannot raise the soft limit again without privilege.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit const limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::system_error(errno, std::generic_category(), "setrlimit");
}

} // namespace testing_support
