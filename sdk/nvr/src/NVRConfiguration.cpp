/*
 * Keeps the recorder's storage, RTSP-server and web-site settings as values with pending changes,
 * and mirrors them in one JSON file held by an encrypted file store. Construction registers the
 * path and loads the file, applying each key on its own through FromJson; bad content, or a file
 * that does not exist, is rewritten from the current values. CommitChanges writes the file first
 * and commits only after the write succeeds. m_fileBehind marks storage values committed without a
 * write, and m_fileUnreadable makes the next write set the old file aside.
 */
#include <halvoran/application/nvr/NVRConfiguration.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/LogRecord.h>
#include <halvoran/application/nvr/NVRSettings.h>
#include <halvoran/utility/JsonNesting.h>

#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace Halvoran::Application::NVR {

namespace {

constexpr char READ_FAILED[] = "Could not read nvr configuration json from file";
constexpr char WRITE_FAILED[] = "Could not write nvr configuration json to file";

// The settings of the file, each taken on its own.
constexpr char const* SETTING_KEYS[] = {"array_mode", "reap_time_ms", "index_mode", "rtsp_server_settings",
                                        "website_settings"};

void LogError(std::string const& text)
{
    Core::WriteLogRecord(Core::QZLS_ERROR, [&] { return text; });
}

void LogWriteFailed(std::exception const& error)
{
    Core::WriteLogRecord(Core::QZLS_ERROR, [&] { return std::string(WRITE_FAILED) + " (" + error.what() + ")"; });
}

} // namespace

NVRConfiguration::NVRConfiguration(Core::DefaultApplicationConfigurationData const& data,
                                   boost::filesystem::path path, std::shared_ptr<Core::IEncryptedFileManager> store)
    : DefaultApplicationConfiguration(data), m_path(std::move(path)), m_store(std::move(store))
{
    // The store is checked before Register, so a missing store fails as std::invalid_argument
    // rather than when it is first used.
    if (!m_store) {
        throw std::invalid_argument("NVRConfiguration needs a file store");
    }
    m_store->Register(m_path);
    LoadExistingSettings();
}

Core::Storage::StorageConfiguration NVRConfiguration::StorageConfig() const { return m_storage.Value(); }

Modules::Rtsp::Server::RtspServerConfiguration NVRConfiguration::RTSPServerConfig() const { return m_rtsp.Value(); }

Core::WebSiteConfiguration NVRConfiguration::WebSiteConfig() const { return m_webSite.Value(); }

void NVRConfiguration::SetStorageConfig(Core::Storage::StorageConfiguration const& value, bool keepPending)
{
    m_storage.SetValue(value);
    // Without keepPending, a real change is committed at once, and m_fileBehind makes the next
    // CommitChanges write it even though nothing is pending then.
    if (!keepPending && m_storage.HasChanges()) {
        m_storage.CommitChanges();
        m_fileBehind = true;
    }
}

void NVRConfiguration::SetRTSPServerConfig(Modules::Rtsp::Server::RtspServerConfiguration const& value)
{
    m_rtsp.SetValue(value);
}

void NVRConfiguration::SetWebSiteConfig(Core::WebSiteConfiguration const& value) { m_webSite.SetValue(value); }

bool NVRConfiguration::HasChanges() const
{
    return m_storage.HasChanges() || m_rtsp.HasChanges() || m_webSite.HasChanges() ||
           DefaultApplicationConfiguration::HasChanges();
}

void NVRConfiguration::CommitChanges()
{
    // It returns without writing only when nothing is pending and no committed value is missing
    // from the file.
    if (!HasChanges() && !m_fileBehind) {
        return;
    }
    try {
        WriteFile();
    } catch (std::exception const& error) {
        LogWriteFailed(error);
        // The error is rethrown after logging, with values still pending and m_fileBehind
        // unchanged, so a later CommitChanges retries the write.
        throw;
    }
    m_fileBehind = false;
    CommitOwnValues();
    DefaultApplicationConfiguration::CommitChanges();
}

// This leaves m_fileBehind alone, so a storage value that SetStorageConfig already committed is
// still written at the next CommitChanges.
void NVRConfiguration::RollbackChanges()
{
    m_storage.RollbackChanges();
    m_rtsp.RollbackChanges();
    m_webSite.RollbackChanges();
    DefaultApplicationConfiguration::RollbackChanges();
}

void NVRConfiguration::Reset()
{
    m_storage.SetValue(Core::Storage::StorageConfiguration());
    m_rtsp.SetValue(Modules::Rtsp::Server::RtspServerConfiguration());
    m_webSite.SetValue(Core::WebSiteConfiguration());
    // The file is written through CommitChanges, so a failed write throws here too.
    CommitChanges();
}

void NVRConfiguration::Refresh() { DefaultApplicationConfiguration::Refresh(); }

void NVRConfiguration::ReadSettingsFromFile()
{
    std::string text;
    try {
        text = m_store->Read(m_path);
        m_fileUnreadable = false;
    } catch (std::exception const&) {
        // A file that is there but cannot be read now (a wrong key, a failing
        // disk, another owner) is kept for a later read rather than replaced.
        if (boost::filesystem::exists(m_path)) {
            // Nothing is written and the current values stay; WriteFile later sets this file aside
            // before replacing it.
            m_fileUnreadable = true;
            LogError(READ_FAILED);
            return;
        }
        // When there is no file at all, one is created from the current values.
        WriteSettingsToFile();
        LogError(READ_FAILED);
        return;
    }
    // The text is parsed without exceptions; malformed text gives a discarded value, which is not
    // an object and is overwritten like any other non-object document.
    auto const document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) {
        WriteSettingsToFile();
        LogError(READ_FAILED);
        return;
    }
    // One bad value costs that value only.
    bool allValid = true;
    for (auto const* key : SETTING_KEYS) {
        auto const member = document.find(key);
        if (member == document.end()) {
            continue;
        }
        try {
            // Wrapping the value copies it, and the copy recurses.
            Utility::Json::CheckJsonNesting(*member, Utility::Json::MaxJsonNesting - 1);
            // Each key goes through FromJson alone. For example, {"reap_time_ms": 60000} fails the
            // one-hour minimum and costs only the reap time, while array_mode still applies.
            FromJson(nlohmann::json{{key, *member}}.dump(), *this);
        } catch (std::exception const&) {
            allValid = false;
        }
    }
    // Not kept, but a malformed source list makes the file invalid all the same.
    if (auto const sources = document.find("available_sources"); sources != document.end()) {
        try {
            Utility::Json::CheckJsonNesting(*sources, Utility::Json::MaxJsonNesting - 1);
            RestfulNvrSettings settings;
            from_json(nlohmann::json{{"available_sources", *sources}}, settings);
        } catch (std::exception const&) {
            allValid = false;
        }
    }
    // FromJson stages its changes as pending, and this commits the valid ones without writing the
    // file.
    CommitOwnValues();
    if (!allValid) {
        // The file is rewritten from the committed values, which drops whatever failed to read.
        WriteSettingsToFile();
        LogError(READ_FAILED);
    }
}

void NVRConfiguration::WriteSettingsToFile()
{
    try {
        WriteFile();
        m_fileBehind = false;
    } catch (std::exception const& error) {
        LogWriteFailed(error);
    }
}

void NVRConfiguration::LoadExistingSettings() { ReadSettingsFromFile(); }

void NVRConfiguration::VerifySettings() {}

void NVRConfiguration::WriteFile()
{
    // The settings are serialised without a router or token manager, so "available_sources" is
    // always written as an empty list.
    std::string const text = ToJson(*this, nullptr, nullptr);
    std::lock_guard const lock(m_fileMutex);
    if (!m_fileUnreadable) {
        m_store->Write(m_path, text);
        return;
    }
    // The document is stored beside the file before the file is set aside: a
    // write that fails leaves the user's file under its own name.
    auto const kept = Core::WriteOverUnreadableFile(m_path, [&](auto const& fresh) { m_store->Write(fresh, text); });
    m_fileUnreadable = false;
    if (!kept.empty()) {
        Core::WriteLogRecord(Core::QZLS_WARN,
                             [&] { return "The unreadable nvr configuration file was kept as " + kept.string(); });
    }
}

void NVRConfiguration::CommitOwnValues()
{
    m_storage.CommitChanges();
    m_rtsp.CommitChanges();
    m_webSite.CommitChanges();
}

} // namespace Halvoran::Application::NVR
