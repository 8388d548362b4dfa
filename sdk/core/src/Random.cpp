/*
 * Supplies random values at two strengths: OpenSSL bytes for cryptographic use, and a per-thread
 * Mersenne Twister for everything else. Each thread's generator is seeded once, on its first use,
 * from a shared random device that a mutex guards. When the lock or the device fails, the seed
 * comes from the clock instead. The integer, ID and character helpers all draw from that
 * per-thread generator, so they need no locking once it is seeded.
 */
#include "halvoran/random/Random.h"

#include <openssl/rand.h>

#include <chrono>
#include <climits>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace Halvoran::Random {

namespace {

// Holds 62 symbols: ten digits, then upper case, then lower case. GenerateRandomChar picks among
// them evenly.
constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Guards both the lazy opening of device and every draw from it, since several threads may seed at
// the same time.
std::mutex deviceMutex;
// Opened on first use; a failure to open it is retried by the next call.
std::optional<std::random_device> device;

// The stand-in seed when the random device cannot be used.
std::uint32_t ClockSeed()
{
    // The nanosecond count is cut to its low 32 bits and passed through one generator step; that
    // step's first output is the seed.
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    return generator();
}

} // namespace

namespace Internal {

std::int32_t ConvertValueToMinMaxRange(Range const& from, Range const& to, std::int32_t value)
{
    // Both ends of the from range are accepted.
    if (value < from.first || value > from.second)
        throw std::logic_error("Cannot convert value outwith expected from range");
    if (to.first > to.second)
        throw std::logic_error("To range minimum cannot be larger than to range maximum");
    // Spans are computed in 64 bits because a difference such as INT32_MAX - INT32_MIN does not
    // fit in 32.
    auto const fromSpan = static_cast<std::int64_t>(from.second) - from.first;
    if (fromSpan == 0)
        throw std::logic_error("Cannot convert from minmax of range zero");
    auto const toSpan = static_cast<std::int64_t>(to.second) - to.first;
    // A single-point target range always maps to its one value.
    if (toSpan == 0)
        return to.second;
    // Linear map, truncated toward zero. Value 5 from (0,10) to (0,100) gives 5/10*100+0 = 50.
    // Value 3 from (0,7) to (0,10) gives 4.28..., returned as 4.
    return static_cast<std::int32_t>((static_cast<double>(value) - static_cast<double>(from.first)) /
                                         static_cast<double>(fromSpan) * static_cast<double>(toSpan) +
                                     static_cast<double>(to.first));
}

std::vector<unsigned char> CryptographicRandomBytes(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    // RAND_bytes takes an int count, so larger requests are refused before the cast. Any result
    // other than 1 counts as failure.
    if (count > INT_MAX || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("Failed to initialise random buffer");
    return bytes;
}

} // namespace Internal

std::uint32_t GetRandomSeed()
{
    std::unique_lock<std::mutex> lock(deviceMutex, std::defer_lock);
    try {
        // Locking can throw std::system_error; the clock seed then still gives the calling thread
        // a usable generator.
        lock.lock();
    } catch (std::exception const&) {
        return ClockSeed();
    }
    // Failing to open the device is an error the caller sees.
    if (!device)
        device.emplace("default");
    try {
        // A draw that throws also falls back to the clock seed, and the device stays open for
        // later calls.
        return (*device)();
    } catch (std::exception const&) {
        return ClockSeed();
    }
}

std::mt19937& GetRandomNumberGenerator()
{
    // Being thread_local, it is constructed on the first call in each thread, so GetRandomSeed
    // runs once per thread and later calls continue its sequence.
    thread_local std::mt19937 generator(GetRandomSeed());
    return generator;
}

std::uint32_t GetRandomNumber()
{
    return static_cast<std::uint32_t>(GetRandomNumberGenerator()());
}

std::uint64_t GetRandomID()
{
    // Widened to 64 bits before the shift, and drawn in its own statement, so the first draw is
    // always the upper half. Inside a single expression the order of the two calls would not be
    // fixed.
    std::uint64_t const high = GetRandomNumber();
    return high << 32 | GetRandomNumber();
}

std::int32_t GenerateRandomInt(std::int32_t min, std::int32_t max)
{
    if (min > max)
        throw std::logic_error("To range minimum cannot be larger than to range maximum");
    // Both bounds are inclusive; min == max always returns min.
    std::uniform_int_distribution<std::int32_t> distribution(min, max);
    return distribution(GetRandomNumberGenerator());
}

char GenerateRandomChar()
{
    // One distribution per thread, beside that thread's generator, covering indexes 0 to 61
    // inclusive.
    thread_local std::uniform_int_distribution<std::size_t> distribution(0, alphabet.size() - 1);
    return alphabet[distribution(GetRandomNumberGenerator())];
}

} // namespace Halvoran::Random
