// The per-column property map of table content: the properties each column carries, merged
// as columns are met.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace qzsdk {
class __PropertyList;
}

namespace qz {

using ColumnPropertyMap = std::unordered_map<uint32_t, std::shared_ptr<qzsdk::__PropertyList>>;

// Stores the properties under the column, or applies them over the column's stored ones
// (overwriting). False only without a map.
bool mergeColumnProperties(ColumnPropertyMap* map, uint32_t column,
                           const std::shared_ptr<qzsdk::__PropertyList>& properties);
bool hasColumnProperties(const ColumnPropertyMap* map);

}  // namespace qz
