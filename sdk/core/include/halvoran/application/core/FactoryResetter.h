// FactoryResetter: the registry of services that take part in the platform's
// factory and partial resets, by id.
//
// It holds weak references only: a destroyed service stays registered as an
// expired entry and is reported with FactoryResetErrors::InvalidId by a reset
// that reaches it. Registrations are never removed. Thread-safe through a
// reader/writer lock; Reset holds the reader lock while the services reset,
// so a service's reset must not register services.
#pragma once

#include <halvoran/application/core/IFactoryResettable.h>

#include <boost/system/error_code.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Halvoran::Application::Core {

struct FactoryResetResult {
    std::string id;
    boost::system::error_code error;
};

class FactoryResetter {
public:
    FactoryResetter() = default;
    FactoryResetter(FactoryResetter const&) = delete;
    FactoryResetter& operator=(FactoryResetter const&) = delete;

    // An id already present (expired or not) keeps its first registration.
    void Register(std::string const& id, std::weak_ptr<IFactoryResettable> service);
    // In no defined order.
    std::vector<std::string> GetRegisteredIds() const;
    // Expired entries count.
    bool HasRegisteredId(std::string const& id) const;
    // Empty when the id is absent or its service is gone. Takes no lock:
    // callers hold the reader lock.
    std::shared_ptr<IFactoryResettable> GetResetterWithId(std::string const& id) const;
    // Throws std::runtime_error "Provided id was not registered with the
    // FactoryResetter" when the id is absent or its service is gone.
    bool RegisteredIdSupportsPartialReset(std::string const& id) const;

    // Resets the listed ids in list order (repeats included), or every entry
    // without a list; one result per id. An exception from a service's reset
    // propagates.
    std::vector<FactoryResetResult> Reset(std::optional<std::vector<std::string>> ids = std::nullopt);

private:
    mutable boost::shared_mutex mutex_;
    std::unordered_map<std::string, std::weak_ptr<IFactoryResettable>> services_;
};

} // namespace Halvoran::Application::Core
