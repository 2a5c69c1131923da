// Fitting the document renderer's page to its view after each navigation.
#include <algorithm>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

// Scales the page evenly so that its content fits both the set page width and height, and returns
// true only when the transform changed: content of 800 by 1000 in a page of 400 by 600 gives
// min(0.6, 0.5) = 0.5.
bool DocRenderImpl::fitPageToViewport(RenderDocPage* root) {
    const auto settings = getLayoutSettings();
    if (!fitToViewport_ || root == nullptr || !settings || !settings->pageWidth.set ||
        !settings->pageHeight.set) {
        return false;
    }
    const AvailableSize content = root->getContentRectSize();
    // Written as a negation so that a NaN size is refused along with zero and negative ones,
    // before the divisions.
    if (!(content.width > 0.0f && content.height > 0.0f)) return false;
    const float scale = std::min(static_cast<float>(settings->pageHeight.value) / content.height,
                                 static_cast<float>(settings->pageWidth.value) / content.width);
    const TransformRecord& now = root->getTransform();
    if (now.a == scale && now.d == scale) return false;
    // The origin stays where it was.
    root->setLinearTransform(scale, 0.0f, 0.0f, scale);
    if (const auto set = root->getPageState()) set->setPendingDrawing(false);
    return true;
}

}  // namespace qz
