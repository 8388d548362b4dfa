// The boot environment: named text values the boot loader reads (network
// addresses, serial numbers), kept as a transactional key/value store.
//
// The file store is "env.txt" in the working directory (or a file given to
// the manager), one "key=value" line per entry in key order, replaced whole
// through a temporary file on every save. The flash store goes through the
// boot loader's tools "fw_printenv" and "fw_setenv --script".
//
// Each manager serialises its own operations with one mutex; nothing
// coordinates different managers or processes that change the same file.
#pragma once

#include <boost/filesystem/path.hpp>

#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace Halvoran::Environment {

using Values = std::map<std::string, std::string>;

enum class AccessMode { ReadOnly = 0, ReadWrite = 1 };

class EnvironmentManager {
public:
    // The default store "env.txt" (see GetEnvPath). Errors of Load pass.
    explicit EnvironmentManager(AccessMode mode);
    // The store in `file`, created empty when missing.
    EnvironmentManager(AccessMode mode, boost::filesystem::path file);
    EnvironmentManager(EnvironmentManager const&) = delete;
    EnvironmentManager& operator=(EnvironmentManager const&) = delete;
    // Commits pending changes in ReadWrite mode; failures are swallowed.
    // Changes a failed Commit dropped are not written.
    ~EnvironmentManager();

    bool Contains(std::string const& key) const;
    // std::runtime_error "key does not exist in environment" for a missing key.
    std::string GetValue(std::string const& key) const;
    // std::invalid_argument for a key that is empty or holds "=", white space
    // or a control character, and for a value with a line break or NUL:
    // neither could be stored and read back unchanged.
    void SetValue(std::string const& key, std::string const& value);
    void Delete(std::string const& key);
    // std::runtime_error "Can't commit to a read only file" in ReadOnly mode,
    // and "Can't commit over an environment file that could not be read"
    // when the last load found the file there but could not read it (it
    // then held no values for this manager); the file is left unchanged.
    // A save that fails drops the changes: the manager holds the file's
    // values again and its destructor writes nothing, so that a failure
    // reported to the caller is not undone behind its back.
    void Commit();
    // Throws what Commit throws before it writes; changes nothing.
    void CheckCommit() const;
    // Reloads the stored values; pending changes are kept for the next commit.
    void Rollback();

private:
    // Loads the file's values and notes whether it could be read.
    void Reload();
    // The refusals of Commit; the caller holds the mutex.
    void RefuseCommit() const;

    Values current_;
    Values pending_;
    std::vector<std::string> deleted_;
    AccessMode mode_;
    boost::filesystem::path file_;
    bool unreadable_ = false;
    mutable std::mutex mutex_;
};

// The default store's path: "env.txt" in the working directory, fixed on the
// first call, which creates an empty file when there is none (and throws
// std::runtime_error "Environment file could not be opened" when it cannot).
boost::filesystem::path GetEnvPath();

// The default store. A file that cannot be opened or read gives no values.
Values Load();
Values Load(boost::filesystem::path const& file);
// Writes `current` whole; the other two are what changed since the last save.
void Save(Values const& current, Values const& pending, std::vector<std::string> const& deleted);
void Save(boost::filesystem::path const& file, Values const& current);

Values LoadEmulatedEnv(std::istream& stream);
void SaveEmulatedEnv(Values const& values, std::ostream& stream);
// "key=value" lines; empty lines skipped, the first line of a key wins.
// std::runtime_error "Could not understand env entry '<line>', aborting env
// processing" for a line without "=".
Values ParseEnv(std::istream& stream);

// The programs of the flash store; a name without "/" is looked up on PATH.
struct FlashCommands {
    std::string printenv = "fw_printenv";
    std::string setenv = "fw_setenv";
};

// std::runtime_error "Error (<code>) reading from env" when fw_printenv fails.
Values LoadFlashEnv(FlashCommands const& commands = {});
// Runs "fw_setenv --script <file>" with a script that sets `values` and
// deletes `deleted`. Keys and values are checked as SetValue checks them
// (std::invalid_argument, nothing run); std::runtime_error "Setting
// interfaces in FlashEnv failed" when fw_setenv fails.
void SaveFlashEnv(Values const& values, std::vector<std::string> const& deleted, FlashCommands const& commands = {});

} // namespace Halvoran::Environment
