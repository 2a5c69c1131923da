// The document renderer's side of decoration changes: the pages' decoration maps are dropped.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

void DocRenderImpl::dropDecorationMaps() {
    if (const auto& cache = getPageCache()) cache->invalidateDecorationMap();
    if (const auto page = getCurrentPage().getRenderDocPage()) page->releaseDecorationMap();
}

}  // namespace qz
