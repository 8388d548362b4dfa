// IndexConfiguration: the levels of a recording index and the block count of
// each level.
#pragma once

#include <cstdint>
#include <vector>

namespace Halvoran::Application::Core {

enum class IndexMode : std::int32_t {
    SourceTime = 1,
    StorageTime = 2,
};

struct IndexConfiguration {
    static inline std::vector<std::uint64_t> const INDEX_DEFAULT_BLOCK_COUNT_PER_LEVEL{1, 64, 2048, 32768, 262144};

    // levels must lie in 2..5 (std::invalid_argument "Invalid index level");
    // the block counts are the defaults of the first `levels` levels.
    explicit IndexConfiguration(std::uint64_t levels);

    std::uint64_t levels;
    std::vector<std::uint64_t> blockCountPerLevel;
};

bool operator==(IndexConfiguration const& a, IndexConfiguration const& b);
bool operator!=(IndexConfiguration const& a, IndexConfiguration const& b);

} // namespace Halvoran::Application::Core
