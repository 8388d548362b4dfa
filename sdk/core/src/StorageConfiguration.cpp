/*
 * Builds an index configuration holding a block count for each level, and gives both configuration
 * types field-by-field equality, with != defined as its negation.
 */
#include "halvoran/application/core/storage/StorageConfiguration.h"

#include <stdexcept>

namespace Halvoran::Application::Core {

IndexConfiguration::IndexConfiguration(std::uint64_t levels) : levels(levels)
{
    // Only 2 to 5 levels are accepted. The copy below then takes the first levels entries of the
    // default table, so 3 levels take its first three counts.
    if (levels < 2 || levels > 5)
        throw std::invalid_argument("Invalid index level");
    blockCountPerLevel.assign(INDEX_DEFAULT_BLOCK_COUNT_PER_LEVEL.begin(),
                              INDEX_DEFAULT_BLOCK_COUNT_PER_LEVEL.begin() + levels);
}

bool operator==(IndexConfiguration const& a, IndexConfiguration const& b)
{
    return a.levels == b.levels && a.blockCountPerLevel == b.blockCountPerLevel;
}

bool operator!=(IndexConfiguration const& a, IndexConfiguration const& b)
{
    return !(a == b);
}

namespace Storage {

bool operator==(StorageConfiguration const& a, StorageConfiguration const& b)
{
    // Durations compare by tick count. Every listed field must match, and the nested index
    // configuration is compared through the operator== above.
    return a.storageMode == b.storageMode && a.reapTime.ticks() == b.reapTime.ticks() &&
           a.durationA.ticks() == b.durationA.ticks() && a.nanosecondsA == b.nanosecondsA &&
           a.nanosecondsB == b.nanosecondsB && a.driverType == b.driverType && a.storagePath == b.storagePath &&
           a.numberA == b.numberA && a.numberB == b.numberB && a.numberC == b.numberC &&
           a.indexMode == b.indexMode && a.indexConfiguration == b.indexConfiguration;
}

bool operator!=(StorageConfiguration const& a, StorageConfiguration const& b)
{
    return !(a == b);
}

} // namespace Storage
} // namespace Halvoran::Application::Core
