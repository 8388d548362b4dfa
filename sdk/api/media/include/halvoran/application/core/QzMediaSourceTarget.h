// Media source targets: a module path ending in the media type name and the
// media index, for device inputs, played-back recordings and timeline queries.
#pragma once

#include "halvoran/application/core/MediaDescription.h"
#include "halvoran/application/core/MediaType.h"
#include "halvoran/application/core/QzTarget.h"

#include <string>

namespace Halvoran::Application::Core {

class QzMediaSourceTarget : public QzModuleTarget {
public:
    QzMediaSourceTarget() = default;
    explicit QzMediaSourceTarget(std::string const& path);
    QzMediaSourceTarget(std::string const& module, std::string const& address);
    QzMediaSourceTarget(std::string const& module, std::string const& address, MediaType type, int index);
    QzMediaSourceTarget(std::string const& path, MediaType type, int index);

    // From the second-to-last part of a path of three or more parts, else composite.
    MediaType MediaMinorType() const;
    MediaDescription TypeDescription() const;
    // The last part of a path of four or more parts, read by std::stoi (which
    // throws for a part that is no decimal integer in int range), else 0.
    int MediaIndex() const;
    std::string GetModuleName() const { return Part(0); }
    std::string GetDeviceID() const { return Part(1); }
    std::string GetSourceAddressTarget(bool all) const;
    std::string GetInputAddressTarget() const;
    std::string GetModuleAddressTarget(bool all) const;

protected:
    // Appends the type's name and the index in decimal.
    void OnAddSourceTypeInformation(MediaType type, int index);
};

// "device-manager" / device / type / index, or
// "device-manager" / device / input / profile / type / index.
class QzMediaSourceDeviceTarget : public QzMediaSourceTarget {
public:
    QzMediaSourceDeviceTarget() = default;
    explicit QzMediaSourceDeviceTarget(std::string const& device);
    QzMediaSourceDeviceTarget(std::string const& device, MediaType type, int index);
    QzMediaSourceDeviceTarget(std::string const& device, int input, std::string const& profile, MediaType type,
                              int index);

    // Path part 2 read by strtol: never throws, no digits give 0.
    int GetInputID() const;
    std::string GetProfileName() const;
    std::string GetDeviceTarget() const { return Part(1); }
    std::string GetEndpointAddress() const { return Part(1); }
};

// "mediastorageserver" / "play" / channel / play id / type / index.
class QzMediaSourcePlaybackTarget : public QzMediaSourceTarget {
public:
    QzMediaSourcePlaybackTarget() = default;
    explicit QzMediaSourcePlaybackTarget(std::string const& path);
    QzMediaSourcePlaybackTarget(std::string const& channel, std::string const& playId);
    // Lets MediaIndex()'s exceptions escape for a source with a bad index.
    QzMediaSourcePlaybackTarget(QzMediaSourceTarget const& source, std::string const& playId);

    std::string GetChannelID() const;
    std::string GetPlayID() const;
};

// "mediastorageserver" / "query" / channel / query id / "timeline_raw" / "0".
class QzMediaSourceQueryTarget : public QzMediaSourceTarget {
public:
    QzMediaSourceQueryTarget() = default;
    explicit QzMediaSourceQueryTarget(std::string const& path);
    QzMediaSourceQueryTarget(std::string const& channel, std::string const& queryId);

    std::string GetChannelID() const;
    std::string GetQueryID() const;
};

} // namespace Halvoran::Application::Core
