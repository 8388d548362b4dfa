// BoundedBlockingQueue: a FIFO of at most `capacity` items between any
// number of producers and one consumer. A producer that finds the queue full
// waits for room up to its time-out; the consumer never blocks. Closing
// releases every item and every waiting producer for good.
//
// Thread-safe; one recursive mutex guards everything and is released only
// while a producer waits. Must not be destroyed while a producer is inside
// Enqueue.
#pragma once

#include <halvoran/application/core/IEventGroup.h>
#include <halvoran/application/core/LogRecord.h>

#include <boost/chrono/duration.hpp>
#include <boost/chrono/system_clocks.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace Halvoran::Application::Core {

template <typename T>
class BoundedBlockingQueue {
public:
    enum Result : int { Queued = 0, Closed = 1, TimedOut = 2, Error = 3 };

    BoundedBlockingQueue(std::size_t capacity, std::string name) : m_capacity(capacity), m_name(std::move(name)) {}
    ~BoundedBlockingQueue() { Close(); }
    BoundedBlockingQueue(BoundedBlockingQueue const&) = delete;
    BoundedBlockingQueue& operator=(BoundedBlockingQueue const&) = delete;

    // 0 queued, 1 closed, 2 no room within timeoutMs (negative: no limit),
    // 3 the wait failed. The item is released unless queued.
    int Enqueue(T item, int timeoutMs)
    {
        boost::unique_lock<boost::recursive_mutex> lock(m_mutex);
        if (IsClosed()) {
            Record(QZLS_DEBUG, "' - Failed waiting to enqueue as the queue was closed");
            return Closed;
        }
        // One deadline for the whole wait: wake-ups without room must not
        // start the time-out again.
        auto const deadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(timeoutMs);
        try {
            while (m_items.size() == m_capacity) {
                if (timeoutMs < 0) {
                    m_condition.wait(lock);
                } else if (m_condition.wait_until(lock, deadline) == boost::cv_status::timeout) {
                    if (m_items.size() == m_capacity && !IsClosed()) {
                        Record(QZLS_DEBUG, "' - Failed waiting to enqueue due to timeout");
                        return TimedOut;
                    }
                }
                if (IsClosed()) {
                    Record(QZLS_DEBUG, "' - Failed waiting to enqueue as the queue was closed (post wait)");
                    return Closed;
                }
            }
        } catch (std::exception const& error) {
            Record(QZLS_WARN, std::string("' - Failed waiting to enqueue due to error: ") + error.what());
            m_condition.notify_all();
            return Error;
        } catch (...) {
            Record(QZLS_WARN, "' - Failed waiting to enqueue due to unknown error");
            m_condition.notify_all();
            return Error;
        }
        m_items.push_back(std::move(item));
        if (m_items.size() == 1) {
            if (m_eventGroup) {
                m_eventGroup->Set(m_eventIndex);
            }
            m_condition.notify_all();
        }
        return Queued;
    }

    // Takes the oldest item; false when the queue is empty or closed.
    bool TryDequeue(T& out)
    {
        boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
        if (IsClosed() || m_items.empty()) {
            return false;
        }
        bool const wasFull = m_items.size() == m_capacity;
        out = std::move(m_items.front());
        m_items.pop_front();
        if (wasFull) {
            m_condition.notify_all();
        }
        if (m_items.empty() && m_eventGroup) {
            m_eventGroup->Reset(m_eventIndex);
        }
        return true;
    }

    bool IsClosed() const
    {
        boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
        return m_closed;
    }

    void Close()
    {
        std::deque<T> released;
        {
            boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
            if (m_closed) {
                return;
            }
            m_closed = true;
            released.swap(m_items);
            if (m_eventGroup) {
                m_eventGroup->Reset(m_eventIndex);
            }
            m_condition.notify_all();
        }
        // Items go outside the lock: their destructors may call back in.
    }

private:
    void Record(QzLogSeverity severity, std::string const& text) const
    {
        WriteLogRecord(severity, [&] { return "BoundedBlockingQueue::Enqueue - Queue '" + m_name + text; });
    }

    std::deque<T> m_items;
    std::size_t m_capacity;
    mutable boost::recursive_mutex m_mutex;
    boost::condition_variable_any m_condition;
    bool m_closed = false;
    std::shared_ptr<IEventGroup> m_eventGroup;
    long m_eventIndex = 0;
    std::string m_name;
};

} // namespace Halvoran::Application::Core
