// Iterators over the objects of a container. Each holds a generator that
// yields the next object and the object it stands on; a null current object
// is the end. They know nothing of the container they walk: the container
// must not change while they are in use, on any thread.
#pragma once

#include <qor/object/Export.h>
#include <qor/type/Traits.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <type_traits>
#include <utility>

namespace qor::object {

class Object;

namespace container {

namespace detail {

template <typename ObjectType>
class BasicIterator {
public:
    using Generator = std::function<std::shared_ptr<ObjectType>()>;

    BasicIterator() noexcept = default;
    BasicIterator(Generator next, std::shared_ptr<ObjectType> current) noexcept
        : next_(std::move(next)), current_(std::move(current))
    {
    }
    BasicIterator(BasicIterator const&) = default;
    BasicIterator(BasicIterator&& other) noexcept
        : next_(std::exchange(other.next_, {})), current_(std::exchange(other.current_, {}))
    {
    }
    BasicIterator& operator=(BasicIterator other) noexcept
    {
        swap(*this, other);
        return *this;
    }
    ~BasicIterator() = default;

    friend void swap(BasicIterator& a, BasicIterator& b) noexcept
    {
        std::swap(a.next_, b.next_);
        std::swap(a.current_, b.current_);
    }

    explicit operator bool() const noexcept { return current_ != nullptr; }

    // Iterators are equal when they stand on the same object.
    friend bool operator==(BasicIterator const& a, BasicIterator const& b) noexcept
    {
        return a.current_ == b.current_;
    }

    ObjectType& operator*() const noexcept { return *current_; }
    std::shared_ptr<ObjectType> operator->() const noexcept { return current_; }

    // Throws std::bad_function_call without a generator; nothing changes then.
    BasicIterator& operator++()
    {
        current_ = next_();
        return *this;
    }
    BasicIterator operator++(int)
    {
        BasicIterator before(*this);
        ++*this;
        return before;
    }

    Generator const& GetGenerator() const noexcept { return next_; }
    std::shared_ptr<ObjectType> const& GetCurrent() const noexcept { return current_; }

private:
    Generator next_;
    std::shared_ptr<ObjectType> current_;
};

} // namespace detail

class ConstIterator : public detail::BasicIterator<Object const> {
public:
    using BasicIterator::BasicIterator;
};

class Iterator : public detail::BasicIterator<Object> {
public:
    using BasicIterator::BasicIterator;

    // A constant iterator on the same object that continues the sequence
    // independently of this one.
    operator ConstIterator() const
    {
        if (!GetGenerator())
            return ConstIterator({}, GetCurrent());
        return ConstIterator([next = GetGenerator()]() -> std::shared_ptr<Object const> { return next(); },
                             GetCurrent());
    }
};

QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, ConstIterator const& iterator);
QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, Iterator const& iterator);

namespace detail {

template <typename Position>
decltype(auto) ObjectAt(Position const& position)
{
    if constexpr (requires { position->second; })
        return (position->second);
    else
        return (*position);
}

template <typename Result, typename Container>
Result MakeBegin(Container& container)
{
    using Pointer = decltype(std::declval<Result>().GetCurrent());
    using Plain = std::remove_cvref_t<Pointer>;
    auto position = container.begin();
    auto const end = container.end();
    Plain current = position == end ? Plain() : Plain(ObjectAt(position));
    // The generator keeps its own positions, so copies advance independently.
    return Result(
        [position, end]() mutable -> Plain {
            if (position == end || ++position == end)
                return Plain();
            return Plain(ObjectAt(position));
        },
        std::move(current));
}

} // namespace detail

// An iterator on the first object of a sequence or of a map's mapped values.
template <typename Container>
Iterator Begin(Container& container)
{
    return detail::MakeBegin<Iterator>(container);
}

template <typename Container>
ConstIterator Begin(Container const& container)
{
    return detail::MakeBegin<ConstIterator>(container);
}

// The end of a map: it stays at the end when advanced.
template <typename Container>
Iterator End(Container&)
{
    return Iterator([]() -> std::shared_ptr<Object> { return nullptr; }, nullptr);
}

template <typename Container>
ConstIterator End(Container const&)
{
    return ConstIterator([]() -> std::shared_ptr<Object const> { return nullptr; }, nullptr);
}

} // namespace container
} // namespace qor::object
