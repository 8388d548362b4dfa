// QzPlatform: the SDK family's one process-wide platform object.
//
// Every subsystem reaches it through QzPlatform::Instance(), mostly for the
// log (Log()) and the default working directories. Instance() is safe to
// call from any thread; the log reference is read and published atomically.
#pragma once

#include <halvoran/application/core/ILog.h>

#include <memory>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatform {
public:
    class Impl;

    // Built on the first call, destroyed at process exit.
    static QzPlatform& Instance();

    QzPlatform(QzPlatform const&) = delete;
    QzPlatform& operator=(QzPlatform const&) = delete;
    ~QzPlatform();

    // The log service; throws std::runtime_error until the platform has
    // been initialised.
    std::shared_ptr<ILog> Log() const;

    // Default directories relative to the working directory. Each call
    // creates the directory (with its parents) when nothing exists at the
    // path; something that exists, even a file, is left as it is. Only
    // DefaultTempPath hides a failure, by returning an empty text; the others
    // throw the filesystem error.
    static std::string DefaultTempPath();
    static std::string DefaultDumpPath();
    static std::string DefaultLogPath();
    static std::string DefaultConfigPath();
    static std::string DefaultSecurityPath();

private:
    QzPlatform();

    std::unique_ptr<Impl> impl_;
};

// QzPlatform::Instance().Log().
std::shared_ptr<ILog> DefaultLog();

} // namespace Halvoran::Application::Core
