// Sets or unsets environment variables for one scope and restores them after.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;
    ~ScopedEnv();

    void Set(std::string const& name, std::string const& value);
    void Unset(std::string const& name);

private:
    void Remember(std::string const& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace testing_support
