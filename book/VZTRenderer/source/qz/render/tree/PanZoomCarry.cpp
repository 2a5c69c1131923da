// Carrying a page's zoom and pan over to a new layout of the same page.
#include <cmath>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/PanZoomNavigator.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Serves two tests: an old scale this close to zero is not carried at all, and a new scale this
// close to the requested one counts as taken as asked.
constexpr double kCarryTolerance = 0.0001;

// Where an offset falls along one axis of the old view: the share of the leading and trailing
// margins it has crossed and its place inside the centred content.
struct CarryAxis {
    double lead = 0.0;
    double trail = 0.0;
    double position = 0.0;
};

// Cuts the axis into a leading margin m, the centred content and a trailing margin m. With
// viewport 1000 and centring 600, m is 200: offset 100 gives lead 0.5, offset 500 gives lead 1 and
// position 300, offset 900 gives lead 1, position 600 and trail 0.5.
CarryAxis splitCarryAxis(double offset, double viewport, double centring) {
    const double m = (viewport - centring) * 0.5;
    CarryAxis axis;
    if (offset < m) {
        // Content as wide as the viewport leaves m at 0, so the shares stay 0 instead of dividing
        // by it.
        axis.lead = m != 0.0 ? offset / m : 0.0;
    } else if (offset <= m + centring) {
        axis.lead = 1.0;
        axis.position = offset - m;
    } else {
        axis.lead = 1.0;
        axis.trail = m != 0.0 ? (offset - m - centring) / m : 0.0;
        axis.position = centring;
    }
    return axis;
}

bool publisherPanelsOf(const Container* root) {
    const DocumentRender* renderer = root->getDocumentRender();
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    return document != nullptr && document->hasPublisherPanels();
}

}  // namespace

void ContainerUtils::updatePanZoom(Container* newRoot, Container* oldRoot) {
    if (newRoot == nullptr || oldRoot == nullptr) return;
    Container* fresh = newRoot->findFirstWithComponent();
    Container* old = oldRoot->findFirstWithComponent();
    if (fresh == nullptr || old == nullptr || old->getParent() == nullptr) return;
    const std::shared_ptr<PanZoomViewport>& to = fresh->getPanZoomHandler();
    const std::shared_ptr<PanZoomViewport>& from = old->getPanZoomHandler();
    if (!to || !from) return;
    // Books with their own panels go back to the renderer's panel anchor instead.
    if (publisherPanelsOf(newRoot)) {
        auto* page = dynamic_cast<RenderDocPage*>(newRoot);
        DocumentRender* renderer = newRoot->getDocumentRender();
        if (page != nullptr && renderer != nullptr && page->getNavigationHandler())
            page->getNavigationHandler()->scrollToElement(renderer->getLastPosition());
        return;
    }
    const double s = from->getScale();
    const auto [ox, oy] = from->getOffset();
    // An unzoomed, unscrolled old view has nothing to carry, and the new handler keeps its state.
    if (s == 1.0 && ox == 0.0 && oy == 0.0) return;
    // The scale is a divisor further down; the negated test also turns away a NaN.
    if (!(std::fabs(s) > kCarryTolerance)) return;
    const auto [voW, voH] = from->getViewportSize();
    const auto [vnW, vnH] = to->getViewportSize();
    Point co = from->getCentringOffset();
    Point cn = to->getCentringOffset();
    double x = ox;
    double y = oy;
    if (co.x == 0.0f && co.y == 0.0f && cn.x == 0.0f && cn.y == 0.0f) {
        // Keeps the magnified width: an old viewport of 800 at scale 2 becomes scale 4 in a
        // viewport of 400. A scale of exactly 1 stays 1 whatever the widths.
        const double scale = s == 1.0 || vnW == 0.0 ? 1.0 : (voW / vnW) * s;
        to->zoomTo(scale, std::nullopt, 0, true);
        const double actual = to->getScale();
        // The handler may settle on another scale than asked. Then the offset shrinks or grows
        // with the magnified width: 400 at scale 3 against 800 at scale 2 gives a factor of 0.75.
        if (std::fabs(actual - scale) >= kCarryTolerance && voW != 0.0) {
            const double factor = (vnW * actual) / (voW * s);
            x *= factor;
            y *= factor;
        }
    } else {
        // A side without centring counts its whole viewport as content, which makes its margins
        // zero.
        if (co.x == 0.0f && co.y == 0.0f)
            co = Point{static_cast<float>(voW), static_cast<float>(voH)};
        if (cn.x == 0.0f && cn.y == 0.0f)
            cn = Point{static_cast<float>(vnW), static_cast<float>(vnH)};
        // Offsets are in magnified units, so they are divided by the old scale before being
        // compared with the viewport.
        const CarryAxis ax = splitCarryAxis(x / s, voW, co.x);
        const CarryAxis ay = splitCarryAxis(y / s, voH, co.y);
        // The width ratio of the contents serves both axes. Content going from 600 to 300 gives r
        // = 0.5, so scale 2 becomes 4 and the magnified content stays 1200 wide.
        const double r = co.x != 0.0f ? cn.x / co.x : 1.0;
        const double scale = s == 1.0 || r == 0.0 ? 1.0 : s / r;
        to->zoomTo(scale, std::nullopt, 0, true);
        const double taken = to->getScale();
        // Margin shares are applied to the new margins and the content position is resized by r,
        // then all is magnified by the scale really taken. With vnW 500, cn.x 300, r 0.5, lead 1,
        // trail 0.5 and position 600, that is (1.5 * 100 + 300) * taken.
        x = ((ax.lead + ax.trail) * (vnW - cn.x) * 0.5 + r * ax.position) * taken;
        y = ((ay.lead + ay.trail) * (vnH - cn.y) * 0.5 + r * ay.position) * taken;
    }
    const float oldW = oldRoot->getBorderBoxWidth(), oldH = oldRoot->getBorderBoxHeight();
    const float newW = newRoot->getBorderBoxWidth(), newH = newRoot->getBorderBoxHeight();
    // Going from a tall page to a wide one takes off the old container's page origin; the opposite
    // change adds the new one's. A square page counts as tall.
    if (!(oldW > oldH) && newW > newH) {
        const Point origin = Container::getPageOrigin(old);
        x -= origin.x;
        y -= origin.y;
    } else if (oldW > oldH && !(newW > newH)) {
        const Point origin = Container::getPageOrigin(fresh);
        x += origin.x;
        y += origin.y;
    }
    // Scrolling has to follow zoomTo, because the offset was worked out from the scale the handler
    // reports afterwards.
    to->scrollTo(Point{static_cast<float>(x), static_cast<float>(y)}, 0, true);
}

}  // namespace qz
