/*
 * Checks how each sink target builds its slash-separated path parts and reads identifiers back
 * from them. Recording sinks live under "mediastorageserver/record", device sinks under
 * "device-manager", and the remaining tests cover plain module sinks and transport sinks with
 * their destination. The sink configuration is held by shared pointer, so copies of a target and
 * the transport target's two accessors all see the same object.
 */
#include "halvoran/application/core/QzMediaSinkTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

using Parts = std::vector<std::string>;

TEST(QzMediaSinkTargetTest, RecordingSink)
{
    // The boolean says whether the text is a whole path. With true, the channel ID is every part
    // after the first two, so "x/y" alone leaves it empty; with false, the text is the channel ID
    // itself.
    QzMediaSinkRecordingTarget const channel("c1", false);
    EXPECT_EQ(channel.PathParts(), (Parts{"mediastorageserver", "record", "c1"}));
    EXPECT_EQ(channel.GetChannelID(), "c1");
    EXPECT_EQ(QzMediaSinkRecordingTarget("x/y/z/w", true).GetChannelID(), "z/w");
    EXPECT_EQ(QzMediaSinkRecordingTarget("a/b", false).GetChannelID(), "a/b");
    EXPECT_EQ(QzMediaSinkRecordingTarget("x/y", true).GetChannelID(), "");
}

TEST(QzMediaSinkTargetTest, DeviceSink)
{
    // Output ID -1 is stored as the text "-1" and read back as a number; in the parsed form, "x1"
    // reads as 0 and the missing sink name reads as empty.
    QzMediaSinkDeviceTarget const t("cam", -1, "out");
    EXPECT_EQ(t.PathParts(), (Parts{"device-manager", "cam", "-1", "out"}));
    EXPECT_EQ(t.GetOutputID(), -1);
    EXPECT_EQ(t.GetEndpointAddress(), "cam");
    EXPECT_EQ(t.GetSinkName(), "out");
    EXPECT_EQ(t.GetSinkAddressTarget(), "cam/-1/out");
    QzMediaSinkDeviceTarget const parsed("device-manager/cam/x1");
    EXPECT_EQ(parsed.GetOutputID(), 0);
    EXPECT_EQ(parsed.GetSinkName(), "");
}

TEST(QzMediaSinkTargetTest, ConfigurationIsSharedBetweenCopies)
{
    // The address "addr/x" is split into its own parts after the module name.
    QzMediaSinkTarget sink("mod", "addr/x");
    EXPECT_EQ(sink.PathParts(), (Parts{"mod", "addr", "x"}));
    EXPECT_EQ(sink.GetSinkConfiguration(), nullptr);
    auto value = std::make_shared<int>(5);
    sink.SetSinkConfiguration(value);
    QzMediaSinkTarget const copy = sink;
    EXPECT_EQ(copy.GetSinkConfiguration(), value);
    EXPECT_EQ(QzMediaSinkTarget("mod").GetSinkAddressTarget(), "");
}

TEST(QzMediaSinkTargetTest, TransportSink)
{
    MediaSinkDestination const destination{"10.0.0.1", DestinationAddressTypes::IpAddress};
    // The getters read parts 1, 2 and 3 by position. In this built form those hold "rtp", "ep1"
    // and the destination type name, while the parsed four-part form below holds endpoint, type
    // and ID there.
    QzMediaTransportSinkTarget t("transport/rtp", "ep1", destination);
    EXPECT_EQ(t.PathParts(), (Parts{"transport", "rtp", "ep1", "IpAddress", "10.0.0.1"}));
    EXPECT_EQ(t.GetEndpointAddress(), "rtp");
    EXPECT_EQ(t.GetDestinationType(), "ep1");
    EXPECT_EQ(t.GetDestinationID(), "IpAddress");
    EXPECT_EQ(t.Configuration(), nullptr);

    QzMediaTransportSinkTarget const simple("transport/ep/Unknown/id");
    EXPECT_EQ(simple.GetEndpointAddress(), "ep");
    EXPECT_EQ(simple.GetDestinationType(), "Unknown");
    EXPECT_EQ(simple.GetDestinationID(), "id");

    // Configuration starts null and, once set, is the same pointer through both Configuration and
    // GetSinkConfiguration, so the name set on it beforehand is seen through the target.
    auto config = std::make_shared<QzMediaTransportSinkConfiguation>(destination, "1", "name", "id", "cfg", "src");
    EXPECT_EQ(config->Destination(), destination);
    EXPECT_EQ(config->EndpointNumber(), "1");
    EXPECT_EQ(config->SourceID(), "src");
    EXPECT_EQ(config->CustomData(), nullptr);
    config->SetEndpointName("other");
    t.SetConfiguration(config);
    EXPECT_EQ(t.Configuration(), config);
    EXPECT_EQ(t.Configuration()->EndpointName(), "other");
    EXPECT_EQ(t.GetSinkConfiguration(), config);
}

} // namespace
} // namespace Halvoran::Application::Core
