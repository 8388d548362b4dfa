// What the hook getters return: a reference to one process-wide hook.
//
// Assigning a function replaces the hook (an empty one puts the default
// back), safely while other threads log; converting gives a copy of the
// current function. It cannot be copied itself, so `auto f = GetFilter();`
// does not compile instead of silently holding a stale hook.
#pragma once

#include <utility>

namespace qor::logging {

template <typename Function>
class Hook {
public:
    using Setter = void (*)(Function);
    using Getter = Function (*)();

    constexpr Hook(Setter set, Getter get) noexcept : set_(set), get_(get) {}
    Hook(Hook const&) = delete;

    Hook& operator=(Function function)
    {
        set_(std::move(function));
        return *this;
    }
    Hook& operator=(Hook const& other)
    {
        set_(other.get_());
        return *this;
    }

    Function Get() const { return get_(); }
    operator Function() const { return get_(); }

private:
    Setter set_;
    Getter get_;
};

} // namespace qor::logging
