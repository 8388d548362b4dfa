// Small helpers shared by the UDP tests: a plain socket on loopback that the
// test drives itself, and a bounded run of the context.
#pragma once

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace qor::protocol::testing {

inline std::shared_ptr<qor::container::Buffer> MakeBuffer(std::string text)
{
    return std::make_shared<qor::container::Buffer>(std::move(text));
}

inline std::string Text(qor::container::Buffer const& buffer)
{
    return std::string(buffer.ToStringView());
}

// Runs the context until it has no work left, or at most `limit`.
inline void RunFor(boost::asio::io_context& context, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    context.restart();
    context.run_for(limit);
}

} // namespace qor::protocol::testing
