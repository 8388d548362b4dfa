// One unit of media data: timing, identity, flags, hash, its description and
// the data itself as a list of shared byte buffers.
//
// Not synchronised; a packet and its copies share their data buffers.
#pragma once

#include "halvoran/application/core/ByteBuffer.h"
#include "halvoran/application/core/IByteBuffer.h"
#include "halvoran/application/core/MediaDescription.h"
#include "halvoran/application/core/MediaType.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class MediaPacket {
public:
    using DataParts = std::vector<std::shared_ptr<IByteBuffer>>;
    using Hash = std::array<unsigned char, 32>;

    // A new random packet id and the current UTC time as creation time.
    MediaPacket();
    explicit MediaPacket(MediaDescription const& description);
    MediaPacket(MediaPacket const& other) = default;
    MediaPacket(MediaPacket&& other) noexcept = default;
    MediaPacket& operator=(MediaPacket const& other) = default;
    MediaPacket& operator=(MediaPacket&& other) noexcept = default;
    virtual ~MediaPacket() = default;

    virtual void SetDuration(boost::posix_time::time_duration const& duration) { m_duration = duration; }
    // Nanoseconds since 1970-01-01 UTC.
    virtual void SetMediaTimestamp(std::int64_t nanoseconds) { m_mediaTimestamp = nanoseconds; }

    std::int64_t GetMediaTimestamp() const { return m_mediaTimestamp; }
    void SetMediaTimeFromUtc(boost::posix_time::ptime const& time);
    boost::posix_time::ptime GetMediaTimeUtc() const;
    boost::posix_time::time_duration const& Duration() const { return m_duration; }
    boost::posix_time::ptime GetEndTimestampUtc() const { return GetMediaTimeUtc() + m_duration; }
    void SetCreationTime(boost::posix_time::ptime const& time) { m_creationTime = time; }
    boost::posix_time::ptime const& GetCreationTime() const { return m_creationTime; }

    void SetSourceID(std::string const& id) { m_sourceId = id; }
    std::string const& SourceID() const { return m_sourceId; }
    void SetPacketID(std::uint64_t id) { m_packetId = id; }
    std::uint64_t PacketID() const { return m_packetId; }
    void SetSyncSource(std::uint64_t source) { m_syncSource = source; }
    std::uint64_t SyncSource() const { return m_syncSource; }
    void SetPacketFlags(std::int32_t flags) { m_packetFlags = flags; }
    std::int32_t GetPacketFlags() const { return m_packetFlags; }
    void SetHashType(CryptographicHashAlgorithm type) { m_hashType = type; }
    CryptographicHashAlgorithm GetHashType() const { return m_hashType; }
    void SetHash(Hash const& hash) { m_hash = hash; }
    Hash GetHash() const { return m_hash; }

    MediaDescription const& GetMediaDescription() const { return m_description; }
    MediaDescription& GetMediaDescription() { return m_description; }
    void SetMediaDescription(MediaDescription const& description) { m_description = description; }

    // The stored count, or 8 bits per data byte when none was stored.
    std::uint64_t BitCount() const;
    void SetBitCount(std::uint64_t count) { m_bitCount = count; }

    // Appends a buffer sharing the argument's memory.
    void AddMediaData(ByteBuffer const& buffer);
    // Appends a ByteBuffer over the bytes (see ByteBuffer's constructors).
    void AddMediaData(unsigned char* data, std::size_t length, bool useMalloc, bool own);
    // Appends an owned copy of the bytes.
    void CopyMediaData(unsigned char const* data, std::size_t length);
    void AddMediaData(std::shared_ptr<IByteBuffer> buffer);
    void AddMediaData(DataParts const& buffers);
    // Appends every data part of the other packet, shared.
    void AddMediaData(std::shared_ptr<MediaPacket> const& other);

    DataParts const& GetData() const { return m_data; }
    void GetData(DataParts& parts) const { parts = m_data; }
    bool HasData() const { return !m_data.empty(); }
    std::size_t DataPartCount() const { return m_data.size(); }
    std::size_t DataLength() const;
    void DataProperties(std::size_t& count, std::size_t& length) const;
    void DataRelease() { m_data.clear(); }
    // Drops every part, then adds one owned part of `length` uninitialised
    // bytes when length is not 0.
    void Reset(std::size_t length);

    // One new owned buffer holding every part's bytes in order. Only encoded
    // media may be gathered: raw audio or video throws " Not allowed".
    std::shared_ptr<ByteBuffer> DataGather() const;

private:
    std::int32_t m_packetFlags = 0;
    std::uint64_t m_bitCount = 0;
    std::uint64_t m_packetId;
    std::int64_t m_mediaTimestamp = 0;
    std::string m_sourceId;
    std::uint64_t m_syncSource = 0;
    MediaDescription m_description;
    DataParts m_data;
    boost::posix_time::time_duration m_duration{0, 0, 0, 0};
    boost::posix_time::ptime m_creationTime;
    CryptographicHashAlgorithm m_hashType = CryptographicHashAlgorithm::None;
    Hash m_hash{};
};

// A packet that shares the source's owned data parts and copies the ones
// that only borrow memory, so it never refers to memory the source borrows.
MediaPacket DeepCopy(MediaPacket const& source);

} // namespace Halvoran::Application::Core
