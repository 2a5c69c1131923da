// The document renderer's back link: a link a viewer asks for is followed with the position to
// return to recorded; the page that shows that position highlights the link back and draws its
// icon; a tap on the icon follows the link back; leaving the page clears it.
#include <algorithm>
#include <memory>

#include "qz/render/kinds/BackLinkState.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/document/LinkEvents.h"
#include "qz/render/layout/RenderSupport.h"
#include "qz/base/RenderLog.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The kind of a pending link that asks for a jump.
constexpr int32_t kPendingLinkJump = 2;

// The squared distance from the point to the rectangle (0 inside).
float backLinkDistanceSquared(const Point& p, const Rectangle& r) {
    const float dx = std::max({r.left() - p.x, 0.0f, p.x - r.right()});
    const float dy = std::max({r.top() - p.y, 0.0f, p.y - r.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

bool DocRenderImpl::followLinkWithBackLink(const qzsdk::Position& position) {
    IDocument* document = getDocument();
    backLink_->set(position, 1, document != nullptr && document->isRightToLeft());
    return goToPosition(position);
}

bool DocRenderImpl::takeViewerPendingLink() {
    if (!activeViewer_) return false;
    const PendingLink asked = activeViewer_->getPendingLink();
    if (asked.kind != kPendingLinkJump) return false;
    if (asked.passOn) {
        pendingLink_.kind = kPendingLinkJump;
        pendingLink_.passOn = true;
        pendingLink_.follow = false;
    }
    // The viewers close first, so that the jump is the page's, not a viewer's.
    closeViewerChain();
    if (asked.follow) followLinkWithBackLink(asked.position);
    return true;
}

void DocRenderImpl::updateBackLinkOnShow(const DocumentPage& page) {
    if (!backLink_->isActive()) return;
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    const std::shared_ptr<RenderDocPage> shown = currentPage_.getRenderDocPage();
    if (shown && shown->containsPosition(backLink_->getReturnPosition())) {
        // The reader leaves the page of the link back.
        shown->releaseDecorationMap();
        backLink_->clear();
        return;
    }
    if (const std::shared_ptr<RenderDocPage> next = page.getRenderDocPage()) {
        next->releaseDecorationMap();
    }
}

bool DocRenderImpl::handleBackLinkEvent(const ReaderEvent& event, bool handled, bool& answered) {
    answered = false;
    const int32_t kind = event.getKind();
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    const BackLinkState::IconPlacement& icon = backLink_->getIconPlacement();
    if ((kind != Event::kTap && kind != Event::kZoneTap) || located == nullptr ||
        icon.halfSize <= 0.0f) {
        return handled;
    }
    const Rectangle box{icon.x, icon.y, icon.halfSize, icon.size};
    const Point at = located->getPoint();
    logErrorf("%s = Icon(%f, %f, %f, %f) <> location(%f, %f)", handled ? "Handled" : "Not handled",
              static_cast<double>(box.x), static_cast<double>(box.y),
              static_cast<double>(box.width), static_cast<double>(box.height),
              static_cast<double>(at.x), static_cast<double>(at.y));
    const ExperienceSettings* experience = getExperienceSettings();
    const auto settings = getLayoutSettings();
    if (handled || experience == nullptr || !settings) return handled;
    const float tolerance = hitTestToleranceForDpi(*experience, static_cast<float>(settings->dpi));
    if (!(backLinkDistanceSquared(at, box) < tolerance * tolerance)) return handled;
    answered = true;
    if (kind == Event::kTap) return true;
    const std::shared_ptr<RenderDocPage> rendered = getCurrentPage().getRenderDocPage();
    if (!rendered) return false;
    return handleLinkEvent(rendered.get(), backLink_->getTargetBlock(), false, qzsdk::Position())
               .handled != 0;
}

}  // namespace qz
