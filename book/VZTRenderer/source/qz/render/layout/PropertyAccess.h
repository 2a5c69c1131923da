// The two property-lookup shortcuts of layout and rendering code: an unrotated view of a
// container's render properties, and a lookup through a view that applies the border-style
// rule to the four border weights.
#pragma once

#include "qz/render/content/OrientedPropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

class Container;

// An unrotated view over the container's shared render property list.
OrientedPropertyList getPropertyAccessor(const Container& container);

// The property's value through the view, or the default; a border weight reads 0 when the
// matching border style is none or hidden.
qzsdk::PropertyValue getProperty(const OrientedPropertyList& view, qzsdk::PropertyName name,
                                 const qzsdk::PropertyValue& fallback);

}  // namespace qz
