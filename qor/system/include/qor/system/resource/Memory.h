// Memory: a snapshot of the machine's memory and of this process's use, from
// sysinfo, <proc root>/meminfo and <proc root>/self/status, refreshed by
// Update. Byte counts. No lock: do not update while another thread reads.
#pragma once

#include <qor/system/Export.h>

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>

namespace qor::system::resource {

class QOR_SYSTEM_API Memory {
public:
    // Takes the first snapshot; std::system_error when sysinfo fails.
    Memory();
    // Builds a fresh monitor and exchanges it with `other`, which keeps working.
    Memory(Memory&& other);
    Memory& operator=(Memory other) noexcept;
    ~Memory();

    void Update();

    std::uint64_t GetVirtualTotal() const noexcept;
    std::uint64_t GetVirtualInUse() const noexcept;
    std::uint64_t GetVirtualProcess() const noexcept;
    std::uint64_t GetPhysicalTotal() const noexcept;
    std::uint64_t GetPhysicalInUse() const noexcept;
    std::uint64_t GetPhysicalProcess() const noexcept;

    // {"virtual": {"total", "in_use", "process"}, "physical": {"total", "in_use", "process"}}
    boost::json::object ToJson() const;

    QOR_SYSTEM_API friend void swap(Memory& a, Memory& b) noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::system::resource
