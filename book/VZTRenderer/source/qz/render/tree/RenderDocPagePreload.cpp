// Pages prepared ahead: the image loaders of the page's tree hear of it.
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

void RenderDocPage::notifyAllViewers(int notification) {
    notifyImageLoaders(notification);
}

}  // namespace qz
