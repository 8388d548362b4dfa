// QzPlatformFileStream: a storage stream over a file opened with one of the
// six IO::CreateMode dispositions.
//
// Every failure is written to the platform log at QZLS_ERROR and thrown as
// std::runtime_error whose text ends with the system's error text. The
// platform must be initialised before a stream is built (it takes the log).
#pragma once

#include <halvoran/application/core/IStorageStream.h>

#include <memory>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformFileStream : public IStorageStream {
public:
    class Impl;

    // Opens the file; throws "File does not exist", "IO Permission" or
    // "Open failed with <error>".
    QzPlatformFileStream(std::string const& path, IO::CreateMode createMode, IO::AccessMode accessMode);
    ~QzPlatformFileStream() override;

    bool CanRead() const override;
    bool CanSeek() const override;
    bool CanWrite() const override;
    // The file's size; 0 once closed.
    std::int64_t Length() const override;
    // Needs an open stream with write access ("IO Permission" otherwise);
    // extending adds bytes that read as zero; the position stays.
    void SetLength(std::int64_t length) override;
    std::int64_t Position() const override;
    // No clamping: beyond the end is allowed.
    void SetPosition(std::int64_t position) override;
    // Negative offsets or counts throw std::invalid_argument.
    int Read(std::uint8_t* buffer, int offset, int count) override;
    int Write(std::uint8_t const* buffer, int offset, int count) override;
    // Begin clamps to [0, Length()]; Current and End fall back to the start
    // when the target would be negative; a positive End offset counts as 0.
    std::int64_t Seek(std::int64_t offset, IO::SeekOrigin origin) override;
    void Flush() override;
    // Closing twice does nothing; a closed stream is never reopened.
    void Close() override;
    std::string Name() const override;

protected:
    // Takes an implementation and opens it; a failure destroys it.
    explicit QzPlatformFileStream(std::unique_ptr<Impl> implementation);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
