// The unrotated view of a render container's style.
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/Container.h"

namespace qz {

OrientedPropertyList::OrientedPropertyList(Container const& container)
    : list_(container.getPropertyList()) {}

}  // namespace qz
