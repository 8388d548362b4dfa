// Encoding and decoding of the messages the SDK moves most: a media packet
// with its description (one per frame) and a channel list of 1,000 channels.
// Copying the encoded bytes is the baseline each pair is read against.
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace wsapi = Halvoran::WebSocketApi;

// A whole key frame's packet at 1920x1080 and frame_rate_x10 250 (25.0 frames per second), with
// its media description filled in.
wsapi::MediaPacket MakePacket() {
    wsapi::MediaPacket packet;
    packet.set_packet_flags(wsapi::MediaPacketFlags(wsapi::PKT_WHOLEFRAME | wsapi::PKT_KEYFRAME));
    // Milliseconds since the epoch times 1,000,000 gives nanoseconds.
    packet.set_time_as_ns_from_epoch(1700000000123ULL * 1000000ULL);
    packet.set_source_id("device-01/recording/camera-01");
    packet.set_duration(40);
    packet.set_packet_length(65536);
    auto* description = packet.mutable_media_description();
    description->set_media_type(wsapi::MT_VIDEO_H264);
    description->set_major_type(wsapi::MM_VIDEO);
    description->set_frame_rate_x10(250);
    description->set_width(1920);
    description->set_height(1080);
    description->set_bitrate(4000000);
    description->set_bit_per_sample(8);
    description->set_clock_frequency(90000);
    return packet;
}

// Each channel gets its own id, start and end times offset by its index, alternating active flags
// and two track names, so the encoded size grows with count.
wsapi::GetMediaChannelsResponse MakeChannels(int count) {
    wsapi::GetMediaChannelsResponse response;
    response.set_success(true);
    auto* list = response.mutable_channels_list();
    for (int i = 0; i < count; ++i) {
        auto* channel = list->add_channels();
        channel->set_id("device-01/recording/camera-" + std::to_string(i));
        channel->set_recording_start_time(1600000000000000ULL + i);
        channel->set_recording_end_time(1700000000000000ULL + i);
        channel->set_is_active(i % 2 == 0);
        channel->add_tracks("device-01/camera-" + std::to_string(i) + "/H264/0");
        channel->add_tracks("device-01/camera-" + std::to_string(i) + "/Metadata/0");
    }
    return response;
}

// As the SDK sends: size the buffer with ByteSizeLong, then encode into it.
void Encode(benchmark::State& state, google::protobuf::Message const& message) {
    std::vector<char> buffer;
    for (auto _ : state) {
        // ByteSizeLong runs inside the loop, so its cost is part of the encode figure.
        size_t const size = message.ByteSizeLong();
        buffer.resize(size);
        benchmark::DoNotOptimize(message.SerializeToArray(buffer.data(), static_cast<int>(size)));
        // Keeps the written bytes from being treated as unused and optimised away.
        benchmark::ClobberMemory();
    }
    // buffer.size() is the last iteration's encoded size; the message never changes, so every
    // iteration wrote that many bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

// As the SDK receives: decode into a default-constructed message each time.
template <typename T>
void Decode(benchmark::State& state, std::string const& bytes) {
    for (auto _ : state) {
        // A fresh message per iteration means construction and allocation are timed along with the
        // parse.
        T message;
        benchmark::DoNotOptimize(message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        // Marks the parsed message as observed so the parse cannot be dropped.
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void CopyBytes(benchmark::State& state, std::string const& bytes) {
    std::vector<char> buffer(bytes.size());
    for (auto _ : state) {
        // Copying the same encoded bytes gives the floor against which the encode and decode
        // figures are read.
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_MediaPacketEncode(benchmark::State& state) {
    Encode(state, MakePacket());
}
void BM_MediaPacketDecode(benchmark::State& state) {
    // The encoded bytes are made once, outside the timed loop.
    Decode<wsapi::MediaPacket>(state, MakePacket().SerializeAsString());
}
void BM_MediaPacketCopyBytes(benchmark::State& state) {
    CopyBytes(state, MakePacket().SerializeAsString());
}
void BM_ChannelsEncode(benchmark::State& state) {
    Encode(state, MakeChannels(static_cast<int>(state.range(0))));
}
void BM_ChannelsDecode(benchmark::State& state) {
    Decode<wsapi::GetMediaChannelsResponse>(state, MakeChannels(static_cast<int>(state.range(0))).SerializeAsString());
}
void BM_ChannelsCopyBytes(benchmark::State& state) {
    CopyBytes(state, MakeChannels(static_cast<int>(state.range(0))).SerializeAsString());
}

BENCHMARK(BM_MediaPacketEncode);
BENCHMARK(BM_MediaPacketDecode);
BENCHMARK(BM_MediaPacketCopyBytes);
// Arg(1000) reaches the functions as state.range(0), the channel count.
BENCHMARK(BM_ChannelsEncode)->Arg(1000);
BENCHMARK(BM_ChannelsDecode)->Arg(1000);
BENCHMARK(BM_ChannelsCopyBytes)->Arg(1000);

}  // namespace
