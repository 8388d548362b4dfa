// The file stream's state and operations; the disk stream's implementation
// derives from it and replaces Length, SetLength and Initialise.
#pragma once

#include "halvoran/application/core/ILog.h"
#include "halvoran/application/core/QzPlatformFileStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformFileStream::Impl {
public:
    Impl(std::string path, IO::CreateMode createMode, IO::AccessMode accessMode);
    virtual ~Impl();
    Impl(Impl const&) = delete;
    Impl& operator=(Impl const&) = delete;

    bool CanRead() const;
    bool CanSeek() const;
    bool CanWrite() const;
    virtual std::int64_t Length() const;
    virtual void SetLength(std::int64_t length);
    std::int64_t Position() const;
    void SetPosition(std::int64_t position);
    int Read(std::uint8_t* buffer, int offset, int count);
    int Write(std::uint8_t const* buffer, int offset, int count);
    std::int64_t Seek(std::int64_t offset, IO::SeekOrigin origin);
    void Flush();
    void Close();
    std::string Name() const;

    // Opens the stream.
    virtual void Initialise();

protected:
    void Record(std::string const& text) const;
    // Logs "<prefix><path> with handle <fd><extra> error <errno text>" and
    // throws "<failure><errno text>".
    [[noreturn]] void Fail(char const* prefix, std::string const& extra, char const* failure) const;
    // A closed stream: logs "QzPlatformFileStream::<operation>: Invalid
    // handle <path>" and throws "File closed".
    void RequireOpen(char const* operation) const;

    std::shared_ptr<ILog> log_;
    std::string path_;
    IO::CreateMode createMode_;
    IO::AccessMode accessMode_;
    int descriptor_ = -1;
};

} // namespace Halvoran::Application::Core
