/*
 * Implements the SDK's recorder handle: Create builds an Impl that owns a Connection, and
 * GetChannels sends one media-channel request over its synchronous client and turns the reply into
 * ChannelInfo objects for channels whose path starts with this SDK's device id. BasaltNVRDevice
 * registers the SDK as a device on the recorder in its constructor and removes it in its
 * destructor. ChannelInfo and ChannelInfoCollection keep their data in a heap record that they own
 * and delete. Public calls report errors as integer codes through Detail::Fail rather than by
 * throwing.
 */
#include <halvoran/sdk/BasaltNVR.h>

#include "BasaltNVRImpl.h"
#include "ErrorMessage.h"

#include <halvoran/application/core/QzMediaSourceTarget.h>
#include <halvoran/application/core/WebSocketClientExceptions.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace Halvoran::SDK {

namespace Api = Halvoran::WebSocketApi;
namespace Core = Halvoran::Application::Core;

namespace Detail {

namespace {

// Command numbers for GetProtobufResponse: create and remove use the Device class, and channel
// listing uses the Media class.
constexpr std::uint16_t kCreateDevice = 5;
constexpr std::uint16_t kRemoveDevice = 6;
constexpr std::uint16_t kGetMediaChannels = 16;
constexpr std::uint32_t kDevicePort = 10000;

} // namespace

BasaltNVRDevice::BasaltNVRDevice(std::shared_ptr<SyncWebSocketClient> client, std::string deviceId,
                                 const std::string& deviceAddress)
    : m_client(std::move(client)), m_deviceId(std::move(deviceId))
{
    Api::CreateDeviceRequest request;
    auto* device = request.mutable_device();
    device->set_id(m_deviceId);
    device->mutable_net_address()->set_ip(deviceAddress);
    device->mutable_net_address()->set_port(kDevicePort);
    device->set_type(Api::DT_SDK);
    auto reply = m_client->GetProtobufResponse<Api::CreateDeviceResponse>(CommandClass::Device, kCreateDevice,
                                                                          request, 5000);
    // A missing reply and a refusal both throw, so the object is never built and its destructor
    // never sends RemoveDevice; the message carries the recorder's text only when a reply arrived.
    if (!reply || !reply->success()) {
        throw std::runtime_error("Failed to create device on NVR: " + (reply ? reply->error_message() : ""));
    }
}

BasaltNVRDevice::~BasaltNVRDevice()
{
    // A destructor must not throw, so any failure to unregister, including an empty reply, is
    // swallowed.
    try {
        Api::RemoveDeviceRequest request;
        request.set_id(m_deviceId);
        m_client->GetProtobufResponse<Api::RemoveDeviceResponse>(CommandClass::Device, kRemoveDevice, request, 5000);
    } catch (...) {
    }
}

} // namespace Detail

// ---- ChannelInfo ----

struct ChannelInfo::Record {
    std::string id;
    MediaType mediaType = Unknown;
    unsigned long long start = 0;
    unsigned long long end = 0;
    bool active = false;
    std::vector<std::string> tracks;
};

// A null id becomes an empty string; the media type starts as Unknown and the track list starts
// empty until AddTrack fills them.
ChannelInfo::ChannelInfo(const char* id, unsigned long long start, unsigned long long end, bool active)
    : m_record(new Record{id != nullptr ? id : "", Unknown, start, end, active, {}})
{
}

// Deep copy: each ChannelInfo owns a separate Record, which its destructor deletes.
ChannelInfo::ChannelInfo(const ChannelInfo& other) : m_record(new Record(*other.m_record)) {}

ChannelInfo& ChannelInfo::operator=(const ChannelInfo& other)
{
    if (this != &other) {
        *m_record = *other.m_record;
    }
    return *this;
}

ChannelInfo::~ChannelInfo() { delete m_record; }

const char* ChannelInfo::GetID() const { return m_record->id.c_str(); }
MediaType ChannelInfo::GetMediaType() const { return m_record->mediaType; }
unsigned long long ChannelInfo::GetRecordingStartTime() const { return m_record->start; }
unsigned long long ChannelInfo::GetRecordingEndTime() const { return m_record->end; }
bool ChannelInfo::IsActive() const { return m_record->active; }
int ChannelInfo::TrackCount() const { return static_cast<int>(m_record->tracks.size()); }

const char* ChannelInfo::GetTrack(int index) const
{
    // An out-of-range index yields an empty string rather than null.
    if (index < 0 || index >= TrackCount()) {
        return "";
    }
    return m_record->tracks[static_cast<std::size_t>(index)].c_str();
}

void ChannelInfo::AddTrack(const char* track)
{
    if (track == nullptr) {
        return;
    }
    m_record->tracks.emplace_back(track);
    // The type is recomputed from the first track on every add, so later tracks never change it;
    // for example, adding an h264 track and then an aac track leaves H264. Metadata maps to
    // Generic, and any other kind maps to Unknown.
    switch (Core::QzMediaSourceTarget(m_record->tracks.front()).MediaMinorType()) {
    case Core::MediaType::h264:
        m_record->mediaType = H264;
        break;
    case Core::MediaType::mjpeg:
        m_record->mediaType = MJPEG;
        break;
    case Core::MediaType::aac:
        m_record->mediaType = AAC;
        break;
    case Core::MediaType::metadata:
        m_record->mediaType = Generic;
        break;
    default:
        m_record->mediaType = Unknown;
        break;
    }
}

// ---- ChannelInfoCollection ----

struct ChannelInfoCollection::Entries {
    std::vector<ChannelInfo> items;
};

ChannelInfoCollection::ChannelInfoCollection() : m_entries(new Entries) {}
ChannelInfoCollection::~ChannelInfoCollection() { delete m_entries; }
int ChannelInfoCollection::Size() const { return static_cast<int>(m_entries->items.size()); }

const ChannelInfo* ChannelInfoCollection::At(int index) const
{
    if (index < 0 || index >= Size()) {
        return nullptr;
    }
    // The pointer goes into the vector, so a later PushBack that reallocates, or Clear,
    // invalidates it.
    return &m_entries->items[static_cast<std::size_t>(index)];
}

void ChannelInfoCollection::Clear() { m_entries->items.clear(); }
void ChannelInfoCollection::PushBack(const ChannelInfo& info) { m_entries->items.push_back(info); }

// ---- BasaltNVR ----

BasaltNVR::Impl::Impl(std::string host, unsigned short port, std::string userName, std::string password,
                      std::string deviceId, std::string deviceAddress)
    : m_host(std::move(host)), m_port(port), m_userName(std::move(userName)), m_password(std::move(password)),
      m_deviceId(std::move(deviceId)), m_deviceAddress(std::move(deviceAddress)),
      m_connection(std::make_unique<Detail::Connection>(m_host, m_port, m_userName, m_password, "BasaltNVR"))
{
}

BasaltNVR::Impl::~Impl()
{
    m_closing = true;
    // The device is dropped before the connection shuts down, so its destructor can still send
    // RemoveDevice over a live client.
    m_device.reset();
    m_connection->Shutdown();
}

void BasaltNVR::Impl::CreateDevice()
{
    // A mutex and a flag rather than std::once_flag: a failed registration
    // must leave the next caller free to try again.
    std::lock_guard lock(m_registrationMutex);
    if (!m_device) {
        auto client = Client();
        // Throwing here leaves m_device empty, so a later call tries the registration again.
        if (!client) {
            throw std::runtime_error("Not connected to BASALT NVR");
        }
        m_device = std::make_unique<Detail::BasaltNVRDevice>(std::move(client), m_deviceId, m_deviceAddress);
    }
}

// m_impl stays null until Create succeeds, and GetChannels returns NoImplementation until then.
BasaltNVR::BasaltNVR() : m_impl(nullptr) { Detail::SetCurrentErrorMessage(""); }

BasaltNVR::~BasaltNVR() { delete m_impl; }

int BasaltNVR::Create(BasaltNVR& nvr, const char* host, unsigned short port, const char* userName,
                      const char* password, const char* deviceId, const char* deviceAddress)
{
    return Detail::CreateCall("Error Initializing BasaltNVR: ",
                      [&] { nvr.Initialise(host, port, userName, password, deviceId, deviceAddress); });
}

void BasaltNVR::Initialise(const char* host, unsigned short port, const char* userName, const char* password,
                           const char* deviceId, const char* deviceAddress)
{
    auto* created = new Impl(Detail::Text(host, "host"), port, Detail::Text(userName, "user name"),
                             Detail::Text(password, "password"), Detail::Text(deviceId, "device id"),
                             Detail::Text(deviceAddress, "device address"));
    // The new Impl is fully built before the swap, so a throw during its construction keeps the
    // old one; the old one is then deleted, which shuts down its connection.
    delete std::exchange(m_impl, created);
}

int BasaltNVR::GetChannels(ChannelInfoCollection& channels) const
{
    constexpr const char* prefix = "Error in BasaltNVR::GetChannels: ";
    if (m_impl == nullptr) {
        return Detail::NoImplementation;
    }
    try {
        // The output is cleared first, so every early failure returns it empty.
        channels.Clear();
        auto client = m_impl->Client();
        if (!client || !client->IsConnected()) {
            return Detail::Fail(Detail::ConnectionFailure, prefix, "Not connected to BASALT NVR");
        }
        auto reply = client->GetProtobufResponse<Api::GetMediaChannelsResponse>(
            Detail::CommandClass::Media, Detail::kGetMediaChannels, Api::GetMediaChannelsRequest(), 30000);
        if (!reply) {
            // An empty answer after the session ended means the connection
            // went; otherwise the recorder did not answer in time.
            if (!client->IsConnected()) {
                return Detail::Fail(Detail::ConnectionFailure, prefix, "Not connected to BASALT NVR");
            }
            return Detail::Fail(Detail::Failure, prefix, "No reply from the recorder");
        }
        if (!reply->success()) {
            return Detail::Fail(Detail::Failure, prefix,
                                ("Request refused by the recorder: " + reply->error_message()).c_str());
        }
        // A successful reply without a channel list means there are no channels, not an error.
        if (!reply->has_channels_list()) {
            return Detail::Success;
        }
        for (const auto& channel : reply->channels_list().channels()) {
            Core::QzMediaSourceTarget target(channel.id());
            auto const& parts = target.PathParts();
            // Only ids whose path has at least three parts and starts with this SDK's device id
            // are reported; others, such as channels of other devices, are skipped.
            if (parts.size() < 3 || parts[0] != m_impl->m_deviceId) {
                continue;
            }
            // Recording times are divided by 1000 with integer division, so 5500 becomes 5.
            ChannelInfo info(target.GetTarget(2, 0).c_str(), channel.recording_start_time() / 1000,
                             channel.recording_end_time() / 1000, channel.is_active());
            for (const auto& track : channel.tracks()) {
                info.AddTrack(track.c_str());
            }
            channels.PushBack(info);
        }
        return Detail::Success;
    } catch (const std::exception& error) {
        return Detail::Fail(Detail::Failure, prefix, error.what());
    }
}

} // namespace Halvoran::SDK
