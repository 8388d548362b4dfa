/*
 * A MediaPacket holds a MediaDescription, timing values, identifiers and its payload. The payload
 * is an ordered list of shared byte-buffer parts that stay separate unless DataGather joins them.
 * A part can be added by sharing a buffer, by wrapping caller memory, or by copying bytes.
 * DataLength and DataGather walk the list in order. Each packet gets a random id and the current
 * UTC time when it is built, and DeepCopy builds a packet that copies only the parts that do not
 * own their memory.
 */
#include "halvoran/application/core/MediaPacket.h"

#include <halvoran/application/core/DateTime.h>
#include <halvoran/random/Random.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Halvoran::Application::Core {

using DateTime::QzTimeUnit;

MediaPacket::MediaPacket()
    : m_packetId(Random::GetRandomID()), m_creationTime(boost::posix_time::microsec_clock::universal_time())
{
}

MediaPacket::MediaPacket(MediaDescription const& description) : MediaPacket()
{
    m_description = description;
}

// The media timestamp is stored as nanoseconds since the epoch, and GetMediaTimeUtc converts back
// through the same unit.
void MediaPacket::SetMediaTimeFromUtc(boost::posix_time::ptime const& time)
{
    m_mediaTimestamp = static_cast<std::int64_t>(DateTime::PosixTimeToEpochTime(time, QzTimeUnit::Nanoseconds));
}

boost::posix_time::ptime MediaPacket::GetMediaTimeUtc() const
{
    return DateTime::EpochTimeToPosixTime(static_cast<std::uint64_t>(m_mediaTimestamp), QzTimeUnit::Nanoseconds);
}

std::uint64_t MediaPacket::BitCount() const
{
    // An explicit bit count wins, and zero means it is derived: parts of 2, 3 and 5 bytes give 8 ×
    // 10 = 80 bits.
    return m_bitCount != 0 ? m_bitCount : std::uint64_t{8} * DataLength();
}

void MediaPacket::AddMediaData(ByteBuffer const& buffer) { m_data.push_back(std::make_shared<ByteBuffer>(buffer)); }

void MediaPacket::AddMediaData(unsigned char* data, std::size_t length, bool useMalloc, bool own)
{
    m_data.push_back(std::make_shared<ByteBuffer>(data, length, useMalloc, own));
}

void MediaPacket::CopyMediaData(unsigned char const* data, std::size_t length)
{
    // The new buffer owns its storage, so the packet does not depend on the caller's memory after
    // return. memcpy is skipped for zero length, so a null data pointer is not read then.
    auto copy = std::make_shared<ByteBuffer>(length, false);
    if (length != 0) {
        std::memcpy(copy->BufPtr(), data, length);
    }
    m_data.push_back(std::move(copy));
}

void MediaPacket::AddMediaData(std::shared_ptr<IByteBuffer> buffer) { m_data.push_back(std::move(buffer)); }

void MediaPacket::AddMediaData(DataParts const& buffers) { m_data.insert(m_data.end(), buffers.begin(), buffers.end()); }

void MediaPacket::AddMediaData(std::shared_ptr<MediaPacket> const& other)
{
    // Copying first keeps adding a packet to itself well defined.
    auto const parts = other->m_data;
    AddMediaData(parts);
}

std::size_t MediaPacket::DataLength() const
{
    std::size_t total = 0;
    for (auto const& part : m_data) {
        total += part->BufferLength();
    }
    return total;
}

void MediaPacket::DataProperties(std::size_t& count, std::size_t& length) const
{
    count = m_data.size();
    length = DataLength();
}

// Drops every part. With a nonzero length the packet keeps one new owning buffer of that size;
// with zero it is left with no parts.
void MediaPacket::Reset(std::size_t length)
{
    m_data.clear();
    if (length != 0) {
        m_data.push_back(std::make_shared<ByteBuffer>(length, false));
    }
}

// Only encoded packets may be flattened. The total is summed with a size_t overflow check first,
// then each non-empty part is copied in list order into one new buffer.
std::shared_ptr<ByteBuffer> MediaPacket::DataGather() const
{
    if (!m_description.IsEncoded()) {
        throw std::runtime_error(" Not allowed");
    }
    std::size_t total = 0;
    for (auto const& part : m_data) {
        auto const length = part->BufferLength();
        if (length > std::numeric_limits<std::size_t>::max() - total) {
            throw std::length_error("MediaPacket::DataGather: total data length overflows");
        }
        total += length;
    }
    auto gathered = std::make_shared<ByteBuffer>(total, false);
    auto* out = gathered->BufPtr();
    for (auto const& part : m_data) {
        auto const length = part->BufferLength();
        if (length != 0) {
            std::memcpy(out, part->BufPtr(), length);
            out += length;
        }
    }
    return gathered;
}

MediaPacket DeepCopy(MediaPacket const& source)
{
    MediaPacket copy(source.GetMediaDescription());
    for (auto const& part : source.GetData()) {
        // Owning parts are shared by both packets, while parts that borrow outside memory are
        // copied so the copy can outlive that memory.
        if (part->IsOwner()) {
            copy.AddMediaData(part);
        } else {
            copy.CopyMediaData(part->BufPtr(), part->BufferLength());
        }
    }
    copy.SetCreationTime(source.GetCreationTime());
    copy.SetPacketFlags(source.GetPacketFlags());
    copy.SetDuration(source.Duration());
    // Exact, and without the microsecond rounding of the UTC time form.
    copy.SetMediaTimestamp(source.GetMediaTimestamp());
    copy.SetSourceID(source.SourceID());
    copy.SetPacketID(source.PacketID());
    // BitCount returns the derived count when none was set, so the copy stores it as a fixed
    // value, such as 24 for 3 bytes of data.
    copy.SetBitCount(source.BitCount());
    copy.SetSyncSource(source.SyncSource());
    copy.SetHashType(source.GetHashType());
    copy.SetHash(source.GetHash());
    return copy;
}

} // namespace Halvoran::Application::Core
