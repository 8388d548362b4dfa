/*
 * Holds one registration as a cookie plus an unbind function, and calls that function with the
 * cookie when the handle is destroyed, if it has a function and unless Unbind already succeeded or
 * Release took the pair out. An empty handle has no record at all, and moving, swapping or
 * assigning passes the record between handles.
 */
#include "qor/type/Binding.h"

#include <ostream>

namespace qor::type {

struct Binding::Record {
    Unbinder unbind;
    unsigned int cookie;
};

Binding::Binding() noexcept = default;

Binding::Binding(Unbinder unbind, unsigned int cookie)
    : record_(std::make_unique<Record>(Record{std::move(unbind), cookie}))
{
}

Binding::Binding(Binding&& other) noexcept = default;

// Copy-and-swap: the old record ends up in other, whose destruction at return unbinds it.
Binding& Binding::operator=(Binding other) noexcept
{
    swap(*this, other);
    return *this;
}

Binding::~Binding()
{
    if (record_ && record_->unbind) {
        try {
            record_->unbind(record_->cookie);
        } catch (...) {
            // A destructor must not throw; Unbind() is the way to see errors.
        }
    }
}

void Binding::Unbind()
{
    if (!record_)
        return;
    // If unbind throws, reset is skipped, so the handle keeps its record and the destructor calls
    // unbind again.
    if (record_->unbind)
        record_->unbind(record_->cookie);
    record_.reset();
}

std::pair<unsigned int, Binding::Unbinder> Binding::Release() noexcept
{
    if (!record_)
        return {0, Unbinder()};
    auto record = std::move(record_);
    return {record->cookie, std::move(record->unbind)};
}

// Only cookies decide equality; two empty handles are equal, and an empty one never equals a
// filled one.
bool operator==(Binding const& a, Binding const& b) noexcept
{
    if (!a.record_ || !b.record_)
        return !a.record_ && !b.record_;
    return a.record_->cookie == b.record_->cookie;
}

void swap(Binding& a, Binding& b) noexcept
{
    a.record_.swap(b.record_);
}

std::ostream& operator<<(std::ostream& out, Binding const& binding)
{
    if (!binding.record_)
        return out << "null";
    return out << R"({"cookie":)" << binding.record_->cookie << R"(,"unbind":)"
               << (binding.record_->unbind ? "true" : "false") << '}';
}

} // namespace qor::type
