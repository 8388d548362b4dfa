#include "testing/ScopedEnv.h"

#include <algorithm>
#include <ranges>

#include <stdlib.h>

namespace testing_support {

ScopedEnv::~ScopedEnv()
{
    // Restore in reverse so that a name touched twice gets its first value back.
    for (auto& [name, value] : std::views::reverse(saved_)) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void ScopedEnv::Remember(std::string const& name)
{
    char const* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::Set(std::string const& name, std::string const& value)
{
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(std::string const& name)
{
    Remember(name);
    ::unsetenv(name.c_str());
}

} // namespace testing_support
