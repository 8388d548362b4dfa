// Detail::RecordChannel: the engine behind the record facades, and the
// record frame that carries one packet without copying its bytes.
#pragma once

#include <halvoran/sdk/Types.h>

#include "Connection.h"

#include <halvoran/application/core/MediaType.h>

#include <boost/signals2/connection.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::SDK::Detail {

// One record frame: the 16-byte header, the serialized MediaPacket and the
// program's bytes, written as one message. Its destruction (or a failed
// construction) calls the write-done callback once.
class NvrLinkWriteBuffer : public Application::Core::IWebSocketResponse {
public:
    static constexpr std::uint32_t kMaxLength = 2097151;

    NvrLinkWriteBuffer(const std::string& channelId, Application::Core::MediaMajor major,
                       Application::Core::MediaType type, const PacketMetadata& metadata, const unsigned char* data,
                       unsigned int length, WriteCompleteFunc done, void* userData);
    ~NvrLinkWriteBuffer() override;
    NvrLinkWriteBuffer(const NvrLinkWriteBuffer&) = delete;
    NvrLinkWriteBuffer& operator=(const NvrLinkWriteBuffer&) = delete;

    const std::vector<boost::asio::const_buffer>& Buffers() const override { return m_buffers; }

private:
    void Build(const std::string& channelId, Application::Core::MediaMajor major, Application::Core::MediaType type,
               const PacketMetadata& metadata);

    std::array<std::uint8_t, 16> m_header{};
    std::vector<std::uint8_t> m_packet;
    std::vector<boost::asio::const_buffer> m_buffers;
    const unsigned char* m_data;
    unsigned int m_length;
    WriteCompleteFunc m_done;
    void* m_userData;
};

class RecordChannel {
public:
    class ConnectionError : public std::runtime_error {
    public:
        ConnectionError() : std::runtime_error("Not connected to BASALT NVR") {}
    };

    RecordChannel(const std::string& host, unsigned short port, const std::string& userName,
                  const std::string& password, const std::string& deviceId, const std::string& channelId,
                  Application::Core::MediaMajor major, Application::Core::MediaType type);
    ~RecordChannel();
    RecordChannel(const RecordChannel&) = delete;
    RecordChannel& operator=(const RecordChannel&) = delete;

    // Safe from several threads at once.
    void AsyncWrite(const PacketMetadata& metadata, const unsigned char* data, unsigned int length,
                    WriteCompleteFunc done, void* userData);
    void Close() noexcept;
    bool OnOwnThread() const { return m_connection && m_connection->OnIoThread(); }

private:
    struct Flags {
        std::atomic<bool> closed{false};
        std::atomic<bool> closing{false};
    };

    std::shared_ptr<Flags> m_flags;
    std::string m_deviceId;
    std::string m_channelId;
    Application::Core::MediaMajor m_major;
    Application::Core::MediaType m_type;
    std::unique_ptr<Connection> m_connection;
    boost::signals2::scoped_connection m_closingSlot;
};

// The H.264 facade's record: its engine and the units written so far.
struct H264RecordState {
    explicit H264RecordState(RecordChannel* channel) : engine(channel) {}
    ~H264RecordState() { DestroyEngine(engine); }
    bool OnOwnThread() const { return engine->OnOwnThread(); }

    RecordChannel* engine;
    bool spsWritten = false;
    bool ppsWritten = false;
    bool iFrameWritten = false;
};

} // namespace Halvoran::SDK::Detail
