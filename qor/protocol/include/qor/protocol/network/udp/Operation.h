// Operation: what a receiver's callback asks for after each datagram.
#pragma once

namespace qor::protocol::network::udp {

enum class Operation : int {
    Continue = 0, // wait for the next datagram
    Stop = 1,     // end the receive loop; so does any value other than Continue
};

} // namespace qor::protocol::network::udp
