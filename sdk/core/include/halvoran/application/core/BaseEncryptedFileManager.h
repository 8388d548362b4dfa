// Everything of the encrypted file store but the cipher: registered files,
// serialised Read and Write, key change with backup and roll-back, decrypt-all
// and factory reset.
//
// Building a store rolls back an interrupted key change: a whole backup (its
// marker present) is restored, an incomplete one discarded. Key changes write
// log records through the platform log and therefore need it initialised.
#pragma once

#include <halvoran/application/core/BaseFactoryResettable.h>
#include <halvoran/application/core/IEncryptedFileManager.h>
#include <halvoran/application/core/IFilesystem.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Halvoran::Application::Core {

class BaseEncryptedFileManager : public IEncryptedFileManager, public BaseFactoryResettable {
public:
    ~BaseEncryptedFileManager() override = default;

    // Also removes the stale new files of a save over it that never
    // finished (RemoveStaleNewFiles).
    void Register(path const& file) override;
    // Refuses (std::runtime_error, before anything changes) when a registered
    // file lies outside the working directory, where no backup can hold it.
    void SetEncryptionKey(std::string const& passKey) override;
    void DecryptAllFiles() override;
    void Write(path const& file, std::string const& text) override;
    std::string Read(path const& file) override;
    EncryptionType GetEncryptionType() const override;

    // What Write stores for a text, and what Read returns for a content.
    virtual std::string EncryptData(std::string const& text) const = 0;
    virtual std::string DecryptData(std::string const& content) const = 0;
    // The bytes of the pass-key record for a pass key.
    virtual std::string EncryptPassKey(std::string const& passKey) const = 0;

    // Deletes the key material and every registered file, with the files
    // kept beside it when it could not be read (KeptName: "<file>.unreadable",
    // "<file>.unreadable.2" … ".100") and the new files of saves over it that
    // never finished (IsNewFileOf), whatever their age. Failures are logged
    // and returned; the files not yet reached stay.
    boost::system::error_code OnFactoryReset() override;

    bool HasFileBackup() const;
    void RemoveSaltsAndPassKey() const;
    void RestoreFromBackup() const;
    void RemoveBackupFiles() const;
    void BackupRegisteredFiles() const;

protected:
    BaseEncryptedFileManager(EncryptionType type, std::shared_ptr<IFilesystem> filesystem);

private:
    void RefuseFilesOutsideWorkingDirectory() const;
    std::map<path, std::string> Snapshot(char const* operation);

    std::set<path> registered_;
    std::mutex storeMutex_;
    EncryptionType type_;
    std::shared_ptr<IFilesystem> filesystem_;
};

} // namespace Halvoran::Application::Core
