// The platform object's state behind its facade.
#pragma once

#include "halvoran/application/core/QzPlatform.h"

#include <atomic>
#include <memory>

namespace Halvoran::Application::Core {

class QzPlatform::Impl {
public:
    explicit Impl(QzPlatform& owner) : owner(owner) {}

    // Empty until start-up publishes the log service; read and replaced
    // atomically so writers on any thread see a whole reference.
    std::atomic<std::shared_ptr<ILog>> log;
    QzPlatform& owner;
};

} // namespace Halvoran::Application::Core
