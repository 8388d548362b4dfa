// Logger: a cheap handle on a named logger that lives once per process in a
// registry. Handles made with the same name share one logger and so one level
// set. Loggers are never removed while the process runs.
//
// The first logger of the process (the library's own "ScopeTimings", created
// while the library loads) reads QOR_LOGGING_LEVELS, a JSON object from logger
// names (or "*" for every logger) to arrays of level texts, and applies it.
//
// A record passes three process-wide hooks: the filter, the formatter and the
// outputter (Filter.h, Formatter.h, Outputter.h). Its arguments are turned
// into text only after the filter has passed it. Every operation is safe from
// any thread.
#pragma once

#include "qor/logging/Export.h"
#include "qor/logging/Level.h"
#include "qor/logging/Levels.h"
#include "qor/logging/Name.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qor::logging {

namespace detail {
// True while the library's own filter is the filter hook: Log then applies
// it in place, without a call. Replacing the filter clears it.
QOR_LOGGING_API extern std::atomic<bool> defaultFilterInstalled;
} // namespace detail

class QOR_LOGGING_API Logger {
public:
    class Functor;
    class Impl;

    // Get-or-create the logger `name` with the default levels. Throws
    // std::invalid_argument for the name "*".
    Logger(Name const& name);
    // Get-or-create with `levels`; an existing logger keeps its own levels.
    Logger(Name const& name, Levels const& levels);
    Logger(Logger const& other) = default;
    // Moving leaves the source a valid handle on the same logger.
    Logger(Logger&& other) noexcept : impl_(other.impl_), levels_(other.levels_) {}
    Logger& operator=(Logger other) noexcept
    {
        swap(other);
        return *this;
    }
    ~Logger();

    void swap(Logger& other) noexcept
    {
        impl_.swap(other.impl_);
        std::swap(levels_, other.levels_);
    }
    friend void swap(Logger& a, Logger& b) noexcept { a.swap(b); }

    Name const& GetName() const noexcept;
    // The logger's current set; the reference sees later changes.
    Levels const& GetLevels() const noexcept;
    void SetLevels(Levels const& levels) noexcept;

    static bool Exists(Name const& name);
    // Throws std::invalid_argument for a name that is not registered.
    static Levels const& GetLevels(Name const& name);
    // "*" changes every logger registered now; another unknown name throws
    // std::invalid_argument.
    static void SetLevels(Name const& name, Levels const& levels);
    // A set holding warning, error and fatal restores the start-up levels.
    static void SetDefaultLevels(Levels const& levels);
    static Levels const& GetDefaultLevels() noexcept;

    // The three steps of a record, through the process-wide hooks.
    bool Filter(Name const& name, Level level) const;
    void Format(std::string* line, Name const& name, Level level, char const* format, Functor const* args,
                unsigned long count) const;
    void Output(std::unique_ptr<std::string> line, bool flush) const;

    // One record: "%0%", "%1%", ... in `format` stand for the arguments and
    // "%%" for a percent sign. Error and fatal records are flushed.
    // Exceptions of the hooks reach the caller.
    template <typename... Args>
    void Log(Level level, char const* format, Args&&... args) const;

private:
    // The part of Log after the filter, kept out of line so that a record
    // filtered out costs only the inlined check.
    template <typename... Args>
    [[gnu::noinline]] void Write(Level level, char const* format, Args&&... args) const;

    std::shared_ptr<Impl> impl_;
    // The registry's set of this logger, read in place by Log.
    Levels const* levels_;
};

// {"name":"qor.object","levels":["error","fatal"]}
QOR_LOGGING_API std::ostream& operator<<(std::ostream& stream, Logger const& logger);

// An argument function: appends the text of one record argument to a line.
// It refers to the argument, which lives until Log returns (temporaries
// included), so building one neither copies nor allocates.
class Logger::Functor {
public:
    Functor() noexcept = default;

    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, Functor>)
    explicit Functor(T&& value) noexcept
        : object_(std::addressof(value)), append_(&Append<std::remove_reference_t<T>>)
    {
    }

    void operator()(std::string* line) const { append_(object_, line); }

private:
    template <typename T>
    static void Append(void const* object, std::string* line)
    {
        // T keeps the constness of an array argument: a literal is const.
        auto const& value = *static_cast<T const*>(object);
        if constexpr (std::is_array_v<T>) {
            // A string literal is its elements but the terminating zero; a
            // writable buffer ends at its first zero.
            constexpr std::size_t size = std::extent_v<T>;
            if constexpr (std::is_const_v<std::remove_extent_t<T>>)
                line->append(value, size == 0 ? 0 : size - 1);
            else
                line->append(value, ::strnlen(value, size));
        } else if constexpr (std::is_convertible_v<T const&, char const*>) {
            if (char const* text = value)
                line->append(text);
        } else if constexpr (std::is_convertible_v<T const&, std::string_view>) {
            line->append(std::string_view(value));
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) {
            line->append(value ? "true" : "false");
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, char>) {
            line->push_back(value);
        } else if constexpr (std::is_arithmetic_v<std::remove_cv_t<T>>) {
            char buffer[64];
            auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
            line->append(buffer, result.ptr);
        } else {
            static_assert(std::is_arithmetic_v<std::remove_cv_t<T>>, "log arguments are texts or numbers");
        }
    }

    void const* object_ = nullptr;
    void (*append_)(void const*, std::string*) = nullptr;
};

template <typename... Args>
void Logger::Log(Level level, char const* format, Args&&... args) const
{
    bool const wanted = detail::defaultFilterInstalled.load(std::memory_order_acquire)
                            ? levels_->PassesFromLowest(level)
                            : Filter(GetName(), level);
    if (wanted)
        Write(level, format, std::forward<Args>(args)...);
}

template <typename... Args>
void Logger::Write(Level level, char const* format, Args&&... args) const
{
    auto line = std::make_unique<std::string>();
    // One spare element keeps the array valid without arguments.
    Functor const functors[sizeof...(Args) + 1] = {Functor(args)..., Functor()};
    Format(line.get(), GetName(), level, format, functors, sizeof...(Args));
    Output(std::move(line), static_cast<unsigned>(level) > 15);
}

} // namespace qor::logging
