// Bodies of Websocket<T>; included by Websocket.h only.
#pragma once

#include "qor/protocol/network/ssl/detail/ClientSetup.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace qor::protocol::network::http {

template <typename T>
Websocket<T>::Websocket(boost::asio::io_context& context, FlagSet flags, ssl::Method method,
                        std::chrono::milliseconds closeTimeout)
    : strand_(boost::asio::make_strand(context))
    , flags_(flags)
    , stream_(std::in_place_type<PlainStream>, strand_)
    , timer_(strand_)
    , resolver_(strand_)
{
    if (flags_.Test(ssl::Flags::UseTls))
        stream_.template emplace<TlsStream>(strand_, tls_context_.emplace(ssl::detail::MakeClientContext(method)));
    std::visit([&](auto& stream) {
        boost::beast::get_lowest_layer(stream).rate_policy().limit = network::detail::ToSteady(closeTimeout);
    }, stream_);
}

template <typename T>
void Websocket<T>::OnError(std::string const&)
{
}

template <typename T>
void Websocket<T>::Connect(std::string host, unsigned short port, std::string target, Headers headers)
{
    boost::asio::dispatch(strand_, [self = Self(), host = std::move(host), port, target = std::move(target),
                                    headers = std::move(headers)] { self->ConnectStep(host, port, target, headers); });
}

template <typename T>
void Websocket<T>::ConnectStep(std::string const& host, unsigned short port, std::string const& target,
                               Headers const& headers)
{
    if (auto* tls = std::get_if<TlsStream>(&stream_)) {
        if (auto const refused = ssl::detail::PrepareClient(tls->next_layer(), host, flags_)) {
            static_cast<T*>(this)->OnError(refused.message());
            return;
        }
    }
    Resolve(host, port, target, headers);
}

template <typename T>
void Websocket<T>::Resolve(std::string const& host, unsigned short port, std::string const& target,
                           Headers const& headers)
{
    StartTimeout();
    resolver_.async_resolve(host, std::to_string(port),
                            [self = Self(), host, port, target, headers](
                                boost::system::error_code const& error,
                                boost::asio::ip::tcp::resolver::results_type results) {
                                self->OnResolve(error, std::move(results), host, port, target, headers);
                            });
}

template <typename T>
void Websocket<T>::OnResolve(boost::system::error_code const& error,
                             boost::asio::ip::tcp::resolver::results_type results, std::string const& host,
                             unsigned short port, std::string const& target, Headers const& headers)
{
    CancelTimeout();
    if (error) {
        ReportOnce(error.message());
        return;
    }
    if (!active_)
        return;
    StartTimeout();
    std::visit(
        [&](auto& stream) {
            boost::beast::get_lowest_layer(stream).async_connect(
                results, [self = Self(), host, port, target, headers](boost::system::error_code const& failure,
                                                                      auto const&) {
                    self->OnTcpConnect(failure, host, port, target, headers);
                });
        },
        stream_);
}

template <typename T>
void Websocket<T>::OnTcpConnect(boost::system::error_code const& error, std::string const& host, unsigned short port,
                                std::string const& target, Headers const& headers)
{
    CancelTimeout();
    // A connect that Close or the time-out aborted stays quiet.
    if (!active_)
        return;
    if (error) {
        static_cast<T*>(this)->OnError(error.message());
        return;
    }
    auto* tls = std::get_if<TlsStream>(&stream_);
    if (!tls) {
        Handshake(host, port, target, headers);
        return;
    }
    // The TLS handshake has the same limit as the other steps.
    StartTimeout();
    tls->next_layer().async_handshake(
        boost::asio::ssl::stream_base::client,
        [self = Self(), host, port, target, headers](boost::system::error_code const& failure) {
            self->OnSslHandshake(failure, host, port, target, headers);
        });
}

template <typename T>
void Websocket<T>::OnSslHandshake(boost::system::error_code const& error, std::string const& host,
                                  unsigned short port, std::string const& target, Headers const& headers)
{
    CancelTimeout();
    if (error) {
        ReportOnce(error.message());
        return;
    }
    if (active_)
        Handshake(host, port, target, headers);
}

template <typename T>
void Websocket<T>::Handshake(std::string const& host, unsigned short port, std::string const& target,
                             Headers const& headers)
{
    namespace websocket = boost::beast::websocket;
    std::visit(
        [&](auto& stream) {
            boost::beast::get_lowest_layer(stream).expires_never();
            websocket::stream_base::timeout option{};
            option.handshake_timeout = HandshakeTimeout;
            option.idle_timeout = websocket::stream_base::none();
            option.keep_alive_pings = false;
            stream.set_option(option);
            stream.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
                for (auto const& [name, value] : headers) {
                    // One Host and one User-Agent: the caller's replace the library's.
                    if (boost::algorithm::iequals(name, "Host") || boost::algorithm::iequals(name, "User-Agent"))
                        request.set(name, value);
                    else
                        request.insert(name, value);
                }
            }));
            stream.async_handshake(host + ":" + std::to_string(port), target,
                                   [self = Self()](boost::system::error_code const& error) {
                                       self->OnHandshake(error);
                                   });
        },
        stream_);
}

template <typename T>
void Websocket<T>::OnHandshake(boost::system::error_code const& error)
{
    if (error) {
        ReportOnce(error.message());
        return;
    }
    if (active_)
        static_cast<T*>(this)->OnConnect();
}

template <typename T>
void Websocket<T>::Read()
{
    boost::asio::post(strand_, [self = Self()]() mutable {
        auto& object = *self;
        object.StartRead(std::move(self));
    });
}

template <typename T>
void Websocket<T>::StartRead(std::shared_ptr<T> self)
{
    if (!active_)
        return;
    std::visit(
        [&](auto& stream) {
            stream.async_read(read_buffer_, [self = std::move(self)](boost::system::error_code const& error,
                                                                     std::size_t bytes) mutable {
                auto& object = *self;
                if (object.HandleRead(error, bytes))
                    object.StartRead(std::move(self));
            });
        },
        stream_);
}

template <typename T>
bool Websocket<T>::HandleRead(boost::system::error_code const& error, std::size_t)
{
    if (!active_)
        return false;
    if (error == boost::beast::websocket::error::closed)
        return false;
    if (error) {
        ReportOnce(error.message());
        return false;
    }
    // An empty message is a message: it is delivered and reading goes on.
    try {
        auto const bytes = read_buffer_.cdata();
        auto message = std::make_shared<qor::container::Buffer>(
            std::string(static_cast<char const*>(bytes.data()), bytes.size()));
        read_buffer_.clear();
        if (read_buffer_.capacity() > RetainedReadCapacity)
            read_buffer_.shrink_to_fit();
        static_cast<T*>(this)->OnRead(std::move(message));
    } catch (std::exception const& e) {
        ReportOnce(e.what());
        return false;
    }
    return true;
}

template <typename T>
void Websocket<T>::Write(std::shared_ptr<qor::container::Buffer> buffer)
{
    boost::asio::post(strand_, [self = Self(), buffer = std::move(buffer)]() mutable {
        if (!self->active_)
            return;
        bool const idle = self->write_queue_.empty();
        self->write_queue_.push_back(std::move(buffer));
        if (idle) {
            self->StartTimeout();
            self->WriteFront();
        }
    });
}

template <typename T>
void Websocket<T>::WriteFront()
{
    auto const& front = write_queue_.front();
    auto const bytes = boost::asio::buffer(front->GetData(), front->GetSize());
    std::visit(
        [&](auto& stream) {
            stream.binary(binary_);
            stream.async_write(bytes, [self = Self()](boost::system::error_code const& error, std::size_t written) {
                self->HandleWrite(error, written);
            });
        },
        stream_);
}

template <typename T>
void Websocket<T>::HandleWrite(boost::system::error_code const& error, std::size_t)
{
    CancelTimeout();
    write_queue_.pop_front();
    if (error) {
        ReportOnce(error.message());
        return;
    }
    static_cast<T*>(this)->OnWrite();
    if (!write_queue_.empty() && active_) {
        StartTimeout();
        WriteFront();
    }
}

template <typename T>
void Websocket<T>::Close()
{
    boost::asio::dispatch(strand_, [self = Self()] {
        if (!self->active_)
            return;
        self->active_ = false;
        self->Shutdown(false);
    });
}

template <typename T>
void Websocket<T>::Shutdown(bool drop)
{
    resolver_.cancel();
    std::visit(
        [&](auto& stream) {
            if (drop || !stream.is_open()) {
                // Nothing to close gracefully, or no time left: what is pending
                // (a connect, a handshake, a stalled write) ends now, quietly.
                boost::system::error_code ignored;
                boost::beast::get_lowest_layer(stream).socket().close(ignored);
                return;
            }
            // Beast waits for the peer's answer to a close frame as long as
            // for a handshake. A pending read receives that answer.
            boost::beast::websocket::stream_base::timeout option{};
            stream.get_option(option);
            option.handshake_timeout =
                std::min(option.handshake_timeout, boost::beast::get_lowest_layer(stream).rate_policy().limit);
            stream.set_option(option);
            stream.async_close(boost::beast::websocket::close_code::normal,
                               [self = Self()](boost::system::error_code const& error) { self->HandleClose(error); });
        },
        stream_);
}

template <typename T>
void Websocket<T>::HandleClose(boost::system::error_code const& error)
{
    if (error && active_)
        static_cast<T*>(this)->OnError(error.message());
}

template <typename T>
template <typename Duration>
void Websocket<T>::SetTimeout(Duration const& timeout)
{
    boost::beast::websocket::stream_base::timeout option{};
    // The largest limits mean none (Beast's none() is the clock's longest duration).
    option.handshake_timeout = network::detail::ToSteady(timeout);
    option.idle_timeout = option.handshake_timeout;
    option.keep_alive_pings = true;
    boost::asio::dispatch(strand_, [self = Self(), option] {
        std::visit([&](auto& stream) { stream.set_option(option); }, self->stream_);
    });
}

template <typename T>
void Websocket<T>::SetBinary(bool binary)
{
    boost::asio::dispatch(strand_, [self = Self(), binary] { self->binary_ = binary; });
}

template <typename T>
void Websocket<T>::StartTimeout()
{
    timer_.expires_after(OperationTimeout);
    auto const generation = ++timer_generation_;
    timer_.async_wait([self = Self(), generation](boost::system::error_code const& error) {
        if (error || generation != self->timer_generation_)
            return;
        static_cast<T*>(self.get())->OnError("A timeout has occurred");
        self->active_ = false;
        self->Shutdown(true);
    });
}

template <typename T>
void Websocket<T>::CancelTimeout()
{
    ++timer_generation_;
    timer_.cancel();
}

template <typename T>
void Websocket<T>::ReportOnce(std::string const& error)
{
    if (!active_)
        return;
    active_ = false;
    static_cast<T*>(this)->OnError(error);
}

} // namespace qor::protocol::network::http
