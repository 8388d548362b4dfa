// The logger record and the process-wide registry behind Logger handles.
#pragma once

#include "qor/logging/Logger.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace qor::logging {

class Logger::Impl {
public:
    Impl(Name name, Levels const& levels) : name(std::move(name)), levels(levels) {}

    using Map = std::unordered_map<Name, std::shared_ptr<Impl>>;

    static Map& GetMap();
    static std::mutex& GetMutex();

    static std::shared_ptr<Impl> Create(Name const& name, Levels const& levels);
    static bool Exists(Name const& name);
    static Levels const& GetLevels(Name const& name);
    static void SetLevels(Name const& name, Levels const& levels);
    static void SetDefaultLevels(Levels const& levels);
    static Levels const& GetDefaultLevels() noexcept;
    // Applies QOR_LOGGING_LEVELS; does nothing after its first run.
    static void ProcessEnvironment();

    Name const name;
    Levels levels;
};

} // namespace qor::logging
