/*
 * Samples system-wide and per-process memory figures, in bytes, into an Impl held behind a
 * pointer. Impl::Update takes the virtual totals (RAM plus swap) from sysinfo, the physical total
 * and availability from the host's meminfo file, and the process sizes from the process's own
 * status file. The constructor and Update take a sample; the getters only read it and report 0
 * when no Impl is held.
 */
#include "qor/system/resource/Memory.h"

#include "HostFiles.h"
#include "resource/ParseProcFile.h"

#include <optional>

#include <cerrno>
#include <system_error>

#include <sys/sysinfo.h>

namespace qor::system::resource {

struct Memory::Impl {
    void Update()
    {
        struct sysinfo info {};
        if (::sysinfo(&info) != 0)
            throw std::system_error(errno, std::system_category(), "Failed to get system memory information");
        // sysinfo counts in units of mem_unit bytes, and widening to 64 bits first keeps the sums
        // from overflowing. Example: totalram 1000 plus totalswap 500 with mem_unit 4096 gives
        // 6144000.
        std::uint64_t const unit = info.mem_unit;
        virtualTotal = (std::uint64_t{info.totalram} + info.totalswap) * unit;
        virtualInUse = (std::uint64_t{info.totalram} + info.totalswap - info.freeram - info.freeswap) * unit;

        std::optional<std::uint64_t> available;
        std::optional<std::uint64_t> freeable;
        // Any key other than MemTotal and MemAvailable is MemFree, Buffers or Cached, and these
        // are summed. Values are already in bytes because ParseProcFile scales kB.
        for (auto const& [key, value] : detail::ParseProcFile(
                 host::ProcFile("/meminfo"), {"MemTotal", "MemAvailable", "MemFree", "Buffers", "Cached"})) {
            if (key == "MemTotal")
                physicalTotal = value;
            else if (key == "MemAvailable")
                available = value;
            else
                freeable = freeable.value_or(0) + value;
        }
        // Kernels before MemAvailable existed: free, buffers and cache are what can be had.
        if (!available)
            available = freeable;
        // Clamped at 0 so that available above total cannot wrap; if neither value was found,
        // physicalInUse keeps its earlier value.
        if (available)
            physicalInUse = physicalTotal > *available ? physicalTotal - *available : 0;

        // A key missing from the file leaves the field from the previous Update untouched.
        for (auto const& [key, value] : detail::ParseProcFile(host::ProcFile("/self/status"), {"VmSize", "VmRSS"})) {
            if (key == "VmSize")
                virtualProcess = value;
            else
                physicalProcess = value;
        }
    }

    std::uint64_t virtualTotal = 0;
    std::uint64_t virtualInUse = 0;
    std::uint64_t virtualProcess = 0;
    std::uint64_t physicalTotal = 0;
    std::uint64_t physicalInUse = 0;
    std::uint64_t physicalProcess = 0;
};

Memory::Memory()
{
    // Update runs on a local Impl, so impl_ is set only once a full sample has succeeded.
    auto impl = std::make_unique<Impl>();
    impl->Update();
    impl_ = std::move(impl);
}

// Delegating to Memory() takes a fresh sample first; after the swap, `other` holds that fresh
// Impl.
Memory::Memory(Memory&& other) : Memory()
{
    swap(*this, other);
}

// Taking the argument by value and swapping means the old Impl is destroyed with `other` on
// return.
Memory& Memory::operator=(Memory other) noexcept
{
    swap(*this, other);
    return *this;
}

Memory::~Memory() = default;

void swap(Memory& a, Memory& b) noexcept
{
    a.impl_.swap(b.impl_);
}

void Memory::Update()
{
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    impl_->Update();
}

std::uint64_t Memory::GetVirtualTotal() const noexcept
{
    return impl_ ? impl_->virtualTotal : 0;
}

std::uint64_t Memory::GetVirtualInUse() const noexcept
{
    return impl_ ? impl_->virtualInUse : 0;
}

std::uint64_t Memory::GetVirtualProcess() const noexcept
{
    return impl_ ? impl_->virtualProcess : 0;
}

std::uint64_t Memory::GetPhysicalTotal() const noexcept
{
    return impl_ ? impl_->physicalTotal : 0;
}

std::uint64_t Memory::GetPhysicalInUse() const noexcept
{
    return impl_ ? impl_->physicalInUse : 0;
}

std::uint64_t Memory::GetPhysicalProcess() const noexcept
{
    return impl_ ? impl_->physicalProcess : 0;
}

boost::json::object Memory::ToJson() const
{
    return {
        {"virtual", {{"total", GetVirtualTotal()}, {"in_use", GetVirtualInUse()}, {"process", GetVirtualProcess()}}},
        {"physical",
         {{"total", GetPhysicalTotal()}, {"in_use", GetPhysicalInUse()}, {"process", GetPhysicalProcess()}}},
    };
}

} // namespace qor::system::resource
