/*
 * Tests MediaPacket, which holds a media description, an ordered list of byte-buffer data parts, a
 * nanosecond media timestamp, a duration, IDs and a hash. It covers the defaults, unique IDs, a
 * bit count derived from the data, conversion of the timestamp to UTC, and adding parts from each
 * kind of source. It also covers reset and release, gathering the parts into one buffer, deep
 * copies, and copy and move semantics.
 */
#include "halvoran/application/core/MediaPacket.h"

#include "halvoran/application/core/VectorByteBuffer.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace Halvoran::Application::Core {
namespace {

namespace pt = boost::posix_time;

// Wraps the bytes in an owning VectorByteBuffer held through the IByteBuffer interface.
std::shared_ptr<IByteBuffer> Bytes(std::vector<unsigned char> bytes)
{
    return std::make_shared<VectorByteBuffer>(std::move(bytes));
}

TEST(MediaPacketTest, Defaults)
{
    auto const before = pt::microsec_clock::universal_time();
    MediaPacket const packet;
    EXPECT_EQ(packet.GetPacketFlags(), 0);
    EXPECT_EQ(packet.GetMediaTimestamp(), 0);
    EXPECT_EQ(packet.SyncSource(), 0u);
    EXPECT_TRUE(packet.SourceID().empty());
    EXPECT_FALSE(packet.HasData());
    EXPECT_EQ(packet.BitCount(), 0u);
    EXPECT_EQ(packet.Duration(), pt::time_duration(0, 0, 0));
    EXPECT_EQ(packet.GetHashType(), CryptographicHashAlgorithm::None);
    EXPECT_EQ(packet.GetHash(), MediaPacket::Hash{});
    // The creation time is taken at construction, so it must fall between the two clock reads
    // around it.
    EXPECT_GE(packet.GetCreationTime(), before);
    EXPECT_LE(packet.GetCreationTime(), pt::microsec_clock::universal_time());
    EXPECT_EQ(packet.GetMediaDescription().GetMediaType(), MediaType::unknown);
}

TEST(MediaPacketTest, PacketsGetDifferentIds)
{
    MediaPacket const a;
    MediaPacket const b;
    // Each new packet gets a fresh ID, while the copies tested below keep theirs.
    EXPECT_NE(a.PacketID(), b.PacketID());
}

TEST(MediaPacketTest, BitCountDerivesFromDataUntilStored)
{
    MediaPacket packet;
    packet.AddMediaData(Bytes(std::vector<unsigned char>(10)));
    packet.AddMediaData(Bytes(std::vector<unsigned char>(6)));
    // While no count has been stored, the bit count comes from the data: 10 + 6 bytes are 16
    // bytes, or 128 bits. SetBitCount then overrides it.
    EXPECT_EQ(packet.BitCount(), 128u);
    EXPECT_EQ(packet.DataLength(), 16u);
    EXPECT_EQ(packet.DataPartCount(), 2u);
    // Both outputs are preset to 9 to show that DataProperties overwrites each one.
    std::size_t count = 9;
    std::size_t length = 9;
    packet.DataProperties(count, length);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(length, 16u);
    packet.SetBitCount(100);
    EXPECT_EQ(packet.BitCount(), 100u);
}

TEST(MediaPacketTest, MediaTimeInNanoseconds)
{
    MediaPacket packet;
    auto const t = pt::ptime(boost::gregorian::date(2024, 3, 5), pt::time_duration(14, 3, 27) + pt::microseconds(5));
    packet.SetMediaTimeFromUtc(t);
    // The timestamp counts nanoseconds since the Unix epoch: 1709647407 seconds for that date and
    // time, plus 5 microseconds as 5000 ns.
    EXPECT_EQ(packet.GetMediaTimestamp(), 1709647407000005000);
    EXPECT_EQ(packet.GetMediaTimeUtc(), t);
    packet.SetDuration(pt::milliseconds(40));
    EXPECT_EQ(packet.GetEndTimestampUtc(), t + pt::milliseconds(40));
    packet.SetMediaTimestamp(1709647407000005999); // below a microsecond is dropped
    EXPECT_EQ(packet.GetMediaTimeUtc(), t);
}

TEST(MediaPacketTest, DataPartsFromEverySource)
{
    unsigned char borrowed[4] = {1, 2, 3, 4};
    MediaPacket packet;
    // The parts land in order: [0] views the borrowed array, [1] borrows 2 bytes, [2] is an owned
    // copy of 3 bytes, [3] and [4] come from the other packet, and [5] and [6] come from its part
    // list.
    packet.AddMediaData(ByteBuffer(borrowed, 4, false, false));
    packet.AddMediaData(borrowed, 2, false, false);
    packet.CopyMediaData(borrowed, 3);
    auto other = std::make_shared<MediaPacket>();
    other->AddMediaData(Bytes({9}));
    other->AddMediaData(Bytes({8}));
    packet.AddMediaData(other);
    packet.AddMediaData(other->GetData());
    ASSERT_EQ(packet.DataPartCount(), 7u);
    EXPECT_EQ(packet.GetData()[0]->BufPtr(), borrowed);
    EXPECT_EQ(packet.GetData()[1]->BufferLength(), 2u);
    EXPECT_NE(packet.GetData()[2]->BufPtr(), borrowed);
    EXPECT_TRUE(packet.GetData()[2]->IsOwner());
    // Parts taken from another packet are the same buffer objects, not copies.
    EXPECT_EQ(packet.GetData()[3], other->GetData()[0]);
    EXPECT_EQ(packet.GetData()[6], other->GetData()[1]);

    MediaPacket::DataParts parts;
    packet.GetData(parts);
    EXPECT_EQ(parts, packet.GetData());

    // Adding itself appends its 2 existing parts once, which gives 4.
    other->AddMediaData(other); // its own parts, once
    EXPECT_EQ(other->DataPartCount(), 4u);
}

TEST(MediaPacketTest, ResetAndRelease)
{
    MediaPacket packet;
    packet.AddMediaData(Bytes({1, 2}));
    // Reset(0) drops all parts, while Reset(64) replaces them with one owned 64-byte part.
    packet.Reset(0);
    EXPECT_FALSE(packet.HasData());
    packet.Reset(64);
    ASSERT_EQ(packet.DataPartCount(), 1u);
    EXPECT_EQ(packet.GetData()[0]->BufferLength(), 64u);
    EXPECT_TRUE(packet.GetData()[0]->IsOwner());
    packet.DataRelease();
    EXPECT_FALSE(packet.HasData());
}

TEST(MediaPacketTest, DataGatherJoinsThePartsInOrder)
{
    MediaPacket packet{MediaDescription(MediaType::h264)};
    packet.AddMediaData(Bytes({1, 2, 3}));
    // An empty part adds nothing, so 3 + 0 + 5 bytes give 8.
    packet.AddMediaData(Bytes({}));
    packet.AddMediaData(Bytes({4, 5, 6, 7, 8}));
    auto const gathered = packet.DataGather();
    ASSERT_EQ(gathered->BufferLength(), 8u);
    unsigned char const expected[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(gathered->BufPtr(), expected, 8), 0);
    EXPECT_TRUE(gathered->IsOwner());
    // A packet without parts gathers to an empty buffer, not to null.
    EXPECT_EQ(MediaPacket().DataGather()->BufferLength(), 0u);
}

TEST(MediaPacketTest, DataGatherRefusesRawMedia)
{
    for (auto type : {MediaType::videoraw, MediaType::audioraw}) {
        SCOPED_TRACE(MediaAttributesHelpers::FromMediaType(type));
        MediaPacket packet{MediaDescription(type)};
        packet.AddMediaData(Bytes({1}));
        try {
            (void)packet.DataGather();
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            // The message begins with a space and is matched exactly.
            EXPECT_STREQ(e.what(), " Not allowed");
        }
    }
}

// A buffer that claims more bytes than exist, to reach the overflow check.
class HugeBuffer : public VectorByteBuffer {
public:
    HugeBuffer() : VectorByteBuffer(std::size_t{1}) {}
    // Two of these sum to (SIZE_MAX / 2 + 1) * 2, which wraps to 0 in size_t, so the gather must
    // detect the overflow rather than allocate a tiny buffer.
    std::size_t BufferLength() const override { return SIZE_MAX / 2 + 1; }
};

TEST(MediaPacketTest, DataGatherCannotOverflow)
{
    MediaPacket packet{MediaDescription(MediaType::h264)};
    packet.AddMediaData(std::make_shared<HugeBuffer>());
    packet.AddMediaData(std::make_shared<HugeBuffer>());
    EXPECT_THROW((void)packet.DataGather(), std::length_error);
}

TEST(MediaPacketTest, DeepCopyCopiesBorrowedPartsAndSharesOwnedOnes)
{
    unsigned char borrowed[3] = {7, 8, 9};
    MediaPacket source{MediaDescription(MediaType::aac)};
    source.AddMediaData(borrowed, 3, false, false);
    auto const owned = Bytes({1, 2});
    source.AddMediaData(owned);
    source.SetPacketFlags(9);
    source.SetMediaTimestamp(1234567891);
    source.SetDuration(pt::milliseconds(20));
    source.SetSourceID("src");
    source.SetSyncSource(77);
    source.SetHashType(CryptographicHashAlgorithm::SHA256);
    MediaPacket::Hash hash{};
    hash[31] = 0xAB;
    source.SetHash(hash);
    source.SetCreationTime(pt::ptime(boost::gregorian::date(2020, 1, 1)));

    // The source holds 3 + 2 = 5 bytes, which the copy stores as a count of 40 bits.
    auto const copy = DeepCopy(source);
    ASSERT_EQ(copy.DataPartCount(), 2u);
    // The borrowed part is copied into owned memory with equal bytes, while the owned part is
    // shared by pointer.
    EXPECT_NE(copy.GetData()[0]->BufPtr(), borrowed);
    EXPECT_TRUE(copy.GetData()[0]->IsOwner());
    EXPECT_EQ(std::memcmp(copy.GetData()[0]->BufPtr(), borrowed, 3), 0);
    EXPECT_EQ(copy.GetData()[1], owned);

    EXPECT_EQ(copy.GetMediaDescription().GetMediaType(), MediaType::aac);
    EXPECT_EQ(copy.GetPacketFlags(), 9);
    EXPECT_EQ(copy.GetMediaTimestamp(), 1234567891);
    EXPECT_EQ(copy.Duration(), pt::milliseconds(20));
    EXPECT_EQ(copy.SourceID(), "src");
    // A deep copy keeps the source's packet ID and creation time, so it counts as the same packet.
    EXPECT_EQ(copy.PacketID(), source.PacketID());
    EXPECT_EQ(copy.BitCount(), 40u); // the derived count is stored
    EXPECT_EQ(copy.SyncSource(), 77u);
    EXPECT_EQ(copy.GetHashType(), CryptographicHashAlgorithm::SHA256);
    EXPECT_EQ(copy.GetHash(), hash);
    EXPECT_EQ(copy.GetCreationTime(), source.GetCreationTime());
}

TEST(MediaPacketTest, CopiesShareDataAndMovesTakeIt)
{
    MediaPacket a;
    a.AddMediaData(Bytes({1}));
    MediaPacket const b(a);
    EXPECT_EQ(b.GetData()[0], a.GetData()[0]);
    EXPECT_EQ(b.PacketID(), a.PacketID());
    MediaPacket c;
    // After the move, c holds the very buffer that b shares, so the part moved over without a
    // copy.
    c = std::move(a);
    EXPECT_EQ(c.GetData()[0], b.GetData()[0]);
}

} // namespace
} // namespace Halvoran::Application::Core
