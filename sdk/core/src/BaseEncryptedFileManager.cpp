/*
 * Keeps a set of registered files that are stored encrypted, reading and writing them through
 * EncryptData and DecryptData while storeMutex_ is held. Changing the key and decrypting
 * everything follow the same sequence. First, refuse files outside the working directory and read
 * every plaintext. Next, copy the files and the Inputs directory into a Backup folder and write a
 * completion marker. Then rewrite the files and finally delete the backup. Construction finishes
 * an interrupted sequence: a marked backup is copied back, and any backup is then removed. A
 * factory reset deletes Inputs, every registered file, and the extra files named by KeptName and
 * IsNewFileOf.
 */
#include <halvoran/application/core/BaseEncryptedFileManager.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/encryption/Encryption.h>

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace Halvoran::Application::Core {
namespace fs = boost::filesystem;

namespace {

// Writes only when the log's GetMaxSeverity() is no greater than severity; records below that
// level are dropped.
void LogRecord(QzLogSeverity severity, std::string const& text)
{
    std::shared_ptr<ILog> const log = QzPlatform::Instance().Log();
    if (log->GetMaxSeverity() <= severity)
        log->Write(text, severity);
}

// Backup, its marker and Inputs all sit under the encryption directory. RemoveSaltsAndPassKey
// deletes Inputs as a whole.
fs::path BackupDirectory() { return Encryption::EncryptionDirectory() / "Backup"; }

fs::path BackupMarker() { return Encryption::EncryptionDirectory() / "backup_complete"; }

fs::path InputsDirectory() { return Encryption::EncryptionDirectory() / "Inputs"; }

std::string FileName(fs::path const& file) { return file.filename().string(); }

} // namespace

// A Backup directory still present means a key change or decrypt-all did not reach its final step.
// With the marker, the backup is complete and is restored. Without it, the files on disk were not
// yet touched, so the partial backup is just discarded.
BaseEncryptedFileManager::BaseEncryptedFileManager(EncryptionType type, std::shared_ptr<IFilesystem> filesystem)
    : BaseFactoryResettable("encrypted file manager", false), type_(type), filesystem_(std::move(filesystem))
{
    // Construction may come before the platform log exists: nothing is logged.
    if (HasFileBackup()) {
        if (filesystem_->exists(BackupMarker()))
            RestoreFromBackup();
        RemoveBackupFiles();
    }
}

void BaseEncryptedFileManager::Register(path const& file)
{
    registered_.insert(file);
    RemoveStaleNewFiles(file);
}

// The lock is taken for each single file, not across the loops in SetEncryptionKey and
// DecryptAllFiles, which call this once per file.
void BaseEncryptedFileManager::Write(path const& file, std::string const& text)
{
    std::lock_guard lock(storeMutex_);
    filesystem_->CreateParentDirectories(file);
    filesystem_->VerifiedFileWrite(file, EncryptData(text));
}

std::string BaseEncryptedFileManager::Read(path const& file)
{
    std::lock_guard lock(storeMutex_);
    return DecryptData(filesystem_->ReadFileAsString(file));
}

EncryptionType BaseEncryptedFileManager::GetEncryptionType() const
{
    // Reports None whenever no pass key file exists, whatever type_ was given at construction.
    return Encryption::HasPassKeyFile() ? type_ : EncryptionType::None;
}

// A relative path that is empty, absolute, or starts with ".." lies outside the working directory.
// For example, with the working directory /app, the file /etc/x.conf gives "../etc/x.conf" and
// throws. This check keeps the backup layout (Backup/<relative path>) and the restore onto "."
// inside the working directory.
void BaseEncryptedFileManager::RefuseFilesOutsideWorkingDirectory() const
{
    fs::path const base = fs::current_path();
    for (path const& file : registered_) {
        path const rel = filesystem_->relative(file, base);
        if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
            throw std::runtime_error("Registered file '" + file.string() +
                                     "' lies outside the working directory and cannot be backed up");
    }
}

// Missing files are logged and left out of the map, so the rewrite that follows does not create
// them.
std::map<BaseEncryptedFileManager::path, std::string> BaseEncryptedFileManager::Snapshot(char const* operation)
{
    std::map<path, std::string> texts;
    for (path const& file : registered_) {
        if (filesystem_->exists(file))
            texts.emplace(file, Read(file));
        else
            LogRecord(QZLS_WARN, "Unable to read registered file '" + FileName(file) +
                                     "' in BaseEncryptedFileManager " + operation + " as the file does not exist");
    }
    return texts;
}

// The order matters. The plaintexts are read while the old salts and pass key still exist, the
// backup is complete before they are removed, and the backup is deleted only after every file is
// rewritten. If anything throws in between, the marked backup stays for the next construction to
// restore.
void BaseEncryptedFileManager::SetEncryptionKey(std::string const& passKey)
{
    RefuseFilesOutsideWorkingDirectory();
    std::map<path, std::string> const texts = Snapshot("encrypt");
    LogRecord(QZLS_INFO, "Encryption key change requested - Preparing to backup existing configuration");
    BackupRegisteredFiles();
    LogRecord(QZLS_INFO,
              "Existing configuration backup completed successfully - Preparing to encrypt configuration with new key");
    RemoveSaltsAndPassKey();
    std::string const record = EncryptPassKey(passKey);
    path const passKeyFile = Encryption::PassKeyFilePath();
    filesystem_->CreateParentDirectories(passKeyFile);
    filesystem_->VerifiedFileWrite(passKeyFile, record);
    // Write encrypts each snapshot text under the new pass key record that was just written.
    for (auto const& [file, text] : texts)
        Write(file, text);
    LogRecord(QZLS_INFO, "Encryption with new key was successful - Preparing to remove backup configuration");
    RemoveBackupFiles();
    LogRecord(QZLS_INFO, "Backup configuration removed successfully");
}

// The plaintexts are written before Inputs is removed. Afterwards GetEncryptionType reports None
// if the pass key file is gone with Inputs.
void BaseEncryptedFileManager::DecryptAllFiles()
{
    RefuseFilesOutsideWorkingDirectory();
    std::map<path, std::string> const texts = Snapshot("decrypt");
    LogRecord(QZLS_INFO, "Decrypt all files requested - Preparing to backup existing configuration");
    BackupRegisteredFiles();
    LogRecord(QZLS_INFO, "Existing configuration backup completed successfully - Preparing to decrypt files");
    for (auto const& [file, text] : texts) {
        filesystem_->CreateParentDirectories(file);
        filesystem_->VerifiedFileWrite(file, text);
    }
    RemoveSaltsAndPassKey();
    LogRecord(QZLS_INFO, "Files decrypted successfully - Preparing to remove backup configuration");
    RemoveBackupFiles();
    LogRecord(QZLS_INFO, "Backup configuration removed successfully");
}

// Stops at the first exception, so later files may remain. The error is logged and returned as the
// filesystem_error's own code when it is non-zero, and as io_error otherwise.
boost::system::error_code BaseEncryptedFileManager::OnFactoryReset()
{
    LogRecord(QZLS_INFO, "Performing Factory Reset For Encrypted File Manager");
    try {
        RemoveSaltsAndPassKey();
        for (path const& file : registered_) {
            if (filesystem_->exists(file))
                filesystem_->remove(file);
            // The user's settings in a file kept when it could not be read.
            for (int n = 1; n <= KeptNameCount; ++n)
                if (path const kept = KeptName(file, n); filesystem_->exists(kept))
                    filesystem_->remove(kept);
            // And in the new file of a save that never finished.
            path const folder = file.has_parent_path() ? file.parent_path() : path(".");
            if (!filesystem_->exists(folder))
                continue;
            for (path const& entry : filesystem_->listFiles(folder))
                if (path const fresh = file.parent_path() / entry.filename(); IsNewFileOf(file, fresh))
                    filesystem_->remove(fresh);
        }
    } catch (std::exception const& error) {
        LogRecord(QZLS_ERROR,
                  std::string("Failed To Perform Factory Reset For Encrypted File Manager due to the following error: ") +
                      error.what());
        if (auto const* fsError = dynamic_cast<fs::filesystem_error const*>(&error); fsError && fsError->code())
            return fsError->code();
        return boost::system::errc::make_error_code(boost::system::errc::io_error);
    }
    return boost::system::errc::make_error_code(boost::system::errc::success);
}

// Only checks for the directory; whether the backup is complete is decided by the marker.
bool BaseEncryptedFileManager::HasFileBackup() const { return filesystem_->exists(BackupDirectory()); }

void BaseEncryptedFileManager::RemoveSaltsAndPassKey() const
{
    path const inputs = InputsDirectory();
    if (filesystem_->exists(inputs))
        filesystem_->remove_all(inputs);
}

// Removing the current Inputs first makes the backed-up salts and pass key replace the newer ones
// instead of mixing with them.
void BaseEncryptedFileManager::RestoreFromBackup() const
{
    RemoveSaltsAndPassKey();
    // The backup holds only paths below the working directory (see
    // BackupRegisteredFiles), so copying it onto "." writes nowhere else.
    filesystem_->RecursiveDirectoryCopy(BackupDirectory(), fs::current_path());
}

void BaseEncryptedFileManager::RemoveBackupFiles() const
{
    // Marker first: a backup without its marker is discarded, never restored.
    path const marker = BackupMarker();
    if (filesystem_->exists(marker))
        filesystem_->remove(marker);
    path const backup = BackupDirectory();
    if (filesystem_->exists(backup))
        filesystem_->remove_all(backup);
}

// Each file is mirrored at its path relative to the working directory. For example, with the
// working directory /app, /app/config/a.json is copied to Backup/config/a.json. Inputs is copied
// the same way, and RestoreFromBackup copies the whole tree back onto the working directory.
void BaseEncryptedFileManager::BackupRegisteredFiles() const
{
    path const base = fs::current_path();
    path const backup = BackupDirectory();
    for (path const& file : registered_) {
        if (!filesystem_->exists(file)) {
            LogRecord(QZLS_WARN, "Unable to backup registered file '" + FileName(file) +
                                     "' in BaseEncryptedFileManager as the file does not exist");
            continue;
        }
        LogRecord(QZLS_INFO,
                  "Creating backup of registered file '" + FileName(file) + "' in BaseEncryptedFileManager");
        path const target = backup / filesystem_->relative(file, base);
        filesystem_->CreateParentDirectories(target);
        filesystem_->copy_file(file, target);
    }
    path const inputs = InputsDirectory();
    if (filesystem_->exists(inputs)) {
        path const target = backup / filesystem_->relative(inputs, base);
        filesystem_->CreateParentDirectories(target);
        filesystem_->RecursiveDirectoryCopy(inputs, target);
    }
    // Written last: only a whole backup carries the marker.
    path const marker = BackupMarker();
    filesystem_->CreateParentDirectories(marker);
    filesystem_->VerifiedFileWrite(marker, "");
}

} // namespace Halvoran::Application::Core
