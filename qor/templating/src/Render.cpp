#include <qor/templating/Render.h>

#include <render_context.hpp>
#include <template_type.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::templating {

namespace {

using Templates = std::map<std::string, mstch::template_type>;

// Follows the partial tags of a template through the partials, reading tags
// and delimiter changes with mstch's own tokenizer.
class PartialNesting {
public:
    explicit PartialNesting(Partials const& partials) : partials_(partials) {}

    // Whether no chain of partials from `text` is longer than MaxPartialDepth.
    bool Bounded(std::string const& text)
    {
        for (auto const* name : Included(text)) {
            if (!Height(*name))
                return false;
        }
        return true;
    }

private:
    // The partials that `text` includes and that exist (a missing one renders as nothing).
    std::vector<std::string const*> Included(std::string const& text) const
    {
        std::vector<std::string const*> names;
        for (auto const& token : mstch::template_type(text)) {
            if (token.token_type() != mstch::token::type::partial)
                continue;
            if (auto const found = partials_.find(token.name()); found != partials_.end())
                names.push_back(&found->first);
        }
        return names;
    }

    // The longest chain of partials below `name`, `path_` holding the chain
    // above it; none when the chain is endless or too long.
    std::optional<std::size_t> Height(std::string const& name)
    {
        if (auto const known = heights_.find(name); known != heights_.end()) {
            if (path_.size() + 1 + known->second > MaxPartialDepth)
                return std::nullopt;
            return known->second;
        }
        if (path_.size() == MaxPartialDepth || std::find(path_.begin(), path_.end(), name) != path_.end())
            return std::nullopt;
        path_.push_back(name);
        std::size_t height = 0;
        for (auto const* child : Included(partials_.at(name))) {
            auto const below = Height(*child);
            if (!below)
                return std::nullopt;
            height = std::max(height, 1 + *below);
        }
        path_.pop_back();
        heights_.emplace(name, height);
        return height;
    }

    Partials const& partials_;
    std::vector<std::string> path_;
    std::map<std::string, std::size_t> heights_;
};

// The name of the context value that ends a too deep chain of partials.
constexpr char kTooDeep[] = "\x01partial-depth";

std::string Levelled(std::size_t level, std::string const& name)
{
    return std::to_string(level) + ':' + name;
}

// A copy of `original` at nesting `level` whose partial tags name the copies
// one level deeper, or, at the last level, the value that throws.
mstch::template_type Levelled(mstch::template_type const& original, std::size_t level)
{
    mstch::template_type copy;
    for (auto const& token : original) {
        if (token.token_type() != mstch::token::type::partial) {
            copy << token;
            continue;
        }
        mstch::token tag(level == MaxPartialDepth ? std::string("{{") + kTooDeep + "}}"
                                                  : "{{>" + Levelled(level + 1, token.name()) + "}}",
                         2, 2);
        tag.partial_prefix(token.partial_prefix());
        tag.eol(token.eol());
        copy << tag;
    }
    return copy;
}

// mstch renders each partial by recursion and has no limit of its own: the
// partials are given as one copy per nesting level, and a tag below the last
// level renders a value that throws.
std::string RenderWithDepthLimit(std::string const& text, mstch::node const& context, Partials const& partials)
{
    Templates levelled;
    for (auto const& [name, body] : partials) {
        mstch::template_type const parsed(body);
        for (std::size_t level = 1; level <= MaxPartialDepth; ++level)
            levelled.emplace(Levelled(level, name), Levelled(parsed, level));
    }
    mstch::render_context renderer(context, levelled);
    mstch::node const limit = mstch::map{{kTooDeep, mstch::lambda([]() -> mstch::node {
        throw std::invalid_argument("Mustache partials nest deeper than " + std::to_string(MaxPartialDepth) +
                                    " levels");
    })}};
    mstch::render_context::push const scope(renderer, limit);
    return renderer.render(Levelled(mstch::template_type(text), 0));
}

} // namespace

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
    if (!partials.empty() && !PartialNesting(partials).Bounded(text))
        return RenderWithDepthLimit(text, context, partials);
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
