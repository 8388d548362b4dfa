// What the plain WebSocket stream's socket buffer finds in the bytes a
// server sent: the message scan must agree with itself on every prefix (so
// "Partial" always means that more bytes can still decide), and the upgrade
// response's header must end at the same byte fed whole or in two pieces.
#include "WebSocketFrameScan.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace Halvoran::Application::Core::FrameScan;

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::size_t const split = data[0];
    std::span<unsigned char const> const bytes(data + 1, size - 1);
    constexpr std::size_t maxPayload = 2000;
    constexpr std::size_t maxBytes = 3000;

    auto const whole = ScanMessage(bytes, maxPayload, maxBytes);
    if (whole.front == Front::Message) {
        Check(whole.bytes <= bytes.size() && whole.payload <= maxPayload && whole.payload < whole.bytes + 1);
        std::vector<unsigned char> payload(whole.payload);
        CopyPayload(bytes, whole, payload.data());
    }
    // Every prefix: short of the message's end, still open; past it, the same.
    for (std::size_t end = 0; end < bytes.size(); ++end) {
        auto const prefix = ScanMessage(bytes.first(end), maxPayload, maxBytes);
        if (whole.front == Front::Message) {
            Check(end < whole.bytes ? prefix.front == Front::Partial
                                    : prefix.front == Front::Message && prefix.bytes == whole.bytes &&
                                          prefix.payload == whole.payload);
        } else if (whole.front == Front::Partial) {
            Check(prefix.front == Front::Partial);
        } else {
            Check(prefix.front != Front::Message);
        }
        if (prefix.front == Front::Partial && prefix.frameRest > 0) {
            Check(end + prefix.frameRest <= maxBytes);
        }
    }

    ResponseHeader one;
    auto const taken = one.Feed(bytes);
    ResponseHeader two;
    auto const first = two.Feed(bytes.first(std::min(split, bytes.size())));
    auto const second = two.Complete() ? 0 : two.Feed(bytes.subspan(first));
    Check(taken == first + second && one.Complete() == two.Complete() &&
          one.SwitchesProtocols() == two.SwitchesProtocols());
    Check(!one.Complete() || (taken >= 4 && bytes[taken - 1] == '\n' && bytes[taken - 2] == '\r'));
    return 0;
}
