// The platform object's state behind its facade.
#pragma once

#include "halvoran/application/core/QzPlatform.h"

#include <boost/signals2/connection.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatform::Impl {
public:
    explicit Impl(QzPlatform& owner) : owner(owner) {}

    // The reset work between the state changes; each returns the failed steps.
    std::vector<ResetFailure> PerformReset();
    std::vector<ResetFailure> PerformPartialReset(std::vector<std::string> const& ids);
    bool SupportsPartialReset(std::string const& id) const;

    // Writes a record when the log admits its severity.
    void Record(std::string const& text, QzLogSeverity severity) const;

    // Boost's shared mutex holds back new readers while a writer waits.
    mutable boost::shared_mutex registryMutex;
    std::map<std::string, std::shared_ptr<QzPlatformBaseConfiguration>> registry;
    std::atomic<std::int32_t> state{StateNotStarted};
    // Empty until start-up publishes the log service; read and replaced
    // atomically so writers on any thread see a whole reference.
    std::atomic<std::shared_ptr<ILog>> log;
    std::string configPath;
    QzPlatform& owner;
    std::shared_ptr<FactoryResetter> factoryResetter;
    // The forwarding of each configuration's RebootRequired; dropped with
    // the platform so that a configuration that outlives it calls nothing.
    std::vector<boost::signals2::scoped_connection> rebootForwarding;
};

} // namespace Halvoran::Application::Core
