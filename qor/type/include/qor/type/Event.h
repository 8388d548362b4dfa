// Event: an event identifier made of a type-name hash; 0 means no event.
// A plain value, safe to copy between threads.
#pragma once

#include <qor/type/Export.h>

#include <qor/hash/MurmurThree32.h>

#include <iosfwd>
#include <utility>

namespace qor::type {

class QOR_TYPE_API Event {
public:
    explicit Event(qor::hash::MurmurThree32 id) noexcept : id_(id) {}
    Event(Event const& other) noexcept = default;
    Event& operator=(Event other) noexcept
    {
        swap(*this, other);
        return *this;
    }
    ~Event() = default;

    explicit operator bool() const noexcept { return id_.GetValue() != 0; }
    qor::hash::MurmurThree32 GetTypeNameId() const noexcept { return id_; }
    bool Is(qor::hash::MurmurThree32 id) const noexcept { return id_ == id; }

    friend bool operator==(Event const& a, Event const& b) noexcept { return a.id_ == b.id_; }
    friend void swap(Event& a, Event& b) noexcept
    {
        using std::swap;
        swap(a.id_, b.id_);
    }
    // {"typename":<id>}
    QOR_TYPE_API friend std::ostream& operator<<(std::ostream& out, Event const& event);

private:
    qor::hash::MurmurThree32 id_;
};

} // namespace qor::type
