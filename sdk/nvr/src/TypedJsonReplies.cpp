#include <halvoran/modules/websocketsdk/clienthelpers/TypedJsonReplies.h>

namespace Halvoran::Modules::WebSocketSDK::ClientHelpers {

#define HALVORAN_TYPED_JSON_REPLY(Type)                                                                                 \
    template std::optional<Type> SyncWebSocketClient::GetJsonResponse<Type>(CommandClass, std::uint16_t,               \
                                                                           nlohmann::json const&, int);

HALVORAN_TYPED_JSON_REPLY(Tallow::TallowPtzStatus)
HALVORAN_TYPED_JSON_REPLY(std::vector<Tallow::TallowLiveChannel>)
HALVORAN_TYPED_JSON_REPLY(std::vector<Application::NVR::RestfulNvrSource>)
HALVORAN_TYPED_JSON_REPLY(Tallow::TallowGetPlaybackChannelTimeResponse)
HALVORAN_TYPED_JSON_REPLY(std::vector<Application::NVR::RestfulChannel>)
HALVORAN_TYPED_JSON_REPLY(std::vector<Application::NVR::RestfulNvrTrackInformation>)
HALVORAN_TYPED_JSON_REPLY(Application::NVR::RestfulNvrSourceMediaAttributes)
HALVORAN_TYPED_JSON_REPLY(std::vector<Application::Ptz::PtzPreset>)

#undef HALVORAN_TYPED_JSON_REPLY

} // namespace Halvoran::Modules::WebSocketSDK::ClientHelpers
