// Registry: a process-wide map from a type id to the registration record of
// that type, guarded by one mutex.
//
// Every operation locks the mutex for its look-up or change; a Lock from
// GetMap() keeps it locked until the Lock is destroyed. The mutex is not
// recursive: code holding a Lock must not call the registry again.
//
// `Info` must provide `GetTypeNameId()` returning its key.
#pragma once

#include <qor/hash/MurmurThree32.h>

#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace qor::type {

namespace registry {

// Read access to a map while its registry's mutex stays locked.
template <typename Map>
class Lock {
public:
    Lock(Map& map, std::function<void()> release) : map_(map), release_(std::move(release)) {}
    Lock(Lock&& other) noexcept : map_(other.map_), release_(std::exchange(other.release_, {})) {}
    Lock(Lock const&) = delete;
    Lock& operator=(Lock const&) = delete;
    Lock& operator=(Lock&&) = delete;

    ~Lock()
    {
        // The action runs once, in whichever lock ends up holding it.
        auto release = std::exchange(release_, {});
        if (release)
            release();
    }

    Map& Get() const noexcept { return map_; }
    Map* operator->() const noexcept { return &map_; }
    Map& operator*() const noexcept { return map_; }

private:
    Map& map_;
    std::function<void()> release_;
};

} // namespace registry

template <typename Info>
class Registry {
public:
    using InfoType = Info;
    using Map = std::unordered_map<qor::hash::MurmurThree32, Info>;

    Registry() = default;
    Registry(Registry const&) = delete;
    Registry& operator=(Registry const&) = delete;
    virtual ~Registry() = default;

    // Stores `info` unless its id is registered already; then the first
    // record stays and `info` is dropped. True when `info` was stored.
    bool Register(Info info)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto const id = info.GetTypeNameId();
        return map_.try_emplace(id, std::move(info)).second;
    }

    // Removes the record of `id`; nothing happens when there is none.
    void Deregister(qor::hash::MurmurThree32 const& id)
    {
        typename Map::node_type removed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            removed = map_.extract(id);
        }
        // The record's functions are destroyed outside the lock.
    }

    registry::Lock<Map const> GetMap() const
    {
        mutex_.lock();
        return registry::Lock<Map const>(map_, [this] { mutex_.unlock(); });
    }

private:
    mutable std::mutex mutex_;
    Map map_;
};

} // namespace qor::type
