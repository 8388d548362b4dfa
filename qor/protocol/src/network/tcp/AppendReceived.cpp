#include "qor/protocol/network/tcp/detail/AppendReceived.h"

#include <sys/mman.h>

#include <algorithm>

namespace qor::protocol::network::tcp::detail {

namespace {

constexpr std::size_t FirstCapacity = 64 * 1024;
constexpr std::uintptr_t HugePage = 2u << 20;

// Asks for huge pages where the block spans whole ones: a body of many MiB
// then costs a page fault per 2 MiB, not per 4 KiB, and some systems make
// each fault dear. Where the kernel declines, nothing changes.
void AdviseHugePages(std::uint8_t const* data, std::size_t size)
{
    auto const start = reinterpret_cast<std::uintptr_t>(data);
    auto const begin = (start + HugePage - 1) & ~(HugePage - 1);
    auto const end = (start + size) & ~(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

void AppendReceived(std::vector<std::uint8_t>& bytes, std::uint8_t const* data, std::size_t length,
                    std::size_t limit)
{
    if (bytes.capacity() - bytes.size() < length) {
        // Capacity not yet written costs address space, not memory: growing
        // fourfold moves a large body's bytes a third of a time in all.
        auto const needed = bytes.size() + length;
        auto const capacity = std::max(needed, std::min(limit, std::max(4 * bytes.capacity(), FirstCapacity)));
        // Advised before the copy, which is the first to touch the pages.
        std::vector<std::uint8_t> grown;
        grown.reserve(capacity);
        AdviseHugePages(grown.data(), capacity);
        grown.assign(bytes.begin(), bytes.end());
        bytes = std::move(grown);
    }
    bytes.insert(bytes.end(), data, data + length);
}

} // namespace qor::protocol::network::tcp::detail
