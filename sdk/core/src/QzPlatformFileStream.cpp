/*
 * Wraps a POSIX file descriptor as a seekable byte stream, with the public class forwarding each
 * call to Impl. Impl's constructor only stores the path and modes; Initialise, called from the
 * stream's constructor, turns the create and access modes into open flags and opens the file. The
 * position, read, write and seek calls need an open descriptor, and system-call failures are
 * logged with the errno text and thrown through Fail. Close marks the descriptor -1, so repeated
 * closes do nothing. Length, SetLength and Initialise are virtual so that a derived Impl can
 * replace them.
 */
#include "halvoran/application/core/QzPlatformFileStream.h"

#include "QzPlatformFileStreamImpl.h"

#include "halvoran/application/core/QzPlatform.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvoran::Application::Core {

namespace {

std::string ErrorText(int error)
{
    return std::system_category().message(error);
}

// Anything at the path, following links; a directory counts.
bool Exists(std::string const& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

char const* ModeName(IO::CreateMode mode)
{
    switch (mode) {
    case IO::CreateMode::Append: return "Append";
    case IO::CreateMode::CreateNew: return "CreateNew";
    case IO::CreateMode::CreateAlways: return "CreateAlways";
    case IO::CreateMode::OpenExisting: return "OpenExisting";
    case IO::CreateMode::OpenOrCreate: return "OpenOrCreate";
    case IO::CreateMode::TruncateExisting: return "TruncateExisting";
    }
    return "";
}

// Only the signs are checked, because the buffer's length is unknown here; the caller must keep
// offset plus count within the buffer.
void CheckRange(int offset, int count)
{
    if (offset < 0 || count < 0)
        throw std::invalid_argument("Negative buffer offset or count");
}

} // namespace

IStorageStream::~IStorageStream()
{
    // Subscribers hear of the destruction first, and disconnecting afterwards leaves no slot that
    // could be called again.
    try {
        Destroyed();
    } catch (...) {
        // A subscriber's failure must not stop the destruction.
    }
    Destroyed.disconnect_all_slots();
}

QzPlatformFileStream::Impl::Impl(std::string path, IO::CreateMode createMode, IO::AccessMode accessMode)
    : log_(QzPlatform::Instance().Log()), path_(std::move(path)), createMode_(createMode), accessMode_(accessMode)
{
}

// A derived Impl's destructor runs first, and then this closes any descriptor that is still open.
QzPlatformFileStream::Impl::~Impl() { Close(); }

void QzPlatformFileStream::Impl::Record(std::string const& text) const
{
    if (log_->GetMaxSeverity() <= QZLS_ERROR)
        log_->Write(text, QZLS_ERROR);
}

// errno is read before the message is built, because the string and logging work could change it.
void QzPlatformFileStream::Impl::Fail(char const* prefix, std::string const& extra, char const* failure) const
{
    std::string const error = ErrorText(errno);
    Record(prefix + path_ + " with handle " + std::to_string(descriptor_) + extra + " error " + error);
    throw std::runtime_error(failure + error);
}

void QzPlatformFileStream::Impl::RequireOpen(char const* operation) const
{
    if (descriptor_ >= 0)
        return;
    Record(std::string("QzPlatformFileStream::") + operation + ": Invalid handle " + path_);
    throw std::runtime_error("File closed");
}

// Write access maps each create mode to O_APPEND, O_CREAT, O_EXCL or O_TRUNC, while read-only
// access refuses the modes that would create or change a file. For example, read and write access
// with CreateNew gives O_CLOEXEC|O_RDWR|O_CREAT|O_EXCL, so open fails if the path already exists.
void QzPlatformFileStream::Impl::Initialise()
{
    int flags = O_CLOEXEC;
    // Both helpers log and then throw, so control never continues past a failed check.
    auto const missing = [this](char const* mode) {
        Record(std::string("QzPlatformFileStream::Initialise: File does not exist for ") + mode + " " + path_);
        throw std::runtime_error("File does not exist");
    };
    auto const refused = [this](char const* mode) {
        Record(std::string("QzPlatformFileStream::Initialise: Invalid permissions for ") + mode + " " + path_);
        throw std::runtime_error("IO Permission");
    };

    if (IO::HasWrite(accessMode_)) {
        flags |= IO::HasRead(accessMode_) ? O_RDWR : O_WRONLY;
        switch (createMode_) {
        case IO::CreateMode::Append:
            // Without O_CREAT, open would fail on a missing file; the check turns that case into
            // the "File does not exist" error.
            if (!Exists(path_))
                missing("Append");
            flags |= O_APPEND;
            break;
        case IO::CreateMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
        case IO::CreateMode::CreateAlways: flags |= O_CREAT; break;
        case IO::CreateMode::OpenExisting:
            if (!Exists(path_))
                missing("OpenExisting");
            break;
        case IO::CreateMode::OpenOrCreate:
            // A directory counts as existing here, so no O_CREAT is added and open then reports
            // the failure.
            if (!Exists(path_))
                flags |= O_CREAT;
            break;
        // No O_CREAT is added, so a missing file fails in open rather than in a check.
        case IO::CreateMode::TruncateExisting: flags |= O_TRUNC; break;
        }
    } else {
        flags |= O_RDONLY;
        switch (createMode_) {
        case IO::CreateMode::Append:
        case IO::CreateMode::CreateNew:
        case IO::CreateMode::CreateAlways:
        case IO::CreateMode::TruncateExisting: refused(ModeName(createMode_)); break;
        case IO::CreateMode::OpenExisting:
            if (!Exists(path_))
                missing("OpenExisting");
            break;
        case IO::CreateMode::OpenOrCreate:
            // Read-only access cannot create a file, so a missing file under OpenOrCreate is
            // refused as a permission error.
            if (!Exists(path_))
                refused("OpenOrCreate");
            break;
        }
    }

    // 0666 applies only when O_CREAT makes a new file, and the process umask narrows it.
    int const fd = ::open(path_.c_str(), flags, 0666);
    if (fd < 0) {
        std::string const error = ErrorText(errno);
        Record("QzPlatformFileStream::Initialise: Failed to open file " + path_ + " error " + error);
        throw std::runtime_error("Open failed with " + error);
    }
    descriptor_ = fd;
}

bool QzPlatformFileStream::Impl::CanRead() const { return descriptor_ >= 0 && IO::HasRead(accessMode_); }

bool QzPlatformFileStream::Impl::CanSeek() const { return descriptor_ >= 0; }

bool QzPlatformFileStream::Impl::CanWrite() const { return descriptor_ >= 0 && IO::HasWrite(accessMode_); }

// A closed stream reports a length of 0 instead of throwing.
std::int64_t QzPlatformFileStream::Impl::Length() const
{
    if (descriptor_ < 0)
        return 0;
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        Fail("QzPlatformFileStream::Length: Failed ", {}, "Length failed with ");
    return status.st_size;
}

void QzPlatformFileStream::Impl::SetLength(std::int64_t length)
{
    // CanWrite already needs an open descriptor, so a closed stream also gets "IO Permission"
    // here.
    if (!CanWrite() || !CanSeek())
        throw std::runtime_error("IO Permission");
    if (::ftruncate(descriptor_, length) != 0)
        Fail("QzPlatformFileStream::SetLength: Failed ", {}, "SetLength failed with ");
}

std::int64_t QzPlatformFileStream::Impl::Position() const
{
    RequireOpen("Position");
    off_t const position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0)
        Fail("QzPlatformFileStream::Position: Failed ", {}, "Position failed with ");
    return position;
}

void QzPlatformFileStream::Impl::SetPosition(std::int64_t position)
{
    RequireOpen("SetPosition");
    if (::lseek(descriptor_, position, SEEK_SET) < 0)
        Fail("QzPlatformFileStream::SetPosition: Failed ", " position " + std::to_string(position),
             "SetPosition failed with ");
}

int QzPlatformFileStream::Impl::Read(std::uint8_t* buffer, int offset, int count)
{
    RequireOpen("Read");
    CheckRange(offset, count);
    ssize_t done;
    // Interrupted calls are retried, a short count is returned as it is, and 0 means end of file.
    do
        done = ::read(descriptor_, buffer + offset, static_cast<std::size_t>(count));
    while (done < 0 && errno == EINTR);
    if (done < 0)
        Fail("QzPlatformFileStream::Read: Failed ", {}, "Read failed with ");
    return static_cast<int>(done);
}

int QzPlatformFileStream::Impl::Write(std::uint8_t const* buffer, int offset, int count)
{
    RequireOpen("Write");
    CheckRange(offset, count);
    ssize_t done;
    do
        done = ::write(descriptor_, buffer + offset, static_cast<std::size_t>(count));
    while (done < 0 && errno == EINTR);
    if (done < 0)
        Fail("QzPlatformFileStream::Write: Failed ", {}, "Write failed with ");
    return static_cast<int>(done);
}

// The target is clamped into the file: Begin offsets are held within 0 to Length, and Current or
// End targets before the start go to offset 0. With a Length of 100, Seek(150, Begin) gives 100,
// Seek(-150, End) gives 0, and Seek(-30, Current) at position 10 gives 0. Length is virtual, so a
// disk stream clamps against the device size.
std::int64_t QzPlatformFileStream::Impl::Seek(std::int64_t offset, IO::SeekOrigin origin)
{
    RequireOpen("Seek");
    int move = SEEK_SET;
    switch (origin) {
    case IO::SeekOrigin::Begin: {
        std::int64_t const length = Length();
        if (offset < 0)
            offset = 0;
        else if (offset > length)
            offset = length;
        break;
    }
    case IO::SeekOrigin::Current:
        // Forward moves are not clamped, so a Current seek can go past the end.
        if (Position() + offset >= 0)
            move = SEEK_CUR;
        else
            offset = 0;
        break;
    case IO::SeekOrigin::End:
        if (-offset <= Length()) {
            // A positive End offset is cut to 0, so the seek lands exactly at the end.
            if (offset > 0)
                offset = 0;
            move = SEEK_END;
        } else {
            offset = 0;
        }
        break;
    }
    off_t const position = ::lseek(descriptor_, offset, move);
    if (position < 0)
        Fail("QzPlatformFileStream::Seek: Failed ",
             " offset " + std::to_string(offset) + " move " + std::to_string(move), "Seek failed with ");
    return position;
}

void QzPlatformFileStream::Impl::Flush()
{
    // On a closed stream this does nothing; otherwise fsync pushes written data to the device.
    if (descriptor_ >= 0)
        ::fsync(descriptor_);
}

void QzPlatformFileStream::Impl::Close()
{
    if (descriptor_ < 0)
        return;
    // Not retried on EINTR: Linux releases the descriptor whatever close reports.
    ::close(descriptor_);
    // After this, later Close calls do nothing and other operations fail in RequireOpen.
    descriptor_ = -1;
}

std::string QzPlatformFileStream::Impl::Name() const { return path_; }

QzPlatformFileStream::QzPlatformFileStream(std::string const& path, IO::CreateMode createMode,
                                           IO::AccessMode accessMode)
    : QzPlatformFileStream(std::make_unique<Impl>(path, createMode, accessMode))
{
}

QzPlatformFileStream::QzPlatformFileStream(std::unique_ptr<Impl> implementation) : impl_(std::move(implementation))
{
    // This runs once the Impl is fully built, so a derived override is used. Initialise stores the
    // descriptor only as its last step, so if it throws, impl_ is destroyed with no descriptor
    // open.
    impl_->Initialise();
}

QzPlatformFileStream::~QzPlatformFileStream()
{
    impl_->Close();
}

bool QzPlatformFileStream::CanRead() const { return impl_->CanRead(); }
bool QzPlatformFileStream::CanSeek() const { return impl_->CanSeek(); }
bool QzPlatformFileStream::CanWrite() const { return impl_->CanWrite(); }
std::int64_t QzPlatformFileStream::Length() const { return impl_->Length(); }
void QzPlatformFileStream::SetLength(std::int64_t length) { impl_->SetLength(length); }
std::int64_t QzPlatformFileStream::Position() const { return impl_->Position(); }
void QzPlatformFileStream::SetPosition(std::int64_t position) { impl_->SetPosition(position); }
int QzPlatformFileStream::Read(std::uint8_t* buffer, int offset, int count) { return impl_->Read(buffer, offset, count); }
int QzPlatformFileStream::Write(std::uint8_t const* buffer, int offset, int count)
{
    return impl_->Write(buffer, offset, count);
}
std::int64_t QzPlatformFileStream::Seek(std::int64_t offset, IO::SeekOrigin origin) { return impl_->Seek(offset, origin); }
void QzPlatformFileStream::Flush() { impl_->Flush(); }
void QzPlatformFileStream::Close() { impl_->Close(); }
std::string QzPlatformFileStream::Name() const { return impl_->Name(); }

} // namespace Halvoran::Application::Core
