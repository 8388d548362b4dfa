/*
 * Emits an explicit instantiation of SyncWebSocketClient::GetJsonResponse for each type that
 * HALVORAN_TYPED_JSON_REPLIES passes to the local macro, and undefines the macro right afterwards
 * so the name does not reach code that follows.
 */
#include <halvoran/modules/websocketsdk/clienthelpers/TypedJsonReplies.h>

namespace Halvoran::Modules::WebSocketSDK::ClientHelpers {

#define HALVORAN_DEFINE_TYPED_JSON_REPLY(Type)                                                                          \
    template std::optional<Type> SyncWebSocketClient::GetJsonResponse<Type>(CommandClass, std::uint16_t,               \
                                                                           nlohmann::json const&, int);
HALVORAN_TYPED_JSON_REPLIES(HALVORAN_DEFINE_TYPED_JSON_REPLY)
#undef HALVORAN_DEFINE_TYPED_JSON_REPLY

} // namespace Halvoran::Modules::WebSocketSDK::ClientHelpers
