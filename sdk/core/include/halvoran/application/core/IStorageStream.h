// IStorageStream: a random-access byte stream over one open file descriptor.
//
// Streams do no buffering: every read, write and seek is one system call.
// A stream is used by one thread at a time; only Destroyed may be connected
// from other threads. Destroyed is raised once by the destructor, after the
// descriptor has been closed; an exception from a subscriber ends the
// notification and is swallowed.
#pragma once

#include <halvoran/application/core/io/StorageModes.h>

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core {

class IStorageStream {
public:
    IStorageStream() = default;
    IStorageStream(IStorageStream const&) = delete;
    IStorageStream& operator=(IStorageStream const&) = delete;
    virtual ~IStorageStream();

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual void SetLength(std::int64_t length) = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    // At most `count` bytes into buffer + offset; 0 at the end.
    virtual int Read(std::uint8_t* buffer, int offset, int count) = 0;
    // `count` bytes from buffer + offset; a short write is not retried.
    virtual int Write(std::uint8_t const* buffer, int offset, int count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, IO::SeekOrigin origin) = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual std::string Name() const = 0;

    boost::signals2::signal<void()> Destroyed;
};

} // namespace Halvoran::Application::Core
