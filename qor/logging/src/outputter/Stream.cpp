/*
 * Writes each line plus a line feed to a caller-supplied stream and flushes after every line;
 * copies share one Impl and its mutex.
 */
#include "qor/logging/outputter/Stream.h"

#include <mutex>
#include <ostream>

namespace qor::logging::outputter {

class Stream::Impl {
public:
    explicit Impl(std::ostream& stream) : stream_(stream) {}

    void Write(std::string& line)
    {
        // Appended before locking so that a single write carries the whole line and concurrent
        // records cannot interleave.
        line.push_back('\n');
        std::lock_guard lock(mutex_);
        stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
        stream_.flush();
    }

private:
    std::ostream& stream_;
    std::mutex mutex_;
};

Stream::Stream(std::ostream& stream) : impl_(std::make_shared<Impl>(stream)) {}

Stream::~Stream() = default;

void Stream::operator()(std::unique_ptr<std::string> line, bool) const
{
    if (line)
        impl_->Write(*line);
}

} // namespace qor::logging::outputter
