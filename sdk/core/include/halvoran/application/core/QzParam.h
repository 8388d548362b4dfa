// QzParam<T>: one transactional setting with a committed and a pending copy.
//
// Readers and writers see the pending copy; CommitChanges makes it the
// committed one and RollbackChanges restores it. Each value has its own
// reader/writer lock and never holds it while taking another, so an
// operation over several values is not atomic across them.
//
// T needs copying and operator!= (the change test); the default
// constructor also needs T's default value. A derived value may override
// HasChanges to decide what counts as a change; CommitChanges asks it.
#pragma once

#include <halvoran/application/core/IConfigurable.h>

#include <boost/thread/lock_types.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <mutex>

namespace Halvoran::Application::Core {

template <typename T>
class QzParam : public IConfigurable {
public:
    QzParam() : committed_(), pending_() {}
    explicit QzParam(T const& value) : committed_(value), pending_(value) {}

    // Reads the source without its lock: copy a value only while no other
    // thread changes it.
    QzParam(QzParam const& other) : IConfigurable(other), committed_(other.committed_), pending_(other.pending_) {}
    QzParam& operator=(QzParam const&) = delete;

    ~QzParam() override = default;

    T Value() const
    {
        boost::shared_lock<boost::shared_mutex> lock(mutex_);
        return pending_;
    }

    void SetValue(T const& value)
    {
        std::unique_lock<boost::shared_mutex> lock(mutex_);
        pending_ = value;
    }

    bool HasChanges() const override
    {
        boost::shared_lock<boost::shared_mutex> lock(mutex_);
        return committed_ != pending_;
    }

    void CommitChanges() override
    {
        if (!HasChanges())
            return;
        std::unique_lock<boost::shared_mutex> lock(mutex_);
        committed_ = pending_;
    }

    void RollbackChanges() override
    {
        std::unique_lock<boost::shared_mutex> lock(mutex_);
        pending_ = committed_;
    }

    // Compares pending copies only.
    bool operator==(QzParam const& other) const
    {
        T const theirs = other.Value();
        return Value() == theirs;
    }

protected:
    // For derived change tests, which hold the shared lock while reading.
    T const& Committed() const { return committed_; }
    T const& Pending() const { return pending_; }
    boost::shared_mutex& Mutex() const { return mutex_; }

private:
    T committed_;
    T pending_;
    mutable boost::shared_mutex mutex_;
};

} // namespace Halvoran::Application::Core
