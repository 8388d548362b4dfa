// Binding: a move-only handle that undoes a registration when it goes away.
//
// Code that registers a callback hands out a Binding holding an `unbind`
// function and the cookie that names the registration. The handle ends in one
// of three ways: destruction or assignment over it (unbind runs, its errors
// are dropped), Unbind() (unbind runs, its errors reach the caller) or
// Release() (nothing runs, the caller takes over). Not thread-safe: one
// thread uses a handle at a time.
#pragma once

#include <qor/type/Export.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <utility>

namespace qor::type {

class QOR_TYPE_API Binding {
public:
    using Unbinder = std::function<void(unsigned int)>;

    Binding() noexcept;
    // The handle is non-empty even when `unbind` is empty.
    Binding(Unbinder unbind, unsigned int cookie);
    Binding(Binding&& other) noexcept;
    Binding(Binding const&) = delete;
    // By value: the binding held before is released when the argument dies.
    Binding& operator=(Binding other) noexcept;
    ~Binding();

    // Runs unbind(cookie) and empties the handle; when unbind throws, the
    // exception reaches the caller and the handle is left as it was.
    void Unbind();

    // Gives up the registration without running anything.
    std::pair<unsigned int, Unbinder> Release() noexcept;

    explicit operator bool() const noexcept { return record_ != nullptr; }

    // Two non-empty handles are equal when their cookies are; functions are not compared.
    QOR_TYPE_API friend bool operator==(Binding const& a, Binding const& b) noexcept;
    QOR_TYPE_API friend void swap(Binding& a, Binding& b) noexcept;
    // "null", or {"cookie":<n>,"unbind":true|false}.
    QOR_TYPE_API friend std::ostream& operator<<(std::ostream& out, Binding const& binding);

private:
    struct Record;
    std::unique_ptr<Record> record_;
};

} // namespace qor::type
