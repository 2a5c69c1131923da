// The property map of the core objects: property id to value.
#include "qzsdk/CorePropertyList.h"

namespace qzsdk {

int CorePropertyList::setProperty(PropertyName name, PropertyValue const& value) {
    properties_[name] = value;
    return 0;
}

int CorePropertyList::getProperty(PropertyName name, PropertyValue& out) const {
    auto it = properties_.find(name);
    if (it == properties_.end()) return 13;
    out = it->second;
    return 0;
}

}  // namespace qzsdk
