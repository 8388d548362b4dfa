// A media format together with its codec configuration data and the stream's
// place in a group. Copies share the configuration data buffer.
#pragma once

#include "halvoran/application/core/IByteBuffer.h"
#include "halvoran/application/core/MediaAttributes.h"

#include <memory>
#include <utility>

namespace Halvoran::Application::Core {

// Adds no operator==, so comparing two descriptions uses the base one and ignores configuration
// data, stream number and group ID.
class MediaDescription : public MediaAttributes {
public:
    MediaDescription() = default;
    explicit MediaDescription(MediaType type);
    explicit MediaDescription(MediaAttributes const& attributes);
    explicit MediaDescription(MediaAttributes&& attributes);

    void swap(MediaDescription& other) noexcept;

    // True once any buffer is set, even an empty one; false only for a null pointer.
    bool HasConfigurationData() const { return static_cast<bool>(m_configurationData); }
    std::shared_ptr<IByteBuffer> const& ConfigurationData() const { return m_configurationData; }
    // Returns the pointer itself, so a caller can replace or reset it in place.
    std::shared_ptr<IByteBuffer>& ConfigurationData() { return m_configurationData; }
    void SetConfigurationData(std::shared_ptr<IByteBuffer> data) { m_configurationData = std::move(data); }

    int StreamNumber() const { return m_streamNumber; }
    void SetStreamNumber(int value) { m_streamNumber = value; }
    int GroupID() const { return m_groupId; }
    void SetGroupID(int value) { m_groupId = value; }

private:
    // Null by default; copying a description copies this pointer, not the bytes, so writes through
    // one copy's buffer show in every copy.
    std::shared_ptr<IByteBuffer> m_configurationData;
    int m_streamNumber = 0;
    int m_groupId = 0;
};

inline void swap(MediaDescription& a, MediaDescription& b) noexcept { a.swap(b); }

} // namespace Halvoran::Application::Core
