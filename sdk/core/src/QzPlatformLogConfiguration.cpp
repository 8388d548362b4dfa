#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/utility/JsonNesting.h>

#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Halvoran::Application::Core {
namespace fs = boost::filesystem;

namespace {

char const settingsFileName[] = "LogSettings.json";

bool WithinLimits(double count, double size)
{
    double const limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return count >= 1 && size >= 1 && count <= limit && size <= limit &&
           static_cast<std::int64_t>(count) * static_cast<std::int64_t>(size) <= static_cast<std::int64_t>(limit);
}

// The JSON library's integer conversion takes numbers and booleans; reading
// through double first lets out-of-range values be refused, not wrapped.
double ToNumber(nlohmann::json const& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return value.get<double>();
}

} // namespace

class QzPlatformLogConfiguration::Impl {
public:
    mutable boost::shared_mutex lock;
    fs::path location;
    QzLogSeverity severity;
    bool consoleEnabled;
    int maxFileCount;
    int maxFileSize;
    std::shared_ptr<IEncryptedFileManager> store;
    std::shared_ptr<IFilesystem> filesystem;
    std::optional<std::string> loadWarning;
    // A settings file that is there but could not be read: kept until the
    // first save over it sets it aside.
    fs::path unreadable;

    fs::path SettingsPath() const { return location / settingsFileName; }

    void Load()
    {
        fs::path const file = SettingsPath();
        if (!filesystem->exists(file)) {
            Save();
            return;
        }
        std::string text;
        try {
            text = store->Read(file);
        } catch (std::exception const& error) {
            // A missing key folder or a failing disk may be gone by the next
            // start: the file stays, the defaults serve meanwhile.
            loadWarning = "Log settings in " + file.string() + " cannot be read (" + error.what() +
                          "); the defaults are used and the file is kept";
            unreadable = file;
            return;
        }
        try {
            nlohmann::json const json = nlohmann::json::parse(text);
            // Copies of a value recurse once per level.
            Utility::Json::CheckJsonNesting(json);
            auto const level = json.at("level").get<QzLogSeverity>();
            auto const console = json.at("console_enabled");
            if (!console.is_boolean())
                throw std::runtime_error("\"console_enabled\" is not a boolean");
            double const count = ToNumber(json.at("max_file_count"));
            double const size = ToNumber(json.at("max_file_size"));
            if (!WithinLimits(count, size)) {
                loadWarning = "Log settings in " + file.string() + " hold limits out of range (" +
                              json.at("max_file_count").dump() + " files of " + json.at("max_file_size").dump() +
                              " bytes); the defaults are used";
                Save();
                return;
            }
            severity = level;
            consoleEnabled = console.get<bool>();
            maxFileCount = static_cast<int>(count);
            maxFileSize = static_cast<int>(size);
        } catch (std::exception const& error) {
            loadWarning = "Log settings in " + file.string() + " cannot be used (" + error.what() +
                          "); the defaults are used";
            Save();
        }
    }

    // What a save did that the platform log should hear of.
    struct Saved {
        fs::path kept;       // where an unreadable settings file was set aside
        std::string failure; // why the file could not be written
    };

    Saved Save()
    {
        Saved saved;
        try {
            nlohmann::json json;
            json["level"] = severity;
            json["console_enabled"] = consoleEnabled;
            json["max_file_count"] = maxFileCount;
            json["max_file_size"] = maxFileSize;
            std::string const text = json.dump();
            if (unreadable == SettingsPath()) {
                // Set aside only once the new file is stored: a failed
                // write leaves the user's file under its own name.
                saved.kept =
                    WriteOverUnreadableFile(unreadable, [&](fs::path const& fresh) { store->Write(fresh, text); });
                unreadable.clear();
            } else {
                store->Write(SettingsPath(), text);
            }
        } catch (std::exception const& error) {
            // The settings in memory stay as set.
            saved.failure = "The log settings could not be saved to " + SettingsPath().string() + " (" +
                            error.what() + ")";
        }
        return saved;
    }

    // After the lock is released: the log reads these settings.
    static void Report(Saved const& saved)
    {
        if (saved.kept.empty() && saved.failure.empty())
            return;
        try {
            std::shared_ptr<ILog> const log = QzPlatform::Instance().Log();
            if (!saved.kept.empty() && log->GetMaxSeverity() <= QZLS_WARN)
                log->Write("The unreadable log settings file was kept as " + saved.kept.string(), QZLS_WARN);
            if (!saved.failure.empty() && log->GetMaxSeverity() <= QZLS_ERROR)
                log->Write(saved.failure, QZLS_ERROR);
        } catch (std::exception const&) {
            // No platform log yet: the file itself shows what happened.
        }
    }

    template <typename T>
    void Set(T Impl::*field, T const& value)
    {
        Saved saved;
        {
            boost::unique_lock<boost::shared_mutex> guard(lock);
            if (this->*field == value)
                return;
            this->*field = value;
            saved = Save();
        }
        Report(saved);
    }
};

QzPlatformLogConfiguration::QzPlatformLogConfiguration(fs::path const& location, QzLogSeverity const& severity,
                                                       bool consoleEnabled, int maxFileCount, int maxFileSize,
                                                       std::shared_ptr<IEncryptedFileManager> store,
                                                       std::shared_ptr<IFilesystem> filesystem)
    : impl_(std::make_unique<Impl>())
{
    impl_->location = location;
    impl_->severity = severity;
    impl_->consoleEnabled = consoleEnabled;
    impl_->maxFileCount = maxFileCount;
    impl_->maxFileSize = maxFileSize;
    impl_->store = std::move(store);
    impl_->filesystem = std::move(filesystem);
    impl_->store->Register(impl_->SettingsPath());
    impl_->Load();
}

QzPlatformLogConfiguration::~QzPlatformLogConfiguration() = default;

fs::path QzPlatformLogConfiguration::GetLogLocation() const
{
    boost::shared_lock<boost::shared_mutex> guard(impl_->lock);
    return impl_->location;
}

QzLogSeverity QzPlatformLogConfiguration::GetLogSeverity() const
{
    boost::shared_lock<boost::shared_mutex> guard(impl_->lock);
    return impl_->severity;
}

bool QzPlatformLogConfiguration::IsConsoleEnabled() const
{
    boost::shared_lock<boost::shared_mutex> guard(impl_->lock);
    return impl_->consoleEnabled;
}

int QzPlatformLogConfiguration::GetMaxFileCount() const
{
    boost::shared_lock<boost::shared_mutex> guard(impl_->lock);
    return impl_->maxFileCount;
}

int QzPlatformLogConfiguration::GetMaxFileSize() const
{
    boost::shared_lock<boost::shared_mutex> guard(impl_->lock);
    return impl_->maxFileSize;
}

void QzPlatformLogConfiguration::SetLogSeverity(QzLogSeverity const& severity)
{
    impl_->Set(&Impl::severity, severity);
}

void QzPlatformLogConfiguration::SetConsoleEnabled(bool enabled) { impl_->Set(&Impl::consoleEnabled, enabled); }

// Any value is stored and saved; the log service bounds what it uses, and a
// value read back from the file is range-checked when loading.
void QzPlatformLogConfiguration::SetMaxFileCount(int count) { impl_->Set(&Impl::maxFileCount, count); }

void QzPlatformLogConfiguration::SetMaxFileSize(int size) { impl_->Set(&Impl::maxFileSize, size); }

void QzPlatformLogConfiguration::SetLogLocation(fs::path const& location)
{
    if (location.empty())
        throw std::runtime_error("Invalid log path");
    // Re-keyed, backed up and decrypted with the store's other files.
    impl_->store->Register(location / settingsFileName);
    impl_->Set(&Impl::location, location);
}

void QzPlatformLogConfiguration::FactoryReset()
{
    Impl::Saved saved;
    {
        boost::unique_lock<boost::shared_mutex> guard(impl_->lock);
        impl_->severity = QZLS_INFO;
        impl_->consoleEnabled = false;
        impl_->maxFileCount = 10;
        impl_->maxFileSize = 10485760;
        saved = impl_->Save();
    }
    Impl::Report(saved);
}

std::optional<std::string> QzPlatformLogConfiguration::TakeLoadWarning()
{
    boost::unique_lock<boost::shared_mutex> guard(impl_->lock);
    return std::exchange(impl_->loadWarning, std::nullopt);
}

} // namespace Halvoran::Application::Core
