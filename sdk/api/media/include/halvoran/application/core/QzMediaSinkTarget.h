// Media sink targets: device outputs, recordings and transport endpoints,
// each with a sink configuration shared between copies.
#pragma once

#include "halvoran/application/core/QzTarget.h"

#include <memory>
#include <string>
#include <utility>

namespace Halvoran::Application::Core {

// First the destination identifier, then the destination type.
using MediaSinkDestination = std::pair<std::string, std::string>;

namespace DestinationAddressTypes {
inline constexpr char const* Unknown = "Unknown";
inline constexpr char const* IpAddress = "IpAddress";
} // namespace DestinationAddressTypes

class QzMediaTransportSinkConfiguation {
public:
    QzMediaTransportSinkConfiguation(MediaSinkDestination destination, std::string endpointNumber,
                                     std::string endpointName, std::string endpointId, std::string endpointConfig,
                                     std::string sourceId);

    MediaSinkDestination const& Destination() const { return m_destination; }
    std::string const& EndpointNumber() const { return m_endpointNumber; }
    std::string const& EndpointName() const { return m_endpointName; }
    std::string const& EndpointID() const { return m_endpointId; }
    std::string const& EndpointConfig() const { return m_endpointConfig; }
    std::string const& SourceID() const { return m_sourceId; }
    std::shared_ptr<void> CustomData() const { return m_customData; }

    void SetDestination(MediaSinkDestination destination) { m_destination = std::move(destination); }
    void SetEndpointNumber(std::string const& value) { m_endpointNumber = value; }
    void SetEndpointName(std::string const& value) { m_endpointName = value; }
    void SetEndpointID(std::string const& value) { m_endpointId = value; }
    void SetEndpointConfig(std::string const& value) { m_endpointConfig = value; }
    void SetSourceID(std::string const& value) { m_sourceId = value; }
    void SetCustomData(std::shared_ptr<void> data) { m_customData = std::move(data); }

private:
    MediaSinkDestination m_destination;
    std::string m_endpointNumber;
    std::string m_endpointName;
    std::string m_endpointId;
    std::string m_endpointConfig;
    std::string m_sourceId;
    std::shared_ptr<void> m_customData;
};

class QzMediaSinkTarget : public QzModuleTarget {
public:
    QzMediaSinkTarget() = default;
    explicit QzMediaSinkTarget(std::string const& path);
    QzMediaSinkTarget(std::string const& module, std::string const& address);

    std::shared_ptr<void> GetSinkConfiguration() const { return m_sinkConfiguration; }
    void SetSinkConfiguration(std::shared_ptr<void> configuration) { m_sinkConfiguration = std::move(configuration); }
    // Everything after the module.
    std::string GetSinkAddressTarget() const;

protected:
    std::shared_ptr<void> m_sinkConfiguration;
};

// "device-manager" / device / output / sink name.
class QzMediaSinkDeviceTarget : public QzMediaSinkTarget {
public:
    QzMediaSinkDeviceTarget() = default;
    explicit QzMediaSinkDeviceTarget(std::string const& path);
    QzMediaSinkDeviceTarget(std::string const& device, int output, std::string const& sinkName);

    // Path part 2 read by strtol: never throws, no digits give 0.
    int GetOutputID() const;
    std::string GetEndpointAddress() const { return Part(1); }
    std::string GetSinkName() const { return Part(3); }
};

// "mediastorageserver" / "record" / channel.
class QzMediaSinkRecordingTarget : public QzMediaSinkTarget {
public:
    QzMediaSinkRecordingTarget() = default;
    // The text is the whole path when `wholePath` is set, else the channel.
    QzMediaSinkRecordingTarget(std::string const& text, bool wholePath);

    std::string GetChannelID() const;
};

// module parts / endpoint / destination type / destination id.
class QzMediaTransportSinkTarget : public QzMediaSinkTarget {
public:
    QzMediaTransportSinkTarget() = default;
    explicit QzMediaTransportSinkTarget(std::string const& path);
    QzMediaTransportSinkTarget(std::string const& module, std::string const& endpoint,
                               MediaSinkDestination const& destination);

    std::string GetEndpointAddress() const { return Part(1); }
    std::string GetDestinationType() const { return Part(2); }
    std::string GetDestinationID() const { return Part(3); }

    void SetConfiguration(std::shared_ptr<QzMediaTransportSinkConfiguation> configuration);
    // The sink configuration; whatever is stored through SetSinkConfiguration
    // on a transport sink target must be a QzMediaTransportSinkConfiguation.
    std::shared_ptr<QzMediaTransportSinkConfiguation> Configuration() const;
};

} // namespace Halvoran::Application::Core
