/*
 * Runs a peer program for the length of a test: posix_spawn starts it with standard input from
 * /dev/null and both output streams written to one file in a fresh temporary directory. Output
 * rereads that file each time it is called, and Running polls the child without reaping it, so
 * only the destructor reaps it, after SIGTERM and, if needed, SIGKILL, and then removes the
 * directory. The free functions poll the output for a "listening <port>" line, let the system pick
 * a free TCP port, and retry connecting until a port accepts.
 */
#include "ProcessPeer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>
#include <thread>

// The child is given this process's environment unchanged.
extern char** environ;

namespace qor::protocol::testing {

ProcessPeer::ProcessPeer(std::string const& program, std::vector<std::string> const& arguments,
                         std::string const& directory)
{
    // mkdtemp overwrites the trailing XXXXXX in place, which is why the path is passed through
    // data().
    scratch_ = (std::filesystem::temp_directory_path() / "peer-XXXXXX").string();
    if (::mkdtemp(scratch_.data()) == nullptr)
        throw std::system_error(errno, std::system_category(), "mkdtemp");
    auto const out = scratch_ + "/out";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // posix_spawn wants a null-terminated char* array; the pointers point into argv's strings,
    // which must stay alive until the call returns.
    std::vector<char*> pointers;
    for (auto& text : argv)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);

    // The actions run in the child in order: 0 from /dev/null, 1 to the output file (created 0600,
    // truncated), then 2 duplicated from 1, so the dup2 must come after the open of 1 and both
    // streams share one file.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Without a directory the child keeps the test's working directory.
    if (!directory.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // posix_spawn returns its error number instead of setting errno, so that value is the one put
    // into the exception.
    int const spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::system_error(spawned, std::system_category(), "posix_spawn " + program);
}

// SIGTERM first, then up to 200 polls of 10 ms (about 2 s). A reaped child sets pid_ to -1, so
// SIGKILL and the blocking wait run only for one still alive.
ProcessPeer::~ProcessPeer()
{
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    // Errors from removing the directory are dropped, so the destructor does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

std::string ProcessPeer::Output() const
{
    std::ifstream file(scratch_ + "/out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool ProcessPeer::Running() const
{
    // WNOWAIT leaves an ended child waitable for the destructor. The zeroed info keeps si_pid at 0
    // when no state change is pending, which means the child is still running.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Polls up to 500 times 10 ms, about 5 s. Running is sampled before the output is read, so a peer
// that printed its port and then ended is still caught before the "ended" branch returns 0.
unsigned short ListeningPort(ProcessPeer const& peer)
{
    std::smatch match;
    for (int i = 0; i < 500; ++i) {
        // Its last words are read after it is seen to have ended.
        bool const running = peer.Running();
        auto const output = peer.Output();
        if (std::regex_search(output, match, std::regex("listening ([0-9]+)")))
            return static_cast<unsigned short>(std::stoi(match[1]));
        if (!running)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Binding port 0 lets the system choose. The acceptor closes on return, so the port may be taken
// again before it is used.
unsigned short FreeTcpPort()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor probe(context,
                                         boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

// A fresh socket for each attempt, 20 ms apart, until the steady-clock deadline passes.
bool WaitForPort(unsigned short port, std::chrono::milliseconds limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    boost::asio::io_context context;
    while (std::chrono::steady_clock::now() < end) {
        boost::asio::ip::tcp::socket socket(context);
        boost::system::error_code error;
        socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), error);
        if (!error)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace qor::protocol::testing
