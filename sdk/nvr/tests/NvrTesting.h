// The stack the NVR settings tests stand on: a temporary working folder,
// the real encrypted file store over it, a recording platform log, and a
// process platform whose recorder identity is known.
#pragma once

#include <halvoran/application/nvr/NVRConfiguration.h>

#include "RecordingLog.h"

#include <testing/TempDirTest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace nvr_testing {

// The system identifier the process platform reports.
inline constexpr char SYSTEM_ID[] = "00:1A:2B:3C:4D:5E";

// Registers, once per process, a "network" configuration whose first
// interface has SYSTEM_ID as its address.
void RegisterSystemId();

class NvrSettingsTest : public testing_support::TempDirTest {
protected:
    void SetUp() override;

    std::unique_ptr<Halvoran::Application::NVR::NVRConfiguration> Make(std::string const& path = "Config/nvr.json");
    bool Logged(std::string const& prefix) const;
    // Commits the user's own RTSP settings (64 connections, 8 a stream) to
    // `path` and returns the file's bytes.
    std::string CommitUsersSettings(std::string const& path);
    static nlohmann::json FileJson(std::string const& path) { return nlohmann::json::parse(ReadFile(path)); }

    std::shared_ptr<store_testing::RecordingLog> log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog published{log};
    std::shared_ptr<Halvoran::Application::Core::IEncryptedFileManager> store;
};

} // namespace nvr_testing
