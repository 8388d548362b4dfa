// The typed JSON replies a client reads back from the recorder: PTZ status
// and presets, live channels, NVR sources, channels, tracks, a source's
// media attributes and a playback channel's time. Each is an instance of
// SyncWebSocketClient::GetJsonResponse<T>, compiled once here: an empty
// result on every failure, each failure logged. A model must come as a JSON
// object, a list as an array of objects.
#pragma once

#include <halvoran/application/nvr/RestfulChannel.h>
#include <halvoran/application/nvr/RestfulNvrSource.h>
#include <halvoran/application/ptz/PtzPreset.h>
#include <halvoran/modules/tallow/TallowMediaRecords.h>
#include <halvoran/modules/tallow/TallowPtzRecords.h>
#include <halvoran/modules/websocketsdk/clienthelpers/SyncWebSocketClient.h>

#include <vector>

namespace Halvoran::Modules::WebSocketSDK::ClientHelpers {

// The eight model types, for declaring and defining their instances alike.
#define HALVORAN_TYPED_JSON_REPLIES(REPLY)                                                                              \
    REPLY(Tallow::TallowPtzStatus)                                                                                      \
    REPLY(std::vector<Tallow::TallowLiveChannel>)                                                                       \
    REPLY(std::vector<Application::NVR::RestfulNvrSource>)                                                              \
    REPLY(Tallow::TallowGetPlaybackChannelTimeResponse)                                                                 \
    REPLY(std::vector<Application::NVR::RestfulChannel>)                                                                \
    REPLY(std::vector<Application::NVR::RestfulNvrTrackInformation>)                                                    \
    REPLY(Application::NVR::RestfulNvrSourceMediaAttributes)                                                            \
    REPLY(std::vector<Application::Ptz::PtzPreset>)

#define HALVORAN_DECLARE_TYPED_JSON_REPLY(Type)                                                                         \
    extern template std::optional<Type> SyncWebSocketClient::GetJsonResponse<Type>(                                    \
        CommandClass, std::uint16_t, nlohmann::json const&, int);
HALVORAN_TYPED_JSON_REPLIES(HALVORAN_DECLARE_TYPED_JSON_REPLY)
#undef HALVORAN_DECLARE_TYPED_JSON_REPLY

} // namespace Halvoran::Modules::WebSocketSDK::ClientHelpers
