// NVRConfiguration: the NVR's application configuration. Beside the six
// application values of its base it holds three transactional values, the
// storage, RTSP server and web-site settings, and keeps them in one JSON
// file (the NVR settings document) through the encrypted file store.
//
// - Loading takes each setting of the file on its own: an invalid value (a
//   malformed source list too, though the list is not kept) is logged and
//   keeps the value held before, the others are taken, and the file is then
//   rewritten so it holds only valid values. A missing file, or a document
//   that is no JSON object, is rewritten from memory; a file the store
//   cannot read (a wrong key, an encrypted file cut short, no permission)
//   is logged and left alone until the first write, which sets it aside
//   (Core::WriteOverUnreadableFile) with a warning naming its new path,
//   once the new document is stored: a failed write leaves it in place.
// - A commit with something to commit writes the file first; a failed
//   write is logged with its reason ("Could not write nvr configuration
//   json to file (<reason>)") and fails the commit, which then commits
//   nothing.
// - A storage setting set without keeping it pending is committed at once
//   and written by the next commit.
//
// Each value has its own lock and none is held while another is taken or
// the file is written, so a commit that races a setter may commit some
// values and not others. Log records go through the platform log.
#pragma once

#include <halvoran/application/core/DefaultApplicationConfiguration.h>
#include <halvoran/application/core/IEncryptedFileManager.h>
#include <halvoran/application/core/QzParam.h>
#include <halvoran/application/core/WebSiteConfiguration.h>
#include <halvoran/application/core/storage/StorageConfiguration.h>
#include <halvoran/modules/rtsp/server/RtspServerConfiguration.h>

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <memory>
#include <mutex>

namespace Halvoran::Application::NVR {

class NVRConfiguration : public Core::DefaultApplicationConfiguration {
public:
    // Registers the path with the store (its errors pass out) and loads the
    // file. store must not be empty.
    NVRConfiguration(Core::DefaultApplicationConfigurationData const& data, boost::filesystem::path path,
                     std::shared_ptr<Core::IEncryptedFileManager> store);
    ~NVRConfiguration() override = default;

    // Pending values.
    Core::Storage::StorageConfiguration StorageConfig() const;
    Modules::Rtsp::Server::RtspServerConfiguration RTSPServerConfig() const;
    Core::WebSiteConfiguration WebSiteConfig() const;

    // With keepPending false the value is committed at once; the file gets
    // it with the next commit.
    void SetStorageConfig(Core::Storage::StorageConfiguration const& value, bool keepPending);
    void SetRTSPServerConfig(Modules::Rtsp::Server::RtspServerConfiguration const& value);
    void SetWebSiteConfig(Core::WebSiteConfiguration const& value);

    bool HasChanges() const override;
    // Writes the file, then commits the three values and the base's. Throws
    // (and commits nothing) when the file cannot be written.
    void CommitChanges() override;
    void RollbackChanges() override;
    // The three values back to their defaults, then CommitChanges.
    void Reset() override;
    void Refresh() override;

    void ReadSettingsFromFile();
    // Logs a failure instead of throwing.
    void WriteSettingsToFile();
    void LoadExistingSettings();
    void VerifySettings();

private:
    // Throws what the document writer, WriteOverUnreadableFile or the store throws.
    void WriteFile();
    void CommitOwnValues();

    boost::filesystem::path m_path;
    Core::QzParam<Core::Storage::StorageConfiguration> m_storage;
    Core::QzParam<Modules::Rtsp::Server::RtspServerConfiguration> m_rtsp;
    Core::QzParam<Core::WebSiteConfiguration> m_webSite;
    std::shared_ptr<Core::IEncryptedFileManager> m_store;
    // A value was committed that the file does not hold yet.
    std::atomic<bool> m_fileBehind{false};
    // Serialises writes of the file, so that none lands before an
    // unreadable file is set aside.
    std::mutex m_fileMutex;
    // The file is there but the last read failed: set aside before the next write.
    std::atomic<bool> m_fileUnreadable{false};
};

} // namespace Halvoran::Application::NVR
