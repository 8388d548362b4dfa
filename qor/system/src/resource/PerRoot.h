// Values computed once per process from the kernel's files, kept per host
// root so that a root pointed elsewhere gets its own value.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qor::system::resource::detail {

template <typename T>
class PerRoot {
public:
    // The value for `root`, computed by `compute` on first use; a throwing
    // computation caches nothing.
    T Get(std::string const& root, std::function<T()> const& compute)
    {
        std::lock_guard lock(mutex_);
        auto found = values_.find(root);
        if (found == values_.end())
            found = values_.emplace(root, compute()).first;
        return found->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, T> values_;
};

} // namespace qor::system::resource::detail
