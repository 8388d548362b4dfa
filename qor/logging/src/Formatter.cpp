/*
 * Builds the text of each record. The default Formatter writes the cached local time, the level
 * text and the logger name, each followed by "|", then passes the message to RawFormatter, which
 * replaces "%n%" with argument n through its Functor. The hook lives in a slot that starts out
 * holding Formatter. Logger::Format calls Formatter directly while the slot is marked default, and
 * calls the stored function otherwise. SetFormatter with an empty function restores that default.
 */
#include "qor/logging/Formatter.h"

#include "qor/logging/LowResolutionClock.h"

#include "Slot.h"

#include <cstring>

namespace qor::logging {
namespace {

detail::Slot<FormatterFunction>& FormatterSlot()
{
    static detail::Slot<FormatterFunction> slot(&Formatter);
    return slot;
}

// The clock starts with the first record that reaches the default formatter.
void ComposeTime(std::string* line)
{
    // A function-local static: it is built once, even when several threads format their first
    // record together, and it is destroyed with the other statics.
    static LowResolutionClock const clock;
    clock.AppendTime(line);
}

std::string const& LevelText(Level level)
{
    // Returns a reference into the table, so a record copies no level string.
    auto const& map = qor::type::Strings<Level>::GetMap();
    auto const found = map.find(level);
    if (found == map.end())
        qor::type::ToString(level);  // throws the table's own error
    return found->second;
}

void WriteBadFormat(std::string* line, char const* format, boost::span<Logger::Functor const> args)
{
    // This is assign, not append: whatever the line already held, time and name included, is
    // dropped. For example, "a %x" with the argument 7 yields ERROR: "a %x": 7.
    line->assign("ERROR: \"");
    line->append(format);
    line->append("\": ");
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i != 0)
            line->append(", ");
        args[i](line);
    }
}

} // namespace

void Formatter(std::string* line, Name const& name, Level level, char const* format, Logger::Functor const* args,
               unsigned long count)
{
    std::string const& level_text = LevelText(level);
    // One allocation for the usual record instead of a growth step per append.
    line->reserve(line->size() + 96 + name.GetText().size() + std::strlen(format));
    ComposeTime(line);
    line->push_back('|');
    line->append(level_text);
    line->push_back('|');
    line->append(name.GetText());
    line->push_back('|');
    RawFormatter(line, format, boost::span<Logger::Functor const>(args, count));
}

void RawFormatter(std::string* line, char const* format, boost::span<Logger::Functor const> args)
{
    char const* p = format;
    // Example: "%0% of %1%%%" with the arguments "a" and "b" gives "a of b%".
    while (*p != '\0') {
        char const* const percent = std::strchr(p, '%');
        if (percent == nullptr) {
            line->append(p);
            return;
        }
        line->append(p, percent);
        p = percent + 1;
        if (*p == '%') {
            line->push_back('%');
            ++p;
            continue;
        }
        // A lone "%" at the end of the format also ends up here, since the terminating zero is not
        // a digit.
        if (*p < '0' || *p > '9')
            return WriteBadFormat(line, format, args);
        std::size_t index = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            // Saturate: any index at or beyond the count is bad anyway.
            index = index > args.size() ? index : index * 10 + static_cast<std::size_t>(*p - '0');
        }
        // Rejects a missing closing "%" such as "%1x", and an index past the arguments such as
        // "%2%" with two arguments.
        if (*p != '%' || index >= args.size())
            return WriteBadFormat(line, format, args);
        args[index](line);
        ++p;
    }
}

void SetFormatter(FormatterFunction formatter)
{
    if (formatter)
        FormatterSlot().Store(std::move(formatter), false);
    else
        FormatterSlot().Store(&Formatter, true);
}

Hook<FormatterFunction>& GetFormatter()
{
    static constinit Hook<FormatterFunction> hook(&SetFormatter, [] { return *FormatterSlot().Load(); });
    return hook;
}

void Logger::Format(std::string* line, Name const& name, Level level, char const* format, Functor const* args,
                    unsigned long count) const
{
    auto& slot = FormatterSlot();
    if (slot.IsDefault())
        return Formatter(line, name, level, format, args, count);
    (*slot.Load())(line, name, level, format, args, count);
}

} // namespace qor::logging
