// Merging the properties of table columns.
#include "qz/render/session/ColumnProperties.h"

#include <utility>
#include <vector>

#include "qzsdk/PropertyList.h"

namespace qz {

// Folds the property lists met for a table column into one list per column, in which a later value
// replaces an earlier one of the same name.
bool mergeColumnProperties(ColumnPropertyMap* map, uint32_t column,
                           const std::shared_ptr<qzsdk::__PropertyList>& properties) {
    if (map == nullptr) return false;
    const auto found = map->find(column);
    // An entry that holds null counts as absent, so a list that comes later can still take its
    // place.
    if (found == map->end() || !found->second) {
        (*map)[column] = properties;
        return true;
    }
    if (!properties) return true;
    std::vector<std::pair<qzsdk::PropertyName, qzsdk::PropertyValue>> values;
    properties->getLocalProperties(values);
    for (const auto& [name, value] : values) found->second->setProperty(name, value, true);
    return true;
}

bool hasColumnProperties(const ColumnPropertyMap* map) { return map != nullptr; }

}  // namespace qz
