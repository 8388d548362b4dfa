#include "halvoran/application/core/QzPlatform.h"

#include "QzPlatformImpl.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Halvoran::Application::Core {

namespace {

// Creates the directory when nothing at all exists at the path; a path whose
// status cannot be taken counts as absent.
std::string EnsureDirectory(std::string path)
{
    std::error_code ec;
    auto const status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        std::filesystem::create_directories(path);
    return path;
}

} // namespace

QzPlatform::QzPlatform() : impl_(std::make_unique<Impl>(*this)) {}

QzPlatform::~QzPlatform() = default;

QzPlatform& QzPlatform::Instance()
{
    static QzPlatform instance;
    return instance;
}

std::shared_ptr<ILog> QzPlatform::Log() const
{
    auto log = impl_->log.load();
    if (!log)
        throw std::runtime_error(
            "Log is uninitialised. Please initialise with a call to QzPlatform::Instance().Initialise()");
    return log;
}

std::string QzPlatform::DefaultTempPath()
{
    try {
        return EnsureDirectory("./Temp");
    } catch (std::exception const&) {
        return {};
    }
}

std::string QzPlatform::DefaultDumpPath()
{
    return EnsureDirectory("./Crash");
}

std::string QzPlatform::DefaultLogPath()
{
    return EnsureDirectory("./Logs");
}

std::string QzPlatform::DefaultConfigPath()
{
    return EnsureDirectory("./Config");
}

std::string QzPlatform::DefaultSecurityPath()
{
    return EnsureDirectory("./Config/Security");
}

std::shared_ptr<ILog> DefaultLog()
{
    return QzPlatform::Instance().Log();
}

} // namespace Halvoran::Application::Core
