/*
 * Tests MediaDescription, which adds configuration data, a stream number and a group ID to the
 * media attributes. It checks their defaults, that a copy keeps all three and shares the same
 * configuration buffer, construction from MediaAttributes, and that swap exchanges everything.
 */
#include "halvoran/application/core/MediaDescription.h"

#include "halvoran/application/core/VectorByteBuffer.h"

#include <gtest/gtest.h>

#include <memory>

namespace Halvoran::Application::Core {
namespace {

TEST(MediaDescriptionTest, ConstructionAndCopiesShareConfigurationData)
{
    MediaDescription d(MediaType::mjpeg);
    EXPECT_EQ(d.GetMediaType(), MediaType::mjpeg);
    EXPECT_FALSE(d.HasConfigurationData());
    EXPECT_EQ(d.StreamNumber(), 0);
    EXPECT_EQ(d.GroupID(), 0);

    auto config = std::make_shared<VectorByteBuffer>(std::size_t{4});
    d.SetConfigurationData(config);
    d.SetStreamNumber(2);
    d.SetGroupID(7);
    MediaDescription const copy(d);
    EXPECT_TRUE(copy.HasConfigurationData());
    // Compared as shared pointers: the copy holds the very same buffer, not a duplicate.
    EXPECT_EQ(copy.ConfigurationData(), config);
    EXPECT_EQ(copy.StreamNumber(), 2);
    EXPECT_EQ(copy.GroupID(), 7);

    MediaDescription other(MediaAttributes(MediaType::aac, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(other.Bitrate(), 1);
    EXPECT_FALSE(other.HasConfigurationData());
    swap(other, d);
    EXPECT_EQ(other.GetMediaType(), MediaType::mjpeg);
    EXPECT_EQ(other.GroupID(), 7);
    EXPECT_EQ(d.GetMediaType(), MediaType::aac);
    // swap also moves the absence of configuration data.
    EXPECT_FALSE(d.HasConfigurationData());
}

} // namespace
} // namespace Halvoran::Application::Core
