/*
 * Implements RunTraced with ptrace on x86-64 Linux. The forked child makes itself traced and
 * stops, then runs the body through ReportToParent. The parent's Trace steps it from one system
 * call stop to the next, decodes rename and link calls from the registers and applies the first
 * matching fault that has uses left. A watchdog thread kills the child when the limit runs out,
 * and Trace sees that as the child's end. The parent then drains the pipe and keeps the text only
 * for a clean exit.
 */
#include "testing/TracedChild.h"

#include "testing/Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace testing_support {

#if defined(__x86_64__) && defined(__linux__)

namespace {

// Copies a NUL-terminated string out of the child one 8-byte word at a time, up to 4096
// characters; a word that cannot be read ends the string. For example, "a/b" fits in the first
// word and ends at its fourth byte.
std::string PeekText(pid_t child, unsigned long long address)
{
    std::string text;
    for (; text.size() < 4096; address += sizeof(long)) {
        errno = 0;
        long const word = ::ptrace(PTRACE_PEEKDATA, child, address, nullptr);
        if (errno != 0)
            break;
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (char const byte : bytes) {
            if (byte == '\0')
                return text;
            text += byte;
        }
    }
    return text;
}

// Reads the x86-64 call arguments. rename and link take the paths in rdi and rsi. The *at forms
// take a directory descriptor first, so their paths sit in rsi and r10, and the flags of renameat2
// and linkat sit in r8. Any other call gives nothing.
std::optional<PathCall> Decode(pid_t child, user_regs_struct const& regs)
{
    PathCall call;
    unsigned long long from = 0;
    unsigned long long to = 0;
    switch (regs.orig_rax) {
    case SYS_rename:
    case SYS_link:
        from = regs.rdi;
        to = regs.rsi;
        break;
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
        from = regs.rsi;
        to = regs.r10;
        call.flags = regs.orig_rax == SYS_renameat ? 0 : regs.r8;
        break;
    default:
        return std::nullopt;
    }
    bool const link = regs.orig_rax == SYS_link || regs.orig_rax == SYS_linkat;
    call.kind = link ? PathCall::Kind::Link : PathCall::Kind::Rename;
    call.from = PeekText(child, from);
    call.to = PeekText(child, to);
    return call;
}

bool Wait(pid_t child, int& status)
{
    for (;;) {
        if (::waitpid(child, &status, 0) == child)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Follows the child's calls until it ends: its wait status, or nothing when
// tracing failed before.
std::optional<int> Trace(pid_t child, std::vector<Fault>& faults, TracedRun& run)
{
    int status = 0;
    if (!Wait(child, status))
        return std::nullopt;
    if (!WIFSTOPPED(status))
        return status;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pending = 0;
    int failWith = 0; // the error of a call skipped at its entry, given at its exit
    for (;;) {
        // pending passes on the signal of the last signal stop; the first stop, the child's own
        // SIGSTOP, is not passed on.
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pending) != 0 || !Wait(child, status))
            return std::nullopt;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return status;
        pending = 0;
        if (!WIFSTOPPED(status))
            continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pending = WSTOPSIG(status);
            continue;
        }
        user_regs_struct regs{};
        if (::ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0)
            continue;
        // This stop is the exit of a call skipped at its entry: its result becomes -error, which
        // the child sees as a failure with that errno.
        if (failWith != 0) {
            regs.rax = static_cast<unsigned long long>(-failWith);
            ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
            failWith = 0;
            continue;
        }
        // At a call's entry its result is not there yet.
        if (static_cast<long long>(regs.rax) != -ENOSYS)
            continue;
        auto const call = Decode(child, regs);
        if (!call)
            continue;
        // At most one fault acts per call: the first that still has uses left and matches.
        for (Fault& fault : faults) {
            if (fault.times <= 0 || !fault.matches(*call))
                continue;
            --fault.times;
            ++run.met;
            if (fault.whileHeld) {
                fault.whileHeld();
            } else if (fault.error != 0) {
                // No such call: the kernel skips it.
                regs.orig_rax = static_cast<unsigned long long>(-1);
                ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
                failWith = fault.error;
            } else {
                ::kill(child, SIGKILL);
                // Waits through any further stops until the kill ends the child.
                while (Wait(child, status) && !WIFEXITED(status) && !WIFSIGNALED(status)) {
                }
                return status;
            }
            break;
        }
    }
}

} // namespace

TracedRun RunTraced(std::function<std::string()> const& body, std::vector<Fault> faults,
                    std::chrono::milliseconds limit)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::system_category(), "pipe2");
    pid_t const child = ::fork();
    if (child < 0)
        throw std::system_error(errno, std::system_category(), "fork");
    if (child == 0) {
        ::close(channel[0]);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ReportToParent(body, channel[1]);
    }
    ::close(channel[1]);

    TracedRun run;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool timedOut = false;
    // Kills the child when `limit` passes before Trace has finished; Trace then returns the killed
    // status.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, limit, [&] { return done; })) {
            timedOut = true;
            ::kill(child, SIGKILL);
        }
    });
    auto status = Trace(child, faults, run);
    if (!status) {
        // Tracing stopped before the end: no result.
        ::kill(child, SIGKILL);
        int ignored = 0;
        Wait(child, ignored);
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_one();
    watchdog.join();
    run.timedOut = timedOut;

    std::string text;
    // Only exit status 0 counts; ReportToParent always exits 0, so a kill by a fault, by the
    // watchdog or by a signal leaves result empty.
    bool const exited = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    char buffer[4096];
    // The child has ended, so its write end is closed and the reads stop at end-of-file.
    for (;;) {
        ssize_t const count = ::read(channel[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    if (exited)
        run.result = text;
    return run;
}

#else

TracedRun RunTraced(std::function<std::string()> const&, std::vector<Fault>, std::chrono::milliseconds)
{
    throw std::logic_error("RunTraced needs x86-64 Linux");
}

#endif

} // namespace testing_support
