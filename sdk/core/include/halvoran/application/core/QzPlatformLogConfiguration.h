// The log service's persisted settings: directory, lowest severity written,
// console flag, number of files kept and the size of one file.
//
// They live as one JSON object in "LogSettings.json" inside the log directory,
// read and written through the encrypted file store. They are loaded once when
// the object is built; each change through a setter is saved at once. Values
// read from the file are range-checked: at least one file, at least one byte,
// and count times size below 2^31. Thread-safe: getters share a reader/writer
// lock, setters hold it exclusively while they save.
#pragma once

#include <halvoran/application/core/IEncryptedFileManager.h>
#include <halvoran/application/core/IFilesystem.h>
#include <halvoran/application/core/QzLogSeverity.h>

#include <boost/filesystem/path.hpp>

#include <memory>
#include <optional>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformLogConfiguration {
public:
    // Registers "LogSettings.json" in `location` with the store and loads it;
    // a missing, malformed or out-of-range file is replaced by the given
    // values. A file the store cannot read (no permission, a missing key, an
    // encrypted file cut short) is kept: the given values serve in memory,
    // and the first save that stores the new file sets the old one aside
    // (WriteOverUnreadableFile), with a warning in the platform log; a save
    // that fails leaves it in place.
    QzPlatformLogConfiguration(boost::filesystem::path const& location, QzLogSeverity const& severity,
                               bool consoleEnabled, int maxFileCount, int maxFileSize,
                               std::shared_ptr<IEncryptedFileManager> store,
                               std::shared_ptr<IFilesystem> filesystem);
    ~QzPlatformLogConfiguration();
    QzPlatformLogConfiguration(QzPlatformLogConfiguration const&) = delete;
    QzPlatformLogConfiguration& operator=(QzPlatformLogConfiguration const&) = delete;

    boost::filesystem::path GetLogLocation() const;
    QzLogSeverity GetLogSeverity() const;
    bool IsConsoleEnabled() const;
    int GetMaxFileCount() const;
    int GetMaxFileSize() const;

    // Each stores and saves a value that differs from the current one. A
    // failed save is an ERROR record in the platform log ("The log settings
    // could not be saved to <file> (<reason>)"); the value in memory stays
    // as set.
    void SetLogSeverity(QzLogSeverity const& severity);
    void SetConsoleEnabled(bool enabled);
    // Any value is stored; out-of-range limits are replaced by the defaults
    // when the file is loaded again.
    void SetMaxFileCount(int count);
    void SetMaxFileSize(int size);
    // Throws std::runtime_error "Invalid log path" for an empty path. The
    // new settings file is registered with the store, so this must not run
    // concurrently with other calls on the store (see IEncryptedFileManager).
    void SetLogLocation(boost::filesystem::path const& location);

    // Info, console off, 10 files of 10,485,760 bytes; saved even when
    // nothing changed. The location stays.
    void FactoryReset();

    // Why the file's settings were refused at loading, once; the log writes
    // it as soon as it has sinks.
    std::optional<std::string> TakeLoadWarning();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
