/*
 * Keeps boot-environment variables as key/value pairs, either in a text file of key=value lines or
 * through external print and set programs. EnvironmentManager loads the whole store when built,
 * serves reads and edits from an in-memory map under one mutex, and on Commit writes that whole
 * map back by replacing the file; pending_ and deleted_ only mark that something changed. A store
 * that exists but cannot be read is flagged, so no commit can overwrite it. The flash path parses
 * the print program's output the same way and feeds the set program a temporary script.
 */
#include "halvoran/environment/EnvironmentManager.h"

#include <halvoran/platformconfiguration/FileReplace.h>

#include <halvoran/platformconfiguration/Exception.h>

#include <boost/filesystem/operations.hpp>
#include <boost/process/child.hpp>
#include <boost/process/io.hpp>
#include <boost/process/pipe.hpp>
#include <boost/process/search_path.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace Halvoran::Environment {

namespace {

namespace bp = boost::process;
namespace fs = boost::filesystem;

// Keys may not be empty or hold '=', a space, a control byte or DEL; with key 'a=b' and value 'c'
// the stored line would read back as key 'a', value 'b=c'.
bool IsValidKey(std::string const& key)
{
    if (key.empty())
        return false;
    return std::none_of(key.begin(), key.end(), [](unsigned char c) {
        return c == '=' || c == ' ' || c < 0x20 || c == 0x7f;
    });
}

bool IsValidValue(std::string const& value)
{
    // The two-byte string holds newline and NUL, which a one-byte literal would lose; a newline
    // would start a new stored line.
    return value.find_first_of(std::string("\n\0", 2)) == std::string::npos;
}

void CheckEntry(std::string const& key, std::string const& value)
{
    if (!IsValidKey(key))
        throw std::invalid_argument("invalid environment key '" + key + "'");
    if (!IsValidValue(value))
        throw std::invalid_argument("invalid value for environment key '" + key + "'");
}

// Creates an empty store when none exists.
void EnsureStore(fs::path const& file)
{
    boost::system::error_code error;
    if (fs::exists(file, error))
        return;
    {
        std::ofstream stream(file.string(), std::ios::out | std::ios::trunc | std::ios::binary);
        // A failed open is not reported here; the check below turns any failure to leave a file
        // behind into the error.
        if (stream.is_open())
            SaveEmulatedEnv({}, stream);
    }
    if (!fs::exists(file, error))
        throw std::runtime_error("Environment file could not be opened");
}

// Empty when the file is there but cannot be opened or read (no permission,
// a read error, a folder in its place); a missing file holds no values.
std::optional<Values> ReadStore(fs::path const& file)
{
    std::ifstream stream(file.string(), std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        boost::system::error_code error;
        // Only a truly absent store counts as empty; any other failure to open, or a failed status
        // query, gives nullopt, so callers can tell an empty store from an unknown one.
        if (fs::status(file, error).type() == fs::file_not_found)
            return Values{};
        return std::nullopt;
    }
    Values values = LoadEmulatedEnv(stream);
    if (stream.bad())
        return std::nullopt;
    return values;
}

fs::path ResolveProgram(std::string const& program)
{
    if (program.find('/') != std::string::npos)
        return fs::path(program);
    auto const found = bp::search_path(program);
    if (found.empty())
        throw std::runtime_error("program not found: " + program);
    return found;
}

// The exit status of a normal end, the signal number of a killed child.
int ExitCode(bp::child& child)
{
    // The raw wait status decoded: a child calling exit(3) gives 3, one killed by SIGKILL gives 9.
    int const status = child.native_exit_code();
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return status;
}

} // namespace

// Uses the process-wide default store; Reload throws when the store holds a line without '='.
EnvironmentManager::EnvironmentManager(AccessMode mode) : mode_(mode), file_(GetEnvPath())
{
    Reload();
}

EnvironmentManager::EnvironmentManager(AccessMode mode, fs::path file) : mode_(mode), file_(std::move(file))
{
    EnsureStore(file_);
    Reload();
}

EnvironmentManager::~EnvironmentManager()
{
    if (mode_ != AccessMode::ReadWrite)
        return;
    try {
        bool changed = false;
        {
            // The lock is held only for the check; Commit takes the same mutex itself.
            std::lock_guard lock(mutex_);
            changed = !pending_.empty() || !deleted_.empty();
        }
        if (changed)
            Commit();
    } catch (...) {
        // A destructor has no one to report to; Commit() reports to callers.
    }
}

bool EnvironmentManager::Contains(std::string const& key) const
{
    std::lock_guard lock(mutex_);
    return current_.contains(key);
}

std::string EnvironmentManager::GetValue(std::string const& key) const
{
    std::lock_guard lock(mutex_);
    auto const it = current_.find(key);
    if (it == current_.end())
        throw std::runtime_error("key does not exist in environment");
    return it->second;
}

void EnvironmentManager::SetValue(std::string const& key, std::string const& value)
{
    CheckEntry(key, value);
    std::lock_guard lock(mutex_);
    // current_ serves reads at once, while pending_ and the removal from deleted_ record the
    // change, so delete-then-set ends as a set.
    current_[key] = value;
    pending_[key] = value;
    std::erase(deleted_, key);
}

void EnvironmentManager::Delete(std::string const& key)
{
    std::lock_guard lock(mutex_);
    pending_.erase(key);
    // Deleting an absent key records nothing, and a key appears in deleted_ at most once.
    if (current_.erase(key) != 0 && std::find(deleted_.begin(), deleted_.end(), key) == deleted_.end())
        deleted_.push_back(key);
}

void EnvironmentManager::CheckCommit() const
{
    std::lock_guard lock(mutex_);
    RefuseCommit();
}

void EnvironmentManager::RefuseCommit() const
{
    if (mode_ == AccessMode::ReadOnly)
        throw std::runtime_error("Can't commit to a read only file");
    // What the file holds is unknown: writing the values in memory would
    // drop every entry it has.
    if (unreadable_)
        throw std::runtime_error("Can't commit over an environment file that could not be read");
}

void EnvironmentManager::Commit()
{
    std::lock_guard lock(mutex_);
    RefuseCommit();
    try {
        // The whole current map is written, not just the recorded changes, so any other writer's
        // edits since the last Reload are overwritten.
        Save(file_, current_);
    } catch (...) {
        // The caller hears of the failure; nothing may write these values
        // behind its back later (the destructor would).
        pending_.clear();
        deleted_.clear();
        try {
            // Reloading drops the unsaved edits so current_ matches the file again; if the reload
            // throws, unreadable_ blocks every later commit.
            Reload();
        } catch (...) {
            unreadable_ = true;
        }
        throw;
    }
    pending_.clear();
    deleted_.clear();
}

void EnvironmentManager::Rollback()
{
    std::lock_guard lock(mutex_);
    Reload();
}

void EnvironmentManager::Reload()
{
    auto values = ReadStore(file_);
    unreadable_ = !values;
    current_ = values ? std::move(*values) : Values{};
}

fs::path GetEnvPath()
{
    // Resolved once per process under its own mutex; later calls return the cached path without
    // checking the file.
    static std::mutex mutex;
    static fs::path path;
    std::lock_guard lock(mutex);
    if (!path.empty())
        return path;
    path = "env.txt";
    EnsureStore(path);
    return path;
}

Values Load()
{
    return Load(GetEnvPath());
}

Values Load(fs::path const& file)
{
    // An unreadable store comes back empty here, unlike in EnvironmentManager, which refuses to
    // commit over it.
    return ReadStore(file).value_or(Values{});
}

// The last two arguments are unused; the whole current map replaces the default store.
void Save(Values const& current, Values const&, std::vector<std::string> const&)
{
    Save(GetEnvPath(), current);
}

void Save(fs::path const& file, Values const& current)
{
    std::ostringstream text;
    SaveEmulatedEnv(current, text);
    // Replaced, never truncated in place: a crash or a full disk must not
    // leave the boot loader a partial environment.
    PlatformConfiguration::Detail::ReplaceFile(file, text.str(), PlatformConfiguration::Detail::kPublicFileMode);
}

Values LoadEmulatedEnv(std::istream& stream)
{
    return ParseEnv(stream);
}

void SaveEmulatedEnv(Values const& values, std::ostream& stream)
{
    std::ostringstream text;
    for (auto const& [key, value] : values)
        text << key << '=' << value << '\n';
    stream << text.str();
}

Values ParseEnv(std::istream& stream)
{
    Values values;
    std::string line;
    while (std::getline(stream, line)) {
        if (line.empty())
            continue;
        // The key ends at the first '=', so 'bootargs=console=ttyS0' gives key 'bootargs' and
        // value 'console=ttyS0'; the value is then cut at its first NUL.
        auto const separator = line.find('=');
        if (separator == std::string::npos)
            throw std::runtime_error(
                fmt::format("Could not understand env entry '{}', aborting env processing", line));
        auto value = line.substr(separator + 1);
        value = value.substr(0, value.find('\0'));
        values.emplace(line.substr(0, separator), std::move(value));
    }
    return values;
}

Values LoadFlashEnv(FlashCommands const& commands)
{
    bp::ipstream output;
    bp::child child(ResolveProgram(commands.printenv), bp::std_out > output, bp::std_err > bp::null,
                    bp::std_in < bp::null);
    // All output is read before waiting, so a child that fills the pipe is not left blocked while
    // this process waits on it.
    std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    child.wait();
    int const code = ExitCode(child);
    if (code != 0)
        throw std::runtime_error(fmt::format("Error ({}) reading from env", code));
    std::istringstream lines(text);
    return ParseEnv(lines);
}

void SaveFlashEnv(Values const& values, std::vector<std::string> const& deleted, FlashCommands const& commands)
{
    // The script is one "name value" line per variable: a line break in a
    // name or value would add a line of the caller's choosing.
    for (auto const& [key, value] : values)
        CheckEntry(key, value);
    for (auto const& key : deleted)
        CheckEntry(key, {});

    auto const program = ResolveProgram(commands.setenv);
    // A random UUID names the script so concurrent saves do not share a file.
    auto const script = fs::temp_directory_path() / boost::uuids::to_string(boost::uuids::random_generator()());
    {
        std::ofstream stream(script.string(), std::ios::out | std::ios::trunc | std::ios::binary);
        if (!stream.is_open())
            throw std::runtime_error("Could not create file: " + script.string() + " - " + std::strerror(errno));
        for (auto const& [key, value] : values)
            stream << key << ' ' << value << '\n';
        for (auto const& key : deleted)
            stream << key << '\n';
        // A failed write removes the partial script before throwing, so the set program never runs
        // on it.
        if (!stream.flush()) {
            stream.close();
            fs::remove(script);
            throw std::runtime_error("Could not write file: " + script.string());
        }
    }
    int code = 0;
    try {
        bp::child child(program, "--script", script.string(), bp::std_out > bp::null, bp::std_err > bp::null,
                        bp::std_in < bp::null);
        child.wait();
        code = ExitCode(child);
    } catch (...) {
        // The script is removed whether the child ran, failed to start or failed to wait; removal
        // errors are ignored.
        boost::system::error_code ignored;
        fs::remove(script, ignored);
        throw;
    }
    boost::system::error_code ignored;
    fs::remove(script, ignored);
    if (code != 0)
        throw std::runtime_error("Setting interfaces in FlashEnv failed");
}

} // namespace Halvoran::Environment
