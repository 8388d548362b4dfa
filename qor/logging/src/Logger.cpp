/*
 * Keeps the process-wide registry of loggers and their level sets. Impl::Create looks a name up in
 * the map under one mutex and adds an Impl only when the name is new, and every handle then points
 * at that shared Impl and its levels. Before the first lookup, ProcessEnvironment applies
 * QOR_LOGGING_LEVELS once. It registers the loggers named there with their parsed levels and lets
 * "*" replace the start-up, default and current sets. The static Logger methods forward to Impl,
 * which takes the mutex for each registry access.
 */
#include "qor/logging/Logger.h"

#include "LoggerImpl.h"

#include <qor/system/Environment.h>

#include <boost/json.hpp>

#include <iostream>
#include <stdexcept>
#include <string>

namespace qor::logging {
namespace {

constexpr char kLevelsVariable[] = "QOR_LOGGING_LEVELS";

// Error only until someone asks for more.
Levels& DefaultLevels()
{
    static Levels levels(Level::Error);
    return levels;
}

// What SetDefaultLevels restores; the "*" entry of the environment replaces it.
Levels& StartupLevels()
{
    static Levels levels(Level::Default);
    return levels;
}

bool HoldsDefaultSet(Levels const& levels)
{
    return levels.Has(Level::Warning) && levels.Has(Level::Error) && levels.Has(Level::Fatal);
}

Levels ParseLevelList(boost::json::value const& value)
{
    Levels levels;
    // as_array, as_string and FromString throw on a wrong shape or an unknown text.
    // ProcessEnvironment catches the throw, so entries applied before the failing one stay in
    // force.
    for (boost::json::value const& element : value.as_array()) {
        boost::json::string const& text = element.as_string();
        levels |= qor::type::FromString<Level>(boost::string_view(text.data(), text.size()));
    }
    return levels;
}

void ApplyEnvironment(std::string const& text)
{
    boost::json::value const root = boost::json::parse(text);
    for (boost::json::key_value_pair const& member : root.as_object()) {
        Name const name(std::string(member.key()));
        Levels const levels = ParseLevelList(member.value());
        if (name.GetText() == "*") {
            {
                // StartupLevels is written under the mutex because SetDefaultLevels reads it under
                // the same mutex. The lock is released before the two calls below, since each
                // takes the mutex again.
                std::lock_guard lock(Logger::Impl::GetMutex());
                StartupLevels() = levels;
            }
            Logger::Impl::SetDefaultLevels(levels);
            Logger::Impl::SetLevels(name, levels);
        } else {
            std::lock_guard lock(Logger::Impl::GetMutex());
            // try_emplace keeps a logger that is already registered. A logger added here is later
            // found by Create, so the levels passed to Create are ignored for it.
            Logger::Impl::GetMap().try_emplace(name, std::make_shared<Logger::Impl>(name, levels));
        }
    }
}

} // namespace

Logger::Impl::Map& Logger::Impl::GetMap()
{
    static Map map;
    return map;
}

std::mutex& Logger::Impl::GetMutex()
{
    static std::mutex mutex;
    return mutex;
}

void Logger::Impl::ProcessEnvironment()
{
    static std::once_flag processed;
    // With call_once, concurrent first Creates wait until the variable is applied. Every exception
    // is caught inside the lambda, so the flag is still set and the variable is never parsed a
    // second time.
    std::call_once(processed, [] {
        try {
            std::string const text = qor::system::environment::Get(kLevelsVariable, "");
            if (!text.empty())
                ApplyEnvironment(text);
        } catch (std::exception const& e) {
            std::cerr << "Failed to parse environment '" << kLevelsVariable << "' with error: " << e.what() << '\n'
                      << std::flush;
        } catch (...) {
            std::cerr << "Failed to parse environment '" << kLevelsVariable
                      << "' with error: unknown exception object\n"
                      << std::flush;
        }
    });
}

std::shared_ptr<Logger::Impl> Logger::Impl::Create(Name const& name, Levels const& levels)
{
    if (name.GetText() == "*")
        throw std::invalid_argument("Loggers cannot be created with the \"*\" special name.");
    // Runs before the lock because ApplyEnvironment takes the same non-recursive mutex. Running it
    // before the lookup also means a logger named in the variable is found below and keeps the
    // variable's levels.
    ProcessEnvironment();
    std::lock_guard lock(GetMutex());
    Map& map = GetMap();
    if (auto const found = map.find(name); found != map.end())
        return found->second;
    auto const [inserted, added] = map.try_emplace(name, std::make_shared<Impl>(name, levels));
    if (!added)
        throw std::logic_error(
            "Failed to add the logging implementation to the hash map which shouldn't occur: " + name.GetText());
    return inserted->second;
}

bool Logger::Impl::Exists(Name const& name)
{
    std::lock_guard lock(GetMutex());
    return GetMap().contains(name);
}

Levels const& Logger::Impl::GetLevels(Name const& name)
{
    std::lock_guard lock(GetMutex());
    auto const found = GetMap().find(name);
    if (found == GetMap().end())
        throw std::invalid_argument("The logger doesn't exist so cannot GetLevels, use Logger::Exists to check for "
                                    "the existence of a Logger first: " +
                                    name.GetText());
    // The reference outlives the lock: entries are never removed from the map, so the Impl stays
    // alive.
    return found->second->levels;
}

void Logger::Impl::SetLevels(Name const& name, Levels const& levels)
{
    std::lock_guard lock(GetMutex());
    if (name.GetText() == "*") {
        // Only loggers registered at this moment change; loggers created later start from the
        // default levels instead.
        for (auto& [key, logger] : GetMap())
            logger->levels = levels;
        return;
    }
    auto const found = GetMap().find(name);
    if (found == GetMap().end())
        throw std::invalid_argument("The logger doesn't exist so cannot SetLevels, use Logger::Exists to check for "
                                    "the existence of a Logger first: " +
                                    name.GetText());
    found->second->levels = levels;
}

void Logger::Impl::SetDefaultLevels(Levels const& levels)
{
    std::lock_guard lock(GetMutex());
    // A superset matches as well: {info, warning, error, fatal} also restores the start-up set.
    DefaultLevels() = HoldsDefaultSet(levels) ? StartupLevels() : levels;
}

Levels const& Logger::Impl::GetDefaultLevels() noexcept
{
    return DefaultLevels();
}

// DefaultLevels() is passed by reference, so a "*" entry applied inside Create is already the
// value the new logger copies.
Logger::Logger(Name const& name) : impl_(Impl::Create(name, DefaultLevels())), levels_(&impl_->levels) {}

Logger::Logger(Name const& name, Levels const& levels) : impl_(Impl::Create(name, levels)), levels_(&impl_->levels)
{
}

Logger::~Logger() = default;

Name const& Logger::GetName() const noexcept
{
    return impl_->name;
}

Levels const& Logger::GetLevels() const noexcept
{
    return impl_->levels;
}

void Logger::SetLevels(Levels const& levels) noexcept
{
    impl_->levels = levels;
}

bool Logger::Exists(Name const& name)
{
    return Impl::Exists(name);
}

Levels const& Logger::GetLevels(Name const& name)
{
    return Impl::GetLevels(name);
}

void Logger::SetLevels(Name const& name, Levels const& levels)
{
    Impl::SetLevels(name, levels);
}

void Logger::SetDefaultLevels(Levels const& levels)
{
    Impl::SetDefaultLevels(levels);
}

Levels const& Logger::GetDefaultLevels() noexcept
{
    return Impl::GetDefaultLevels();
}

std::ostream& operator<<(std::ostream& stream, Logger const& logger)
{
    // Both parts are quoted by the Name and Levels stream operators.
    return stream << "{\"name\":" << logger.GetName() << ",\"levels\":" << logger.GetLevels() << '}';
}

} // namespace qor::logging
