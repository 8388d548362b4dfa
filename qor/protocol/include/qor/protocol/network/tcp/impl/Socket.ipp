// Bodies of Socket<T>; included by Socket.h only.
#pragma once

#include "qor/protocol/network/detail/SteadyDuration.h"
#include "qor/protocol/network/ssl/detail/ClientSetup.h"
#include "qor/protocol/network/tcp/detail/AppendReceived.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace qor::protocol::network::tcp {

template <typename T>
Socket<T>::Socket(boost::asio::io_context& context, std::chrono::seconds timeout, FlagSet flags, ssl::Method method)
    : context_(context)
    , timeout_(timeout)
    , stream_(std::in_place_type<TcpSocket>, context)
    , resolver_(context)
    , timer_(context)
    , flags_(flags)
{
    if (!flags_.Test(ssl::Flags::UseTls))
        return;
    stream_.template emplace<TlsStream>(context_, tls_context_.emplace(ssl::detail::MakeClientContext(method)));
}

template <typename T>
Socket<T>::Socket(TcpSocket socket, boost::asio::io_context& context, std::chrono::seconds timeout)
    : context_(context)
    , timeout_(timeout)
    , stream_(std::in_place_type<TcpSocket>, std::move(socket))
    , resolver_(context)
    , timer_(context)
{
}

template <typename T>
void Socket<T>::OnError(std::string const&)
{
}

template <typename T>
typename Socket<T>::LowestLayer& Socket<T>::Lowest()
{
    return std::visit([](auto& stream) -> LowestLayer& { return stream.lowest_layer(); }, stream_);
}

template <typename T>
void Socket<T>::Start(std::string const& host, unsigned short port)
{
    boost::asio::dispatch(context_, [self = Self(), host, port] { self->Connect(host, port); });
}

template <typename T>
void Socket<T>::Connect(std::string const& host, unsigned short port)
{
    // Completions of the previous attempt still queued must not reach this one.
    ++attempt_;
    closed_ = false;
    error_reported_ = false;
    carry_over_.clear();
    if (tls_context_) {
        // A new handshake needs a fresh TLS session object.
        auto& tls = stream_.template emplace<TlsStream>(context_, *tls_context_);
        if (auto const refused = ssl::detail::PrepareClient(tls, host, flags_)) {
            Report(refused.message());
            return;
        }
    }
    Resolve(host, port);
}

template <typename T>
void Socket<T>::Resolve(std::string const& host, unsigned short port)
{
    StartTimeout();
    port_text_ = std::to_string(port);
    resolver_.async_resolve(host, port_text_,
                            [self = Self(), attempt = attempt_](boost::system::error_code const& error,
                                                                boost::asio::ip::tcp::resolver::results_type results) {
                                if (attempt != self->attempt_)
                                    return;
                                // A look-up already under way when Close ran still succeeds.
                                self->OnResolve(self->closed_ ? boost::asio::error::operation_aborted : error,
                                                std::move(results));
                            });
}

template <typename T>
void Socket<T>::OnResolve(boost::system::error_code const& error,
                          boost::asio::ip::tcp::resolver::results_type results)
{
    CancelTimeout();
    if (error) {
        Report(error.message());
        return;
    }
    StartTimeout();
    boost::asio::async_connect(Lowest(), results,
                               [self = Self(), attempt = attempt_](boost::system::error_code const& failure,
                                                                   auto const&) {
                                   if (attempt == self->attempt_)
                                       self->OnConnected(failure);
                               });
}

template <typename T>
void Socket<T>::OnConnected(boost::system::error_code const& error)
{
    CancelTimeout();
    if (error) {
        Report(error.message());
        return;
    }
    if (!tls_context_) {
        static_cast<T*>(this)->OnConnect();
        return;
    }
    StartTimeout();
    std::get<TlsStream>(stream_).async_handshake(
        boost::asio::ssl::stream_base::client,
        [self = Self(), attempt = attempt_](boost::system::error_code const& failure) {
            if (attempt == self->attempt_)
                self->OnHandshake(failure);
        });
}

template <typename T>
void Socket<T>::OnHandshake(boost::system::error_code const& error)
{
    CancelTimeout();
    if (error) {
        Report(error.message());
        return;
    }
    static_cast<T*>(this)->OnConnect();
}

template <typename T>
void Socket<T>::StartTimeout()
{
    timer_.expires_at(network::detail::DeadlineAfter(timeout_));
    auto const generation = ++timer_generation_;
    timer_.async_wait([self = Self(), generation](boost::system::error_code const& error) {
        if (error || generation != self->timer_generation_)
            return;
        // Closed before the report: a Start from OnError must not be undone.
        self->Close();
        self->Report("A timeout has occurred");
    });
}

template <typename T>
void Socket<T>::CancelTimeout()
{
    ++timer_generation_;
    timer_.cancel();
}

template <typename T>
void Socket<T>::Report(std::string const& error)
{
    if (error_reported_)
        return;
    error_reported_ = true;
    static_cast<T*>(this)->OnError(error);
}

template <typename T>
void Socket<T>::Write(std::shared_ptr<qor::container::Buffer> buffer)
{
    boost::asio::post(context_, [self = Self(), buffer = std::move(buffer)]() mutable {
        bool const idle = self->write_queue_.empty();
        self->write_queue_.push_back(std::move(buffer));
        if (idle)
            self->WriteFront();
    });
}

template <typename T>
void Socket<T>::WriteFront()
{
    StartTimeout();
    auto const& front = write_queue_.front();
    auto const bytes = boost::asio::buffer(front->GetData(), front->GetSize());
    std::visit(
        [&](auto& stream) {
            boost::asio::async_write(stream, bytes,
                                     [self = Self(), attempt = attempt_](boost::system::error_code const& error,
                                                                         std::size_t written) {
                                         if (attempt == self->attempt_)
                                             self->HandleWrite(error, written);
                                         else
                                             self->write_queue_.clear();
                                     });
        },
        stream_);
}

template <typename T>
void Socket<T>::HandleWrite(boost::system::error_code const& error, std::size_t)
{
    CancelTimeout();
    write_queue_.pop_front();
    if (error) {
        // The buffers behind it are never written; a later Start writes anew.
        write_queue_.clear();
        Report(error.message());
        return;
    }
    static_cast<T*>(this)->OnWrite();
    if (!write_queue_.empty())
        WriteFront();
}

template <typename T>
void Socket<T>::Read(std::size_t size)
{
    boost::asio::post(context_, [self = Self(), size] { self->DoRead(size); });
}

template <typename T>
void Socket<T>::DoRead(std::size_t size)
{
    if (reading_)
        throw std::runtime_error("Read queueing is not permitted!");
    if (carry_over_.size() >= size) {
        std::vector<std::uint8_t> rest(carry_over_.begin() + static_cast<std::ptrdiff_t>(size), carry_over_.end());
        carry_over_.resize(size);
        auto delivered = std::move(carry_over_);
        carry_over_ = std::move(rest);
        Deliver(std::move(delivered));
        return;
    }
    reading_ = true;
    // The carried-over bytes begin what is delivered; the rest is appended
    // behind them, so nothing is joined afterwards.
    read_buffer_ = std::move(carry_over_);
    carry_over_.clear();
    StartTimeout();
    ReadSome(size);
}

template <typename T>
void Socket<T>::ReadSome(std::size_t size)
{
    // A reused buffer takes each read; what arrived is appended, so memory
    // grows with the bytes that came, never with `size`. It grows only to
    // what the read can still bring, so a small body costs a small buffer.
    auto const wanted = std::min(ReadStep, size - read_buffer_.size());
    if (scratch_size_ < wanted) {
        scratch_ = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
        scratch_size_ = wanted;
    }
    std::visit(
        [&](auto& stream) {
            stream.async_read_some(boost::asio::buffer(scratch_.get(), wanted),
                                   [self = Self(), attempt = attempt_, size](boost::system::error_code const& error,
                                                                             std::size_t length) {
                                       if (self->DropStaleRead(attempt))
                                           return;
                                       detail::AppendReceived(self->read_buffer_, self->scratch_.get(), length,
                                                              size);
                                       if (!error && self->read_buffer_.size() < size)
                                           self->ReadSome(size);
                                       else
                                           self->HandleRead(error, self->read_buffer_.size());
                                   });
        },
        stream_);
}

template <typename T>
void Socket<T>::ReadUntil(std::string const& delimiter, std::size_t limit)
{
    boost::asio::post(context_, [self = Self(), delimiter, limit] { self->DoReadUntil(delimiter, limit); });
}

template <typename T>
void Socket<T>::DoReadUntil(std::string const& delimiter, std::size_t limit)
{
    if (reading_)
        throw std::runtime_error("Read queueing is not permitted!");
    reading_ = true;
    read_buffer_.clear();
    StartTimeout();
    std::visit(
        [&](auto& stream) {
            boost::asio::async_read_until(
                stream, boost::asio::dynamic_buffer(read_buffer_, limit), delimiter,
                [self = Self(), attempt = attempt_, limit](boost::system::error_code const& error, std::size_t length) {
                    if (self->DropStaleRead(attempt))
                        return;
                    if (error == boost::asio::error::not_found) {
                        self->CancelTimeout();
                        self->reading_ = false;
                        self->Report("No delimiter within " + std::to_string(limit) + " bytes");
                        return;
                    }
                    self->HandleRead(error, length);
                });
        },
        stream_);
}

template <typename T>
void Socket<T>::HandleRead(boost::system::error_code const& error, std::size_t length)
{
    CancelTimeout();
    reading_ = false;
    // An exact read that ends early still delivers what arrived, the
    // carried-over bytes included.
    if (error && length == 0) {
        Report(error.message());
        return;
    }
    std::vector<std::uint8_t> rest(read_buffer_.begin() + static_cast<std::ptrdiff_t>(length), read_buffer_.end());
    read_buffer_.resize(length);
    std::vector<std::uint8_t> delivered;
    if (carry_over_.empty()) {
        delivered = std::move(read_buffer_);
    } else {
        delivered = std::move(carry_over_);
        delivered.insert(delivered.end(), read_buffer_.begin(), read_buffer_.end());
    }
    read_buffer_.clear();
    carry_over_ = std::move(rest);
    try {
        Deliver(std::move(delivered));
    } catch (std::exception const& e) {
        Report(e.what());
        return;
    }
    if (error)
        Report(error.message());
}

template <typename T>
bool Socket<T>::DropStaleRead(std::uint64_t attempt)
{
    if (attempt == attempt_)
        return false;
    reading_ = false;
    read_buffer_.clear();
    return true;
}

template <typename T>
void Socket<T>::Deliver(std::vector<std::uint8_t>&& bytes)
{
    static_cast<T*>(this)->OnRead(std::make_shared<qor::container::Buffer>(std::move(bytes)));
}

template <typename T>
void Socket<T>::Close()
{
    boost::asio::dispatch(context_, [self = Self()] {
        // A look-up still running would otherwise go on to connect.
        self->closed_ = true;
        self->resolver_.cancel();
        self->Lowest().close();
    });
}

} // namespace qor::protocol::network::tcp
