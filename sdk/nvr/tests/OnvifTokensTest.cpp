/*
 * Checks TokenManager, which turns a target string into the lowercase hex of its zlib CRC-32 and
 * maps that token back. ZlibCrc and Hex compute the expected tokens independently. Colliding
 * forges texts with a chosen CRC so the collision path can be driven. When a token is already held
 * by another target, the manager hashes the target with 'A' appended, and after five taken
 * attempts it refuses that target. Other tests cover the map size limit, concurrent CreateToken
 * calls, GetDeviceIdFromToken and the StorageConfigurationToken slot conversions.
 */
#include <halvoran/onvif/OnvifTokens.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace Halvoran::Onvif;
using testing_support::MessageOf;

std::uint32_t ZlibCrc(std::string const& text)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<Bytef const*>(text.data()), static_cast<uInt>(text.size())));
}

std::string Hex(std::uint32_t value)
{
    // Eight hex digits plus the terminating NUL.
    char text[9];
    // %x gives lowercase hex without leading zeros. For example, CRC 0 prints as "0".
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// A text that begins with prefix and whose CRC-32 is crc: four bytes are
// appended that walk the CRC register to the wanted value.
std::string Colliding(std::string const& prefix, std::uint32_t crc)
{
    std::array<std::uint32_t, 256> table{};
    // table[i] is the CRC register after shifting byte i through eight rounds, the per-byte step
    // the reversal needs.
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        table[i] = c;
    }
    std::array<std::uint32_t, 256> byTopByte{};
    // Maps each entry's top byte back to its index. This relies on the 256 top bytes being
    // distinct.
    for (std::uint32_t i = 0; i < 256; ++i) {
        byTopByte[table[i] >> 24] = i;
    }
    // Removes the final inversion so the loop works on the raw register value.
    std::uint32_t wanted = crc ^ 0xffffffffu;
    std::array<std::uint32_t, 4> indices{};
    // Walks backwards from the wanted register. Each step picks the entry whose top byte matches
    // and strips its effect, leaving the four table indices in forward order.
    for (int k = 3; k >= 0; --k) {
        indices[k] = byTopByte[wanted >> 24];
        wanted = (wanted ^ table[indices[k]]) << 8;
    }
    std::uint32_t reg = ZlibCrc(prefix) ^ 0xffffffffu;
    std::string text = prefix;
    for (auto const index : indices) {
        // Chooses the byte whose XOR with the register's low byte equals the index, so the next
        // step uses exactly that table entry.
        text.push_back(static_cast<char>((reg ^ index) & 0xff));
        reg = (reg >> 8) ^ table[index];
    }
    return text;
}

TEST(TokenManager, TokensAreTheCrcOfTheTarget)
{
    auto const manager = TokenManager::Create();
    EXPECT_EQ(manager->CreateToken("abc"), "352441c2");
    // The empty target's token is "0", with no padding.
    EXPECT_EQ(manager->GetTokenForTarget(""), "0");
    for (std::string const target : {"m/d/1", "device-manager/cam/relay/7", "a/b/", "\xff\x00z"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(manager->GetTokenForTarget(target), Hex(ZlibCrc(target)));
        EXPECT_EQ(manager->GetTargetForToken(Hex(ZlibCrc(target))), target);
    }
    // Asking again for the same target returns its existing token.
    EXPECT_EQ(manager->CreateToken("abc"), "352441c2");
    EXPECT_FALSE(manager->GetTargetForToken("deadbeef").has_value());
    EXPECT_FALSE(GetDeviceIdFromToken(*manager, "deadbeef").has_value());
}

TEST(TokenManager, ACollisionHashesTheTargetWithAnA)
{
    auto const manager = TokenManager::Create();
    // other has the same CRC as "abc" and is created first, so it holds 352441c2.
    auto const other = Colliding("x", 0x352441c2u);
    ASSERT_EQ(ZlibCrc(other), 0x352441c2u);
    EXPECT_EQ(manager->CreateToken(other), "352441c2");
    // "abc" then receives the CRC of "abcA".
    EXPECT_EQ(manager->CreateToken("abc"), "a6861956");
    EXPECT_EQ(Hex(ZlibCrc("abcA")), "a6861956");
    EXPECT_EQ(manager->GetTargetForToken("a6861956"), "abc");
    EXPECT_EQ(manager->GetTargetForToken("352441c2"), other);
}

TEST(TokenManager, FiveCollisionsRefuseTheTargetOnly)
{
    auto const manager = TokenManager::Create();
    std::string input = "abc";
    for (int i = 0; i < 5; ++i, input += 'A') {
        // Each forged text takes the token of "abc", "abcA", up to "abcAAAA" in turn, blocking all
        // five attempts.
        manager->CreateToken(Colliding("p" + std::to_string(i), ZlibCrc(input)));
    }
    EXPECT_EQ(MessageOf<TokenConversionException>([&] { manager->CreateToken("abc"); }),
              "Could not generate token, too many hash collisions.");
    // No sixth candidate is tried.
    EXPECT_FALSE(manager->GetTargetForToken(Hex(ZlibCrc("abcAAAAA"))).has_value());
    // The refusal affects only that target.
    EXPECT_EQ(manager->CreateToken("def"), Hex(ZlibCrc("def")));
}

TEST(TokenManager, GrowthStopsAtTheLimit)
{
    auto const manager = TokenManager::Create(2);
    manager->CreateToken("a");
    manager->CreateToken("b");
    EXPECT_EQ(MessageOf<TokenConversionException>([&] { manager->CreateToken("c"); }), "Token map is full");
    // When the map is full, a target already present still gets its token.
    EXPECT_EQ(manager->CreateToken("a"), Hex(ZlibCrc("a")));
    EXPECT_FALSE(manager->GetTargetForToken(Hex(ZlibCrc("c"))).has_value());
}

TEST(TokenManager, ThreadsAskingForOneTargetShareItsToken)
{
    auto const manager = TokenManager::Create();
    std::vector<std::string> tokens(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the vector itself is not shared between writers.
    for (auto& token : tokens) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                token = manager->CreateToken("shared/" + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (auto const& token : tokens) {
        // Every thread ends on shared/199, and all must get the plain CRC token, none suffixed as
        // if they collided.
        EXPECT_EQ(token, Hex(ZlibCrc("shared/199")));
    }
}

TEST(TokenManager, DeviceIdIsTheFirstPartOfTheTarget)
{
    auto const manager = TokenManager::Create();
    struct Case {
        char const* target;
        char const* device;
    } const cases[] = {{"m/d/3", "m"}, {"whole", "whole"}, {"", ""}, {"/d/1", ""}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(GetDeviceIdFromToken(*manager, manager->CreateToken(c.target)), c.device);
    }
}

TEST(StorageConfigurationToken, SlotsThereAndBack)
{
    EXPECT_EQ(DiskSlotToStorageConfigurationToken(0), "StorageConfigurationToken0");
    // The largest 64-bit value round-trips.
    EXPECT_EQ(DiskSlotToStorageConfigurationToken(18446744073709551615u),
              "StorageConfigurationToken18446744073709551615");
    EXPECT_EQ(StorageConfigurationTokenToDiskSlot("StorageConfigurationToken18446744073709551615"),
              18446744073709551615u);
    EXPECT_EQ(StorageConfigurationTokenToDiskSlot("StorageConfigurationToken12"), 12u);
    // Leading zeros are accepted.
    EXPECT_EQ(StorageConfigurationTokenToDiskSlot("StorageConfigurationToken007"), 7u);
}

TEST(StorageConfigurationToken, MalformedTokensAreRefused)
{
    std::string const prefix = "Invalid StorageConfigurationToken ";
    std::string const noPrefix = prefix + "(Token prefix did not match)";
    std::string const noNumber = prefix + "(Token does not contain a numeric slot index)";
    std::string const tooLarge = prefix + "(Token contains a slot index that cannot be represented as a std::size_t)";
    struct Case {
        char const* token;
        std::string message;
    } const cases[] = {
        {"StorageConfigurationToken", noNumber},
        {"storageconfigurationtoken1", noPrefix},
        {"Storage", noPrefix},
        {"", noPrefix},
        {"StorageConfigurationToken12abc", noNumber},
        {"StorageConfigurationToken 7", noNumber},
        {"StorageConfigurationToken-1", noNumber},
        {"StorageConfigurationToken+1", noNumber},
        {"StorageConfigurationToken18446744073709551616", tooLarge},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(MessageOf<TokenConversionException>([&] { StorageConfigurationTokenToDiskSlot(c.token); }),
                  c.message);
    }
}

} // namespace
