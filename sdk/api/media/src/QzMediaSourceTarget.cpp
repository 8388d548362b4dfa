/*
 * Builds and reads media source paths that end in "<type name>/<index>" after a module and an
 * address, as in "device-manager/cam1/h264/0". Device sources can carry an input number and a
 * profile before the type. Playback and query sources sit under storage-server prefixes with a
 * channel and an id. Every getter reads parts counted from either end of the split path. Paths
 * that are too short give an empty string, 0 or MediaType::composite instead of failing.
 */
#include "halvoran/application/core/QzMediaSourceTarget.h"

#include <algorithm>
#include <cstdlib>

namespace Halvoran::Application::Core {

namespace {

constexpr char const* kDeviceManager = "device-manager";
constexpr char const* kPlayPath = "mediastorageserver/play";
constexpr char const* kQueryPath = "mediastorageserver/query";

int ReadLeadingInt(std::string const& text)
{
    // strtol, unlike std::stoi, never throws: no digits read as 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

QzMediaSourceTarget::QzMediaSourceTarget(std::string const& path) : QzModuleTarget(path) {}

QzMediaSourceTarget::QzMediaSourceTarget(std::string const& module, std::string const& address)
    : QzModuleTarget(module + "/" + address)
{
}

QzMediaSourceTarget::QzMediaSourceTarget(std::string const& module, std::string const& address, MediaType type,
                                         int index)
    : QzMediaSourceTarget(module, address)
{
    OnAddSourceTypeInformation(type, index);
}

QzMediaSourceTarget::QzMediaSourceTarget(std::string const& path, MediaType type, int index)
    : QzModuleTarget(path)
{
    OnAddSourceTypeInformation(type, index);
}

// Each typed constructor ends the path with these two parts, which the getters below find at
// positions n-2 and n-1.
void QzMediaSourceTarget::OnAddSourceTypeInformation(MediaType type, int index)
{
    Append(MediaAttributesHelpers::FromMediaType(type));
    Append(std::to_string(index));
}

MediaType QzMediaSourceTarget::MediaMinorType() const
{
    auto const n = PartCount();
    if (n < 3) {
        return MediaType::composite;
    }
    // Part n-2 is the type name, such as "h264" in "device-manager/cam1/h264/0"; an unknown name
    // gives MediaType::unknown.
    return MediaAttributesHelpers::ToMediaType(m_parts[n - 2]);
}

MediaDescription QzMediaSourceTarget::TypeDescription() const { return MediaDescription(MediaMinorType()); }

int QzMediaSourceTarget::MediaIndex() const
{
    auto const n = PartCount();
    return n < 4 ? 0 : std::stoi(m_parts[n - 1]);
}

std::string QzMediaSourceTarget::GetSourceAddressTarget(bool all) const
{
    auto const n = PartCount();
    if (n < 3) {
        return {};
    }
    // For "device-manager/cam1/h264/0" (n = 4), false gives "cam1" and true gives "cam1/h264/0".
    return all ? GetTarget(1, 0) : GetTarget(1, n - 2);
}

std::string QzMediaSourceTarget::GetInputAddressTarget() const
{
    auto const n = PartCount();
    if (n < 4) {
        return GetSourceAddressTarget(false);
    }
    // Also drops the part before the type: "device-manager/cam1/2/main/h264/0" (n = 6) gives
    // "cam1/2". With exactly four parts the result equals the source address.
    return n == 4 ? GetTarget(1, 2) : GetTarget(1, n - 3);
}

std::string QzMediaSourceTarget::GetModuleAddressTarget(bool all) const
{
    auto const n = PartCount();
    if (n < 2) {
        return {};
    }
    // With two parts, n-2 is 0, which GetTarget reads as "to the end", so both forms return the
    // whole path.
    return all ? GetTarget(0, 0) : GetTarget(0, n - 2);
}

QzMediaSourceDeviceTarget::QzMediaSourceDeviceTarget(std::string const& device)
    : QzMediaSourceTarget(kDeviceManager, device)
{
}

QzMediaSourceDeviceTarget::QzMediaSourceDeviceTarget(std::string const& device, MediaType type, int index)
    : QzMediaSourceTarget(kDeviceManager, device, type, index)
{
}

QzMediaSourceDeviceTarget::QzMediaSourceDeviceTarget(std::string const& device, int input,
                                                     std::string const& profile, MediaType type, int index)
{
    Append(kDeviceManager);
    Append(device);
    Append(std::to_string(input));
    Append(profile);
    OnAddSourceTypeInformation(type, index);
}

int QzMediaSourceDeviceTarget::GetInputID() const { return PartCount() < 3 ? 0 : ReadLeadingInt(m_parts[2]); }

std::string QzMediaSourceDeviceTarget::GetProfileName() const
{
    auto const n = PartCount();
    // Returns part 3 up to the type, so "device-manager/cam1/2/main/h264/0" gives "main".
    return n < 6 ? std::string() : GetTarget(3, n - 2);
}

QzMediaSourcePlaybackTarget::QzMediaSourcePlaybackTarget(std::string const& path) : QzMediaSourceTarget(path) {}

QzMediaSourcePlaybackTarget::QzMediaSourcePlaybackTarget(std::string const& channel, std::string const& playId)
    : QzMediaSourceTarget(kPlayPath)
{
    Append(channel);
    Append(playId);
    // Playback always reports composite index 0, which gives the six parts
    // "mediastorageserver/play/<channel>/<playId>/composite/0".
    OnAddSourceTypeInformation(MediaType::composite, 0);
}

QzMediaSourcePlaybackTarget::QzMediaSourcePlaybackTarget(QzMediaSourceTarget const& source,
                                                         std::string const& playId)
    : QzMediaSourceTarget(kPlayPath)
{
    // The source's address, without its type and index, becomes the channel, and the source's type
    // and index are carried over.
    Append(source.GetSourceAddressTarget(false));
    Append(playId);
    OnAddSourceTypeInformation(source.MediaMinorType(), source.MediaIndex());
}

std::string QzMediaSourcePlaybackTarget::GetChannelID() const
{
    auto const n = PartCount();
    // Returns the parts between the prefix and the play id; in the six-part form that is part 2
    // alone.
    return n < 6 ? std::string() : GetTarget(2, n - 3);
}

std::string QzMediaSourcePlaybackTarget::GetPlayID() const
{
    auto const n = PartCount();
    return n < 6 ? std::string() : m_parts[n - 3];
}

QzMediaSourceQueryTarget::QzMediaSourceQueryTarget(std::string const& path) : QzMediaSourceTarget(path) {}

QzMediaSourceQueryTarget::QzMediaSourceQueryTarget(std::string const& channel, std::string const& queryId)
    : QzMediaSourceTarget(kQueryPath)
{
    Append(channel);
    Append(queryId);
    OnAddSourceTypeInformation(MediaType::timeline_raw, 0);
}

std::string QzMediaSourceQueryTarget::GetChannelID() const
{
    auto const n = PartCount();
    // The end is at least 3, so paths of three to five parts still give part 2. Six parts give the
    // channel between the prefix and the query id.
    return n < 3 ? std::string() : GetTarget(2, std::max(n - 3, 3));
}

std::string QzMediaSourceQueryTarget::GetQueryID() const
{
    auto const n = PartCount();
    return n < 4 ? std::string() : m_parts[n - 3];
}

} // namespace Halvoran::Application::Core
