// The document renderer's interactive elements: a press on a decoration of the page shown (a
// note icon, a highlight, a frame) is found in the page's decoration map and handed to the
// host's interaction handler, once per element pressed.
#include <cmath>
#include <memory>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/RenderSupport.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Slack for float rounding at the edges: with a left edge of 10, an x of 9.99995 still counts as
// inside.
constexpr float kElementTolerance = 1e-4f;
// Element kinds of the decoration styles.
constexpr uint32_t kElementNote = 1;
constexpr uint32_t kElementKindThree = 3;
constexpr uint32_t kElementKindFour = 4;

// Where an element is looked for: mode 1 takes notes only; modes 0 and 2 take every kind, and
// mode 2 leaves out notes without extra data.
bool elementCandidate(uint32_t kind, int mode) {
    // Notes pass before the mode is looked at, so a mode outside 0 to 2 acts like mode 1.
    if (kind == kElementNote) return true;
    if (mode != 0 && mode != 2) return false;
    return kind == kElementKindThree || kind == kElementKindFour ||
           kind == StyleStorage::kHighlightKind || kind == StyleStorage::kGraphicalHighlightKind ||
           kind == StyleStorage::kUnderlineKind;
}

bool rectHolds(const Rectangle& r, const Point& p) {
    return p.x >= r.left() - kElementTolerance && p.x <= r.right() + kElementTolerance &&
           p.y >= r.top() - kElementTolerance && p.y <= r.bottom() + kElementTolerance;
}

// The rectangle is built from left, top, width and height, so the size changes by twice d: left 10
// and right 30 grown by 2 give left 8 and width 24. A negative d shrinks it.
Rectangle grownBy(const Rectangle& r, float d) {
    return Rectangle{r.left() - d, r.top() - d, r.right() - r.left() + 2.0f * d,
                     r.bottom() - r.top() + 2.0f * d};
}

// One element of the page's map under a point (page coordinates), with what the tests need.
class ElementFinder {
  public:
    // The renderer, map and storage are held by reference, and find() returns a pointer to an item
    // the map holds, so the caller must keep them alive until it is done with the item.
    ElementFinder(DocRenderImpl& renderer, const DecorationInfoMap& map, const StyleStorage& storage,
                  const Point& point, float tolerance, float pageScale)
        : renderer_(renderer),
          map_(map),
          storage_(storage),
          point_(point),
          tolerance_(tolerance),
          pageScale_(pageScale) {}

    // The first item hit in map order; the second pass looks at kind 4 only.
    const DecorationInfoMap::Item* find(int mode, bool secondPass) const {
        for (const auto& item : map_.getItemList()) {
            const PositionSpan* span = item->getDecoration();
            if (span == nullptr) continue;
            const uint32_t kind = StyleStorage::resolveStyleId(storage_, span->styleId);
            // The passes split the items: kind 4 is tested in the second, the other kinds in the
            // first. An element of another kind therefore wins over a kind 4 element that stands
            // earlier in the map.
            if (!elementCandidate(kind, mode) || (kind == kElementKindFour) != secondPass) continue;
            if (hits(*item, kind, span->payload != nullptr, mode)) return item.get();
        }
        return nullptr;
    }

  private:
    bool hits(const DecorationInfoMap::Item& item, uint32_t kind, bool extra, int mode) const {
        const GenericMatrix33<double> transform = map_.getPageTransform();
        // One matching rectangle is enough, so an element made of several can be pressed on
        // whichever the point falls in; an element without rectangles is not hit.
        for (const RectInfo& info : item.getRectInfos()) {
            const Rectangle r = item.transformRect(info.rect, transform);
            if (kind == kElementNote && !extra) {
                if (mode == 2) return false;
                const Point c = r.center();
                if (renderer_.isPointWithinRadius(point_.x, point_.y, c.x, c.y, tolerance_) ==
                    SessionResult::Success) {
                    return true;
                }
            } else if (kind == StyleStorage::kGraphicalHighlightKind) {
                // Only the frame's border takes the press.
                const float t = tolerance_ * pageScale_;
                // The band reaches t/2 outside the edge and t inside it. With tolerance 8 and
                // scale 1.5, t is 12, and a left edge at 100 takes x from 94 to about 112. With a
                // tolerance of 0 no band is left.
                if (rectHolds(grownBy(r, t / 2.0f), point_) && !rectHolds(grownBy(r, -t), point_))
                    return true;
            } else if (rectHolds(r, point_)) {
                return true;
            }
        }
        return false;
    }

    DocRenderImpl& renderer_;
    const DecorationInfoMap& map_;
    const StyleStorage& storage_;
    Point point_;
    float tolerance_;
    float pageScale_;
};

}  // namespace

void DocRenderImpl::setInteractionHandler(IContentDecorationEventListener* handler) {
    if (shared_) shared_->interactionHandler = handler;
}

IContentDecorationEventListener* DocRenderImpl::getInteractionHandler() const {
    return shared_ ? shared_->interactionHandler : nullptr;
}

bool DocRenderImpl::dispatchInteractiveElement(bool handled, const ReaderEvent& event, int mode) {
    IContentDecorationEventListener* handler = getInteractionHandler();
    if (handled || handler == nullptr) return handled;
    const int32_t kind = event.getKind();
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    // A zone tap counts as a press when its handled value is 1; a plain tap counts whatever its
    // value.
    const bool press =
        kind == Event::kTap || (kind == Event::kZoneTap && event.getHandledValue() == 1);
    if (!press || located == nullptr) return false;
    const DocumentPage page = getCurrentPage();
    const std::shared_ptr<RenderDocPage> rendered = page.getRenderDocPage();
    IDocument* document = getDocument();
    const std::shared_ptr<StyleStorage> storage =
        document != nullptr ? StyleStorage::get(document, false) : nullptr;
    const std::shared_ptr<DecorationInfoMapImpl> map =
        rendered ? rendered->buildDecorationMap() : nullptr;
    if (!map || !storage) return false;
    const ExperienceSettings* experience = getExperienceSettings();
    const auto settings = getLayoutSettings();
    const float tolerance =
        experience != nullptr && settings
            ? hitTestToleranceForDpi(*experience, static_cast<float>(settings->dpi))
            : 0.0f;
    // The press is in screen coordinates and the finder works in page coordinates, so the page
    // transform is undone first: if it merely doubles sizes, a press at (300, 100) is looked up at
    // (150, 50).
    const GenericMatrix33<double> toScreen = page.getTransform();
    const auto v = toScreen.inverted().transformPoint(located->getPoint().x,
                                                      located->getPoint().y, 1.0);
    const Point at{static_cast<float>(v.x), static_cast<float>(v.y)};
    const ElementFinder finder(*this, *map, *storage, at, tolerance,
                               static_cast<float>(std::fabs(toScreen.m00)));
    // The handler gets a copy because the handled value may be changed below, and the caller's
    // event is const.
    LocationEvent copy(kind, located->getPoint());
    copy.setHandledValue(event.getHandledValue());
    const DecorationInfoMap::Item* item = finder.find(mode, false);
    // Kind 4 is tried once the first pass has missed, and only with the feature on; its hits go
    // out with a handled value of 0.
    if (item == nullptr && settings && settings->isFeatureEnabled()) {
        item = finder.find(mode, true);
        if (item != nullptr) copy.setHandledValue(0);
    }
    if (item == nullptr) return false;
    const PositionSpan span = *item->getDecoration();
    // The comparison has to precede the assignment, or a press would match itself. A second tap on
    // the same element returns true without calling the handler, while a zone tap calls it again.
    // A press that misses has returned earlier and leaves the remembered element in place.
    const bool samePress = pressedElement_ && pressedElement_->sameAs(span);
    pressedElement_ = std::make_shared<PositionSpan>(span);
    if (kind == Event::kTap && samePress) return true;
    return handler->onDecorationEvent(span, copy) != 0;
}

}  // namespace qz
