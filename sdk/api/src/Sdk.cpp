/*
 * Keeps a per-thread last-error text that is still safe to use while the thread is being torn
 * down, starts the platform's logging and configuration, and offers small helpers for playback
 * defaults and the current time. SetCurrentErrorMessage writes the thread's text and
 * GetLastErrorMessage reads it. Both check t_errorTextGone first, so once the holder is destroyed,
 * writes are dropped and reads give an empty string. InitializeSDK turns any exception into a
 * failure code and passes its message on.
 */
#include <halvoran/sdk/Sdk.h>

#include "ErrorMessage.h"

#include <halvoran/application/core/DateTime.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/core/IEncryptedFileManager.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <memory>
#include <stdexcept>

namespace Halvoran::SDK {

namespace Detail {

namespace {

// Exit handlers run after the main thread's thread-local objects are gone,
// and objects built or torn down there still report through the text; this
// flag, trivially destructible, outlives the string and says so.
thread_local bool t_errorTextGone = false;

struct ErrorText {
    std::string text;
    ~ErrorText() { t_errorTextGone = true; }
};

} // namespace

// The holder is built on first use in each thread. Its destructor sets the flag that guards every
// later read and write on that thread.
std::string& ThreadLocalErrorMessage()
{
    thread_local ErrorText holder;
    return holder.text;
}

void SetCurrentErrorMessage(const std::string& text)
{
    // Once the holder is gone the write is skipped, so the destroyed string is never touched.
    if (!t_errorTextGone) {
        ThreadLocalErrorMessage() = text;
    }
}

} // namespace Detail

int InitializeSDK(const char* logDirectory, const char* configDirectory)
{
    namespace Core = Application::Core;
    try {
        // Both paths are checked first because building a std::string or a path from a null
        // pointer is undefined.
        if (logDirectory == nullptr) {
            throw std::invalid_argument("log directory is null");
        }
        if (configDirectory == nullptr) {
            throw std::invalid_argument("configuration directory is null");
        }
        auto logConfiguration = std::make_shared<Core::QzPlatformLogConfiguration>(
            boost::filesystem::path(logDirectory), Core::QZLS_INFO, true, 10, 10485760,
            Core::DefaultEncryptedFileManager(), std::make_shared<Core::Filesystem>());
        Core::QzPlatform::Instance().Initialise(std::move(logConfiguration), std::string(configDirectory));
        return Detail::Success;
    } catch (const std::exception& error) {
        return Detail::Fail(Detail::Failure, "Error in InitializeSDK: ", error.what());
    }
}

// The pointer is into this thread's own string and stays valid until the text is next changed on
// this thread.
const char* GetLastErrorMessage() { return Detail::t_errorTextGone ? "" : Detail::ThreadLocalErrorMessage().c_str(); }

PlaybackOptions DefaultPlaybackOptions() { return PlaybackOptions{0, MAX_TIME, 0}; }

TimeType Helpers::Time::DateTimeAsMillisecondsFromEpoch()
{
    auto const now = boost::posix_time::microsec_clock::universal_time();
    // A special time, such as not-a-date-time, cannot be turned into a count, so it is refused
    // with an exception.
    if (now.is_special()) {
        throw std::runtime_error("could not convert calendar time to UTC time");
    }
    return Application::Core::DateTime::PosixTimeToEpochTime(now, Application::Core::DateTime::QzTimeUnit::Milliseconds);
}

} // namespace Halvoran::SDK
