// BasaltNVR::Impl: the recorder object's connection, its copies of the
// connection texts and the SDK's one-time registration as a device.
#pragma once

#include <halvoran/sdk/BasaltNVR.h>

#include "Connection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Halvoran::SDK {

namespace Detail {

// The SDK registered as a device on the recorder; removed on destruction.
class BasaltNVRDevice {
public:
    // Throws std::runtime_error when the recorder refuses or does not answer.
    BasaltNVRDevice(std::shared_ptr<SyncWebSocketClient> client, std::string deviceId,
                    const std::string& deviceAddress);
    ~BasaltNVRDevice();
    BasaltNVRDevice(const BasaltNVRDevice&) = delete;
    BasaltNVRDevice& operator=(const BasaltNVRDevice&) = delete;

private:
    std::shared_ptr<SyncWebSocketClient> m_client;
    std::string m_deviceId;
};

} // namespace Detail

class NVRLINK_LOCAL BasaltNVR::Impl {
public:
    Impl(std::string host, unsigned short port, std::string userName, std::string password, std::string deviceId,
         std::string deviceAddress);
    ~Impl();

    // Registers the device once; a failed registration is tried again by
    // the next call. Concurrent callers wait for the one in progress.
    void CreateDevice();
    std::shared_ptr<Detail::SyncWebSocketClient> Client() const { return m_connection->Client(); }

    const std::string m_host;
    const unsigned short m_port;
    const std::string m_userName;
    const std::string m_password;
    const std::string m_deviceId;
    const std::string m_deviceAddress;

private:
    std::atomic<bool> m_closing{false};
    std::unique_ptr<Detail::Connection> m_connection;
    std::mutex m_registrationMutex;
    std::unique_ptr<Detail::BasaltNVRDevice> m_device;
};

} // namespace Halvoran::SDK
