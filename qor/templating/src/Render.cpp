#include <qor/templating/Render.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace qor::templating {

std::string Render(std::string const& text, mstch::node const& context, Partials const& partials)
{
    // mstch's hook is a plain global: install it once, before the first
    // rendering, and afterwards only read it.
    static constinit std::atomic<bool> IsSet{false};
    static constinit std::mutex Lock;
    if (!IsSet.load(std::memory_order_acquire)) {
        std::lock_guard const guard(Lock);
        if (!IsSet.load(std::memory_order_relaxed)) {
            mstch::config::escape = [](std::string const& value) { return value; };
            IsSet.store(true, std::memory_order_release);
        }
    }
    return mstch::render(text, context, partials);
}

std::string Render(std::string const& text, mstch::map const& context, Partials const& partials)
{
    return Render(text, mstch::node(context), partials);
}

std::vector<unsigned char> EscapeSequences(std::string const& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size());
    std::size_t const n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] == '\\' && i + 1 < n) {
            if (text[i + 1] == '\\') {
                bytes.push_back('\\');
                i += 2;
                continue;
            }
            if (text[i + 1] == 'x' && i + 3 < n) {
                // The two bytes after the x, read as std::stoi reads base 16.
                char const digits[3] = {text[i + 2], text[i + 3], '\0'};
                char* end = nullptr;
                long const value = std::strtol(digits, &end, 16);
                if (end != digits) {
                    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
                    i += 4;
                    continue;
                }
            }
        }
        bytes.push_back(static_cast<unsigned char>(text[i]));
        ++i;
    }
    return bytes;
}

} // namespace qor::templating
