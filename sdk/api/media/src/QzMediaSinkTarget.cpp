/*
 * Builds and reads '/'-separated sink paths on top of QzModuleTarget. A generic sink is
 * "<module>/<address>", a device sink is "device-manager/<device>/<output>/<sinkName>", and a
 * recording sink sits under "mediastorageserver/record/". A transport sink is
 * "<module>/<endpoint>/<destination.second>/<destination.first>". The getters read fixed part
 * positions and return an empty string or 0 when the path is too short.
 * QzMediaTransportSinkConfiguation holds the endpoint and source strings that a transport target
 * can carry.
 */
#include "halvoran/application/core/QzMediaSinkTarget.h"

#include <cstdlib>

namespace Halvoran::Application::Core {

namespace {

constexpr char const* kDeviceManager = "device-manager";
constexpr char const* kRecordPath = "mediastorageserver/record/";

int ReadLeadingInt(std::string const& text)
{
    // strtol, unlike std::stoi, never throws: no digits read as 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

QzMediaTransportSinkConfiguation::QzMediaTransportSinkConfiguation(MediaSinkDestination destination,
                                                                   std::string endpointNumber,
                                                                   std::string endpointName,
                                                                   std::string endpointId,
                                                                   std::string endpointConfig,
                                                                   std::string sourceId)
    : m_destination(std::move(destination)),
      m_endpointNumber(std::move(endpointNumber)),
      m_endpointName(std::move(endpointName)),
      m_endpointId(std::move(endpointId)),
      m_endpointConfig(std::move(endpointConfig)),
      m_sourceId(std::move(sourceId))
{
}

QzMediaSinkTarget::QzMediaSinkTarget(std::string const& path) : QzModuleTarget(path) {}

QzMediaSinkTarget::QzMediaSinkTarget(std::string const& module, std::string const& address)
    : QzModuleTarget(module + "/" + address)
{
}

std::string QzMediaSinkTarget::GetSinkAddressTarget() const
{
    // Returns everything after the module part: "mod/a/b" gives "a/b", and a one-part path gives
    // no address.
    return PartCount() < 2 ? std::string() : GetTarget(1, 0);
}

QzMediaSinkDeviceTarget::QzMediaSinkDeviceTarget(std::string const& path) : QzMediaSinkTarget(path) {}

QzMediaSinkDeviceTarget::QzMediaSinkDeviceTarget(std::string const& device, int output,
                                                 std::string const& sinkName)
{
    Append(kDeviceManager);
    Append(device);
    Append(std::to_string(output));
    Append(sinkName);
}

// Part 2 is the output number written by the four-argument constructor, so
// "device-manager/cam/3/main" gives 3.
int QzMediaSinkDeviceTarget::GetOutputID() const { return PartCount() < 3 ? 0 : ReadLeadingInt(m_parts[2]); }

// When wholePath is false the text is placed under the record prefix, which splits into two
// leading parts.
QzMediaSinkRecordingTarget::QzMediaSinkRecordingTarget(std::string const& text, bool wholePath)
    : QzMediaSinkTarget(wholePath ? text : kRecordPath + text)
{
}

std::string QzMediaSinkRecordingTarget::GetChannelID() const
{
    auto const n = PartCount();
    // Skips the two prefix parts: the relative text "chan/x" becomes a four-part path and gives
    // "chan/x".
    return n < 3 ? std::string() : GetTarget(2, n);
}

QzMediaTransportSinkTarget::QzMediaTransportSinkTarget(std::string const& path) : QzMediaSinkTarget(path) {}

QzMediaTransportSinkTarget::QzMediaTransportSinkTarget(std::string const& module, std::string const& endpoint,
                                                       MediaSinkDestination const& destination)
    : QzMediaSinkTarget(module)
{
    Append(endpoint);
    Append(destination.second);
    Append(destination.first);
}

void QzMediaTransportSinkTarget::SetConfiguration(std::shared_ptr<QzMediaTransportSinkConfiguation> configuration)
{
    m_sinkConfiguration = std::move(configuration);
}

std::shared_ptr<QzMediaTransportSinkConfiguation> QzMediaTransportSinkTarget::Configuration() const
{
    return std::static_pointer_cast<QzMediaTransportSinkConfiguation>(m_sinkConfiguration);
}

} // namespace Halvoran::Application::Core
