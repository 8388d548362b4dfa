/*
 * Keeps a map from id to weak pointers of services that can be factory reset, guarded by a shared
 * mutex: Register takes the mutex exclusively, while lookups and Reset take it shared. Reset gives
 * one result per id and turns an unknown id or an expired service into an InvalidId error code.
 */
#include "halvoran/application/core/FactoryResetter.h"

#include "halvoran/application/core/FactoryResetErrors.h"

#include <boost/thread/lock_types.hpp>

#include <mutex>
#include <stdexcept>

namespace Halvoran::Application::Core {

void FactoryResetter::Register(std::string const& id, std::weak_ptr<IFactoryResettable> service)
{
    std::unique_lock<boost::shared_mutex> lock(mutex_);
    // try_emplace keeps the first registration, so a second Register with the same id leaves the
    // earlier service in place.
    services_.try_emplace(id, std::move(service));
}

std::vector<std::string> FactoryResetter::GetRegisteredIds() const
{
    boost::shared_lock<boost::shared_mutex> lock(mutex_);
    std::vector<std::string> ids;
    ids.reserve(services_.size());
    for (auto const& entry : services_)
        ids.push_back(entry.first);
    return ids;
}

bool FactoryResetter::HasRegisteredId(std::string const& id) const
{
    boost::shared_lock<boost::shared_mutex> lock(mutex_);
    return services_.contains(id);
}

// Takes no lock, so callers must already hold mutex_. It returns null both for an unknown id and
// for a service that has since been destroyed.
std::shared_ptr<IFactoryResettable> FactoryResetter::GetResetterWithId(std::string const& id) const
{
    auto const found = services_.find(id);
    return found == services_.end() ? nullptr : found->second.lock();
}

// Throws for a destroyed service too, not only for an id that was never registered.
bool FactoryResetter::RegisteredIdSupportsPartialReset(std::string const& id) const
{
    boost::shared_lock<boost::shared_mutex> lock(mutex_);
    auto const service = GetResetterWithId(id);
    if (!service)
        throw std::runtime_error("Provided id was not registered with the FactoryResetter");
    return service->SupportsPartialReset();
}

// With ids given, results follow that order and a duplicate id is reset twice; without ids, every
// registered id is reset in the map's iteration order. The shared lock is held throughout, so a
// service's FactoryReset must not call Register on this object, or it would wait on itself.
std::vector<FactoryResetResult> FactoryResetter::Reset(std::optional<std::vector<std::string>> ids)
{
    boost::shared_lock<boost::shared_mutex> lock(mutex_);
    std::vector<FactoryResetResult> results;
    auto const resetOne = [&](std::string const& id, std::shared_ptr<IFactoryResettable> const& service) {
        if (service)
            results.push_back({id, service->FactoryReset()});
        else
            results.push_back({id, make_error_code(FactoryResetErrors::InvalidId)});
    };
    if (ids) {
        for (auto const& id : *ids)
            resetOne(id, GetResetterWithId(id));
    } else {
        for (auto const& [id, service] : services_)
            resetOne(id, service.lock());
    }
    return results;
}

} // namespace Halvoran::Application::Core
