// Run-length codecs and timeline operations at the sizes the SDK meets: a
// 16.7 M-bit stream (the merge limit) for the codecs, a 262,144-bit timeline
// (the range limit) for adding ranges and re-sampling. The bit-at-a-time
// codec beside each word-at-a-time one is the baseline to read ratios from;
// decoding also has a plain word-fill decoder beside it.
#include "halvoran/application/core/RunLengthEncoding.h"
#include "halvoran/application/core/timeline/Timeline.h"

#include <benchmark/benchmark.h>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Halvoran::Application::Core;
using Bitset = boost::dynamic_bitset<unsigned char>;
namespace pt = boost::posix_time;

// Recordings of seconds to an hour with gaps of up to ten minutes, one bit a second.
Bitset RealisticBits(std::size_t size)
{
    // A fixed seed makes every run see the same stream, and the stream always opens with a
    // recording run because value starts true.
    std::mt19937 random(42);
    Bitset bits;
    bool value = true;
    while (bits.size() < size) {
        // Recording runs take 1 to 3600 bits and gap runs take 1 to 600 bits, so runs alternate
        // between the two ranges.
        auto const length = value ? 1 + random() % 3600 : 1 + random() % 600;
        // Clamping to size trims the last run, so the result holds exactly size bits.
        bits.resize(std::min(size, bits.size() + length), value);
        value = !value;
    }
    return bits;
}

Bitset const& CodecInput()
{
    // Built on the first call and then shared by every codec benchmark: 1 << 24 is 16,777,216
    // bits.
    static Bitset const bits = RealisticBits(std::size_t{1} << 24);
    return bits;
}

void SetBitRate(benchmark::State& state, std::size_t bits)
{
    // The counter holds the bits handled over all iterations in millions, and kIsRate divides that
    // by the elapsed time, which gives Mbit/s.
    state.counters["Mbit/s"] = benchmark::Counter(static_cast<double>(bits) * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

// The token algorithm as written: one bit at a time.
Bitset EncodeBitByBit(Bitset const& bits, int width)
{
    Bitset out;
    // Bit 0 of a token holds the run's value and the remaining width - 1 bits hold its length; for
    // width 8 the limit is 127.
    unsigned const limit = (1u << (width - 1)) - 1;
    // Reads bits[0], so the input must hold at least one bit.
    bool value = bits[0];
    unsigned length = 1;
    for (std::size_t i = 1; i < bits.size(); ++i) {
        // A run that reaches the limit is split, and the rest continues as a new token of the same
        // value: with width 8, a 300-bit run becomes 127, 127 and 46.
        if (bits[i] == value && length < limit) {
            ++length;
        } else {
            RunLengthEncoding::append(out, value | length << 1, width);
            value = bits[i];
            length = 1;
        }
    }
    // Flushes the run still open when the loop ends.
    RunLengthEncoding::append(out, value | length << 1, width);
    return out;
}

Bitset DecodeBitByBit(Bitset const& tokens, int width)
{
    Bitset out;
    // Trailing bits too few to form a whole token are ignored.
    for (std::size_t k = 0; (k + 1) * width <= tokens.size(); ++k) {
        unsigned token = 0;
        for (int b = 0; b < width; ++b) {
            // Token bits are read least significant first, so bit 0 gives the run's value.
            token |= static_cast<unsigned>(tokens[k * width + b]) << b;
        }
        // A token of length zero adds no bits.
        for (unsigned i = 0; i < token >> 1; ++i) {
            out.push_back((token & 1u) != 0);
        }
    }
    return out;
}

// A plain word-at-a-time decoder, the baseline of Decode: each run fills
// whole 64-bit words, and the words become the bit set in one copy.
Bitset DecodeWordFill(Bitset const& tokens, int width)
{
    std::vector<unsigned char> bytes;
    boost::to_block_range(tokens, std::back_inserter(bytes));
    // The widths 8, 16 and 32 give 1, 2 and 4 bytes per token; widths that are not whole bytes are
    // not handled.
    auto const tokenBytes = static_cast<std::size_t>(width) / 8;
    std::vector<std::uint64_t> words;
    std::size_t pos = 0;
    for (std::size_t k = 0; (k + 1) * tokenBytes <= bytes.size(); ++k) {
        std::uint32_t token = 0;
        // On a little-endian host the copied bytes land at the low end of token, matching the bit
        // set's least-significant-first byte layout.
        std::memcpy(&token, bytes.data() + k * tokenBytes, tokenBytes);
        std::size_t const end = pos + (token >> 1);
        // New words start at zero, so a run of zeros needs no writes beyond this growth.
        words.resize((end + 63) / 64);
        // The end > pos check skips empty runs, so last is never computed from end - 1 below pos.
        if ((token & 1u) != 0 && end > pos) {
            auto const first = pos / 64;
            auto const last = (end - 1) / 64;
            auto const head = ~std::uint64_t{0} << (pos % 64);
            // Worked example: pos 60 and end 70 give first 0 and last 1. head sets bits 60 to 63
            // of word 0 and tail, ~0 >> 58, sets bits 0 to 5 of word 1, which is 10 bits in all.
            auto const tail = ~std::uint64_t{0} >> (63 - (end - 1) % 64);
            if (first == last) {
                words[first] |= head & tail;
            } else {
                words[first] |= head;
                std::fill(words.begin() + static_cast<std::ptrdiff_t>(first + 1),
                          words.begin() + static_cast<std::ptrdiff_t>(last), ~std::uint64_t{0});
                words[last] |= tail;
            }
        }
        pos = end;
    }
    auto const* begin = reinterpret_cast<unsigned char const*>(words.data());
    // The words' bytes are taken in memory order, so the layout matches the bit set only on a
    // little-endian host. The resize then cuts the result to the exact decoded length.
    Bitset out(begin, begin + (pos + 7) / 8);
    out.resize(pos);
    return out;
}

void BM_Encode(benchmark::State& state)
{
    auto const width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunLengthEncoding::Encode(CodecInput(), width));
    }
    SetBitRate(state, CodecInput().size());
}
BENCHMARK(BM_Encode)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_EncodeBitByBit(benchmark::State& state)
{
    auto const width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeBitByBit(CodecInput(), width));
    }
    SetBitRate(state, CodecInput().size());
}
BENCHMARK(BM_EncodeBitByBit)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state)
{
    auto const width = static_cast<int>(state.range(0));
    // Encoding happens once, outside the timed loop, so only decoding is measured.
    auto const tokens = RunLengthEncoding::Encode(CodecInput(), width);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunLengthEncoding::Decode(*tokens, width));
    }
    // The rate is given in decoded bits, so that it can be compared directly with the encode rate.
    SetBitRate(state, CodecInput().size());
}
BENCHMARK(BM_Decode)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_DecodeWordFill(benchmark::State& state)
{
    auto const width = static_cast<int>(state.range(0));
    auto const tokens = RunLengthEncoding::Encode(CodecInput(), width);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeWordFill(*tokens, width));
    }
    SetBitRate(state, CodecInput().size());
}
BENCHMARK(BM_DecodeWordFill)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_DecodeBitByBit(benchmark::State& state)
{
    auto const width = static_cast<int>(state.range(0));
    auto const tokens = RunLengthEncoding::Encode(CodecInput(), width);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeBitByBit(*tokens, width));
    }
    SetBitRate(state, CodecInput().size());
}
BENCHMARK(BM_DecodeBitByBit)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

pt::ptime const Start(boost::gregorian::date(2024, 1, 1));

// Fills a 262,144-slot timeline of 1 s slots with ranges of an hour and gaps of a minute.
void BM_AddRange(benchmark::State& state)
{
    std::size_t ranges = 0;
    for (auto _ : state) {
        Timeline::Timeline timeline(1, Timeline::TimelineEventType{0}, 1000, Timeline::TimelineEventEncoding::None,
                                    pt::ptime(), pt::ptime());
        auto t = Start;
        // Stops once one more hour of 3600 slots would pass MaxRangeSlots.
        while (timeline.GetNumBits() + 3600 <= Timeline::Timeline::MaxRangeSlots) {
            timeline.AddRange(t, t + pt::hours(1));
            // Each new range begins a minute after the previous one ends, which leaves a 60-slot
            // gap.
            t += pt::hours(1) + pt::minutes(1);
            // The count adds up over all iterations, so items per second reports ranges added per
            // second.
            ++ranges;
        }
        benchmark::DoNotOptimize(timeline.GetNumBits());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(ranges));
}
BENCHMARK(BM_AddRange)->Unit(benchmark::kMicrosecond);

void BM_CompressTimeline(benchmark::State& state)
{
    // Built once, outside the loop; 1 << 18 seconds matches the 262,144 bits, one slot per second.
    auto const timeline = std::make_shared<Timeline::Timeline>(
        1, Start, Start + pt::seconds(1 << 18), Timeline::TimelineEventType{0}, Timeline::TimelineEventEncoding::None,
        std::make_shared<Bitset>(RealisticBits(std::size_t{1} << 18)), 1000);
    // The argument is the new granularity, compared against the timeline's 1000: 8000 is 8 times
    // coarser and 250 is 4 times finer.
    auto const granularity = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline->CompressTimeline(granularity));
    }
    SetBitRate(state, std::size_t{1} << 18);
}
// Coarser by 8 and 60, finer by 4.
BENCHMARK(BM_CompressTimeline)->Arg(8000)->Arg(60000)->Arg(250)->Unit(benchmark::kMicrosecond);

void BM_GetTimeRangeInformation(benchmark::State& state)
{
    Timeline::Timeline const timeline(1, Start, Start + pt::seconds(1 << 18), Timeline::TimelineEventType{0},
                                      Timeline::TimelineEventEncoding::None,
                                      std::make_shared<Bitset>(RealisticBits(std::size_t{1} << 18)), 1000);
    for (auto _ : state) {
        // Declared inside the loop, so each call gets a fresh vector and its allocations are timed
        // too.
        std::vector<Timeline::TimeRange> ranges;
        benchmark::DoNotOptimize(timeline.GetTimeRangeInformation(ranges));
    }
    SetBitRate(state, std::size_t{1} << 18);
}
BENCHMARK(BM_GetTimeRangeInformation)->Unit(benchmark::kMicrosecond);

} // namespace
