/*
 * Tests for StorageConfiguration's default values, its == and != operators, and
 * IndexConfiguration's level check. The comparison test changes exactly one member of a default
 * object per case. A member that operator== ignores therefore shows up as one failing case, named
 * by SCOPED_TRACE.
 */
#include "halvoran/application/core/storage/StorageConfiguration.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace Halvoran::Application::Core::Storage {
namespace {

TEST(StorageConfiguration, Defaults)
{
    StorageConfiguration const storage;
    EXPECT_EQ(storage.storageMode, StorageMode::BasaltMirror);
    EXPECT_EQ(storage.reapTime.ticks(), 0);
    // nanosecondsA is 600 s and nanosecondsB is 2 s. durationA's 600000000 ticks equal 600 s at
    // Boost's default microsecond resolution.
    EXPECT_EQ(storage.durationA.ticks(), 600000000);
    EXPECT_EQ(storage.nanosecondsA.count(), 600000000000);
    EXPECT_EQ(storage.nanosecondsB.count(), 2000000000);
    EXPECT_EQ(static_cast<int>(storage.driverType), 0);
    EXPECT_EQ(storage.storagePath, "Storage/Data");
    EXPECT_EQ(storage.numberA, 15u);
    EXPECT_EQ(storage.numberB, 1u);
    // 2147483648 is 2^31, one past INT32_MAX, so numberC must be wider than a signed 32-bit
    // integer.
    EXPECT_EQ(storage.numberC, 2147483648u);
    EXPECT_EQ(storage.indexMode, IndexMode::SourceTime);
    EXPECT_EQ(storage.indexConfiguration.levels, 5u);
    // The five levels use the default block counts; IndexConfiguration(n) keeps the first n of
    // them.
    EXPECT_EQ(storage.indexConfiguration.blockCountPerLevel,
              (std::vector<std::uint64_t>{1, 64, 2048, 32768, 262144}));
}

TEST(StorageConfiguration, AnySingleMemberMakesADifference)
{
    struct Case {
        char const* member;
        // std::function stores the generic lambdas under one type. Each lambda moves a single
        // member to a nearby value.
        std::function<void(StorageConfiguration&)> change;
    } const cases[] = {
        {"storageMode", [](auto& s) { s.storageMode = StorageMode::FullMirroredPair; }},
        {"reapTime", [](auto& s) { s.reapTime = boost::posix_time::milliseconds(1); }},
        {"durationA", [](auto& s) { s.durationA = boost::posix_time::seconds(1); }},
        {"nanosecondsA", [](auto& s) { s.nanosecondsA = std::chrono::nanoseconds(1); }},
        {"nanosecondsB", [](auto& s) { s.nanosecondsB = std::chrono::nanoseconds(1); }},
        {"driverType", [](auto& s) { s.driverType = DriverType{1}; }},
        {"storagePath", [](auto& s) { s.storagePath = "Storage/Dat"; }},
        {"numberA", [](auto& s) { s.numberA = 0; }},
        {"numberB", [](auto& s) { s.numberB = 0; }},
        {"numberC", [](auto& s) { s.numberC = 2147483647; }},
        {"indexMode", [](auto& s) { s.indexMode = IndexMode::StorageTime; }},
        {"indexConfiguration.levels", [](auto& s) { s.indexConfiguration = IndexConfiguration(4); }},
        {"indexConfiguration.blockCountPerLevel", [](auto& s) { s.indexConfiguration.blockCountPerLevel[2] = 7; }},
    };
    // Both operators are checked in both directions, so a != that is not the negation of == is
    // caught.
    EXPECT_TRUE(StorageConfiguration() == StorageConfiguration());
    EXPECT_FALSE(StorageConfiguration() != StorageConfiguration());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.member);
        StorageConfiguration changed;
        c.change(changed);
        EXPECT_FALSE(changed == StorageConfiguration());
        EXPECT_TRUE(changed != StorageConfiguration());
    }
}

TEST(IndexConfiguration, LevelsCutTheDefaultBlockCounts)
{
    // Two levels keep {1, 64}; five keep the whole default list.
    EXPECT_EQ(IndexConfiguration(2).blockCountPerLevel, (std::vector<std::uint64_t>{1, 64}));
    EXPECT_EQ(IndexConfiguration(5).blockCountPerLevel, IndexConfiguration::INDEX_DEFAULT_BLOCK_COUNT_PER_LEVEL);
    // Zero, one and six levels are rejected, leaving 2..5 as the accepted counts in these cases.
    for (std::uint64_t levels : {0u, 1u, 6u}) {
        SCOPED_TRACE(levels);
        try {
            IndexConfiguration{levels};
            FAIL() << "no exception";
        } catch (std::invalid_argument const& e) {
            EXPECT_STREQ(e.what(), "Invalid index level");
        }
    }
}

} // namespace
} // namespace Halvoran::Application::Core::Storage
