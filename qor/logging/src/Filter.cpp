#include "qor/logging/Filter.h"

#include "LoggerImpl.h"
#include "Slot.h"

namespace qor::logging {

namespace detail {
constinit std::atomic<bool> defaultFilterInstalled{true};
} // namespace detail

namespace {

// Built while the library loads; the slot is filled and restored from it.
FilterFunction const DefaultFilterFunc(&ExactOrGreaterFilter);

detail::Slot<FilterFunction>& FilterSlot()
{
    // Not from DefaultFilterFunc: the slot may be reached during another
    // library's static initialisation, in whatever order.
    static detail::Slot<FilterFunction> slot(&ExactOrGreaterFilter);
    return slot;
}

} // namespace

bool ExactOrGreaterFilter(Name const&, Level level, Levels const& levels) noexcept
{
    return levels.PassesFromLowest(level);
}

void SetFilter(FilterFunction filter)
{
    bool const is_default = !filter;
    if (filter)
        FilterSlot().Store(std::move(filter), false);
    else
        FilterSlot().Store(DefaultFilterFunc, true);
    detail::defaultFilterInstalled.store(is_default, std::memory_order_release);
}

Hook<FilterFunction>& GetFilter()
{
    static constinit Hook<FilterFunction> hook(&SetFilter, [] { return *FilterSlot().Load(); });
    return hook;
}

bool Logger::Filter(Name const& name, Level level) const
{
    auto& slot = FilterSlot();
    if (slot.IsDefault())
        return ExactOrGreaterFilter(name, level, impl_->levels);
    return (*slot.Load())(name, level, impl_->levels);
}

} // namespace qor::logging
