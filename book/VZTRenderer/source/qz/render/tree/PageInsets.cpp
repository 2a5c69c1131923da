// How far a page's main content lies from the page's edges, computed once when the layout
// finishes the page.
#include <algorithm>

#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The width a further page of a spread adds: its margin width, or that of its first
// scale-to-fit descendant when it is not scale-to-fit itself.
float spreadPageWidth(const Container& page) {
    const Container* shown = &page;
    if (!ContainerUtils::isScaleFitLayout(&page)) {
        if (const Container* fit = findFirstScaleFitDescendant(&page)) shown = fit;
    }
    return shown->getMarginRect().width;
}

}  // namespace

void RenderDocPage::computeContentInsets() {
    Container* content = getFirstContentContainer();
    if (content == nullptr) return;
    const Rectangle box = content->getContentRect();
    const bool withPanZoom = !ContainerUtils::isScaleFitLayout(content);
    // The chain maps the content box's own coordinates, whose origin is the box's top left
    // corner, to the page: it holds the container's place, relative shift and content offset.
    GenericMatrix33<double> toPage =
        Container::getTransformChainReversed(content, this, withPanZoom);
    const auto origin = toPage.transformPoint(static_cast<double>(box.left() - box.x),
                                              static_cast<double>(box.top() - box.y), 1.0);
    const double scaleX = toPage.m00;
    const double scaleY = toPage.m11;
    double contentWidth = std::abs(box.width) * scaleX;
    if (isSpreadPage()) {
        if (const Container* spread = findFirstSpreadDescendant(this)) {
            const auto& pages = spread->getChildren();
            for (size_t i = 1; i < pages.size(); ++i) {
                if (pages[i] != nullptr) contentWidth += spreadPageWidth(*pages[i]) * scaleX;
            }
        }
    }
    const Rectangle margins = getMarginRect();
    const double left = std::max(0.0, origin.x);
    const double top = std::max(0.0, origin.y);
    const double right = std::max(0.0, margins.right() - left - contentWidth);
    const double bottom = std::max(0.0, margins.bottom() - top - std::abs(box.height) * scaleY);
    contentInsets_ = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom)};
    contentInsetsValid_ = true;
}

bool RenderDocPage::getContentInsets(std::array<float, 4>& insets) const {
    if (!contentInsetsValid_) return false;
    insets = contentInsets_;
    return true;
}

}  // namespace qz
