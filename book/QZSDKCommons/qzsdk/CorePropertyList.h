// The property map of the core objects: property id to value.
#pragma once

#include <unordered_map>

#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class CorePropertyList {
  public:
    CorePropertyList() : properties_(10) {}
    virtual ~CorePropertyList() = default;

    // Replaces or inserts; 0.
    int setProperty(PropertyName name, PropertyValue const& value);
    // 0 with a copy of the value, 13 when absent (out unchanged).
    int getProperty(PropertyName name, PropertyValue& out) const;
    std::unordered_map<PropertyName, PropertyValue> const& properties() const {
        return properties_;
    }

  private:
    std::unordered_map<PropertyName, PropertyValue> properties_;
};

}  // namespace qzsdk
