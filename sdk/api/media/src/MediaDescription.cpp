/*
 * MediaDescription is MediaAttributes plus configuration data, a stream number and a group id. The
 * constructors set only the attributes, and swap exchanges the base part and then these three
 * fields.
 */
#include "halvoran/application/core/MediaDescription.h"

#include <utility>

namespace Halvoran::Application::Core {

MediaDescription::MediaDescription(MediaType type) : MediaAttributes(type, 0, 0, 0, 0, 0, 0) {}

MediaDescription::MediaDescription(MediaAttributes const& attributes) : MediaAttributes(attributes) {}

MediaDescription::MediaDescription(MediaAttributes&& attributes) : MediaAttributes(std::move(attributes)) {}

void MediaDescription::swap(MediaDescription& other) noexcept
{
    MediaAttributes::swap(other);
    std::swap(m_configurationData, other.m_configurationData);
    std::swap(m_streamNumber, other.m_streamNumber);
    std::swap(m_groupId, other.m_groupId);
}

} // namespace Halvoran::Application::Core
