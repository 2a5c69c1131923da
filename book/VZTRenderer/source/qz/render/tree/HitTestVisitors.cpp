// Hit testing down the container tree with the fuzzy fallback of the page, and the selection
// and hit-test bounding boxes of containers and text lines.
#include "qz/render/tree/HitTestVisitors.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/RenderSupport.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/EventVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

// Lets a point lying exactly on an edge count as inside: for a box from 0 to 10, x = 10 passes
// because 10 < 10.0001. A box of zero width still takes points on its line.
constexpr float kHitEdgeTolerance = 0.0001f;
constexpr qzsdk::SymbolID kHitActivate = qzsdk::qzSymbol("activate");
constexpr qzsdk::PropertyName kHitVirtualPanel = qzsdk::qzSymbol("virtual_panel");

// Strictly between the normalised edges, each widened by the tolerance.
bool containsWithin(const Rectangle& r, const Point& p, float tolerance) {
    return p.x > r.left() - tolerance && p.x < r.right() + tolerance && p.y > r.top() - tolerance &&
           p.y < r.bottom() + tolerance;
}

// A container whose transform collapses an axis (a vanishing scale) has no inverse: no point
// maps into it, so it takes none.
bool collapsesToParent(const Container& c, const Container* parent) {
    const GenericMatrix33<double> m = ContainerUtils::getConversionMatrix(&c, parent, true, false);
    // The determinant is the area scale of the transform. A scale of 0.5 on both axes gives 0.25
    // and passes, while 0 on either axis gives 0 and counts as collapsed.
    return std::fabs(m.m00 * m.m11 - m.m01 * m.m10) < 1e-12;
}

// Whether the container could have handled the event (the fuzzy handler).
class ContainerVisitorFuzzyHandler : public ContainerVisitorRedirectToSuper {
  public:
    // Keeps only a reference, so the event must outlive the visitor.
    explicit ContainerVisitorFuzzyHandler(const LocationEvent& event) : event_(event) {}
    bool canHandle() const { return canHandle_; }

    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override {
        const qzsdk::PropertyName action = navigationActionForEvent(event_, &c);
        // An action of 0 means the event maps to no navigation action for this container, so the
        // property lookup is skipped.
        if (action != 0 && c.getOrientedProperties().hasProperty(action, true)) {
            canHandle_ = true;
            return;
        }
        // Without a property for the action, the container still qualifies when the action is
        // activation and its virtual panel is enabled.
        const qzsdk::PropertyValue panel = c.getOrientedProperties().getProperty(kHitVirtualPanel);
        canHandle_ =
            action == kHitActivate && panel.isSymbol() && panel.asUnsignedInt() == csym::kEnabled;
    }
    // Pan and zoom alone decides here; the navigation properties are not consulted.
    void visit(const Scale2FitContainer& c) override { canHandle_ = c.isPanZoomViewerEnabled(); }

  private:
    const LocationEvent& event_;
    bool canHandle_ = false;
};

const ExperienceSettings& experienceOf(const Container& c) {
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no renderer or it has no settings.
    static const ExperienceSettings defaults;
    const DocumentRender* renderer = c.getDocumentRender();
    const ExperienceSettings* settings = renderer ? renderer->getExperienceSettings() : nullptr;
    return settings ? *settings : defaults;
}

// Falls back to the dpi of a default-constructed LayoutSettings when the property list, its
// section or the section's settings are absent.
float dpiOf(const Container& c) {
    const auto& list = c.getPropertyList();
    const RenderDocSection* section = list ? list->getRenderContext() : nullptr;
    const auto settings = section ? section->getLayoutSettings() : nullptr;
    return settings ? static_cast<float>(settings->dpi) : static_cast<float>(LayoutSettings().dpi);
}

}  // namespace

float hitToleranceFor(const Container& container) {
    return hitTestToleranceForDpi(experienceOf(container), dpiOf(container));
}

// The point is in the coordinates of the container's parent. Dispatch through accept lets each
// kind of container apply its own rule, and the recursion in hitTestDefault comes back here for
// every child it asks.
EventResult hitTestContainer(const Container& container, const LocationEvent& event,
                             const Point& point) {
    ContainerVisitorHitTest visitor(event, point);
    container.accept(visitor);
    return visitor.getResult();
}

// The hit test ---------------------------------------------------------------------------------

EventResult ContainerVisitorHitTest::hitTestDefault(const Container& c, const Point& p) const {
    EventResult result;
    // Must precede the conversion below, which needs an invertible transform. Returning here also
    // leaves out the whole subtree.
    if (!c.isVisible() || collapsesToParent(c, c.getParent())) return result;
    const Point q = ContainerUtils::convertPointFromAncestor(p, &c, c.getParent(), true);
    const Rectangle box = Container::computeHitTestBoundingBox(c);
    const bool inside = containsWithin(box, q, kHitEdgeTolerance);
    // A miss does not end the test. The container may become the page's fallback candidate,
    // offered with its squared distance from the point, and its children are still searched
    // because they can extend beyond its box.
    if (!inside) {
        ContainerVisitorFuzzyHandler fuzzy(event_);
        c.accept(fuzzy);
        auto* page = dynamic_cast<RenderDocPage*>(c.getRootContainer());
        if (fuzzy.canHandle() && page != nullptr) {
            page->offerFuzzyCandidate(&c, box.distanceSquared(q));
        }
    }
    result.merge(const_cast<Container&>(c).hitTestComponent(event_, q));
    // A handled component result ends the search at once only when the point is inside the box, so
    // the component goes ahead of the children there.
    if (inside && result.handled) return result;

    const auto& children = c.getChildren();
    // Children under the point, nearest first; equal distances fall back to the plain order.
    std::map<float, const Container*> byDistance;
    bool tie = false;
    // Runs from the last child to the first, so later children come first, and stops at the first
    // tie because the map is then not used.
    for (auto it = children.rbegin(); it != children.rend() && !tie; ++it) {
        const Container* k = *it;
        if (k == nullptr || collapsesToParent(*k, &c)) continue;
        const Point local = ContainerUtils::convertPointFromAncestor(q, k, &c, true);
        if (!containsWithin(Container::computeHitTestBoundingBox(*k), local, kHitEdgeTolerance)) {
            continue;
        }
        // Truncation makes distances within the same whole unit equal: 0.3 and 0.8 both give key
        // 0. Two children whose subtree bounds both contain the point therefore normally tie, and
        // the reverse child order decides between them.
        const float key = std::fabs(std::trunc(k->getSubtreeBounds().distanceSquared(q)));
        tie = !byDistance.emplace(key, k).second;
    }
    if (!tie) {
        for (const auto& [key, k] : byDistance) {
            result.merge(hitTestContainer(*k, event_, q));
            if (result.handled) return result;
        }
    }
    // Covers ties and the children that the box check left out, whose own descendants may still
    // lie under the point. It also runs when none of the nearest children handled the event.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (*it == nullptr) continue;
        result.merge(hitTestContainer(**it, event_, q));
        if (result.handled) return result;
    }
    // The container's own handler comes last, so any descendant that handles the event takes
    // precedence.
    if (inside) result.merge(handleContainerEvent(c, event_, q));
    return result;
}

void ContainerVisitorHitTest::visit(const Container& c) {
    result_ = hitTestDefault(c, point_);
}

void ContainerVisitorHitTest::visit(const TextContent& c) {
    result_ = hitTestDefault(c, point_);
}

void ContainerVisitorHitTest::visit(const RenderDocPage& c) {
    // Has to happen before the walk, since containers missed during it offer themselves to this
    // page; a candidate left from an earlier event would otherwise compete with them.
    c.clearFuzzyCandidate();
    // A saved point of the document renderer replaces the point of a long press once the
    // renderer keeps one.
    result_ = hitTestDefault(c, point_);
}

void ContainerVisitorHitTest::visit(const ButtonContainer& c) {
    result_ = EventResult();
    const DocumentRender* renderer = c.getDocumentRender();
    if (renderer == nullptr) {
        result_ = handleContainerEvent(c, event_, point_);
        return;
    }
    if (event_.getKind() == Event::kTap) {
        result_.handled = 1;
        return;
    }
    if (!c.isVisible() || collapsesToParent(c, c.getParent())) return;
    const Point q = ContainerUtils::convertPointFromAncestor(point_, &c, c.getParent(), true);
    if (event_.getKind() != Event::kZoneTap || !c.getIcon()) return;
    const Rectangle m = c.getMarginRect();
    const Rectangle box = Rectangle::fromCorners(m.left(), m.top(), m.right(), m.bottom());
    const Point centre{(box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2};
    // The zone is a circle around the centre of the margin box, reaching at least half its longer
    // side. For a 40 by 20 box and a tolerance of 12 the radius is 20, so a point 15 above the
    // centre hits although it is outside the box.
    const float radius = std::max(hitToleranceFor(c),
                                  std::max(box.right() - box.left(), box.bottom() - box.top()) / 2);
    const float dx = q.x - centre.x, dy = q.y - centre.y;
    if (dx * dx + dy * dy > radius * radius) return;
    result_ = handleContainerEvent(c, event_, q);
}

// Bounding boxes -------------------------------------------------------------------------------

Rectangle Container::computeSelectionBoundingBox(const Container& container) {
    ContainerVisitorGetSelectionBoundingBox visitor;
    container.accept(visitor);
    return visitor.getResult();
}

Rectangle Container::computeHitTestBoundingBox(const Container& container) {
    ContainerVisitorGetHitTestBoundingBox visitor;
    container.accept(visitor);
    return visitor.getResult();
}

// By default the selection box is the hit-test box. Text lines reverse this, deriving the hit-test
// box from the selection box, so they need their own overload below; without it the two
// computations would call each other endlessly.
void ContainerVisitorGetSelectionBoundingBox::visit(const Container& c) {
    result_ = Container::computeHitTestBoundingBox(c);
}

void ContainerVisitorGetSelectionBoundingBox::visit(const TextLine& line) {
    float w = line.getWidth();
    const int32_t last = static_cast<int32_t>(line.lastChar);
    const UnicodeEntry* entry = line.getCharacterEntryAt(last);
    const DocumentRender* renderer = line.getDocumentRender();
    // When the line ends in white space and interaction option bit 8 is set, the width comes from
    // the text runs instead of the line's own width.
    if (entry != nullptr && u_isUWhiteSpace(static_cast<UChar32>(entry->codePoint)) &&
        renderer != nullptr && (renderer->getInteractionOptions() & 8) != 0) {
        w = line.getRunsWidth(false);
    }
    float x = line.getContentOffsetX();
    const float y = line.getMarginTop();
    const float h = line.getHeight();
    const Container* parent = line.getParent();
    const Container* grand = parent ? parent->getParent() : nullptr;
    if (isTcyContainer(&line) && grand != nullptr) {
        const float gh = Container::computeSelectionBoundingBox(*grand).height;
        // Applies only when the grandparent's selection box is taller than this line is wide, and
        // widens the line's box to that height. With x = 0, w = 10, gh = 30 and ry = 5, x becomes
        // 0 - (30 - 10 - 5) = -15 and w becomes 10 + 15 + 5 = 30.
        if (gh - w > 0) {
            const float ry =
                ContainerUtils::convertRect(Rectangle{x, y, w, h}, &line, grand, false, false).y;
            // The width below needs the distance x has moved, so the old value is kept before x is
            // overwritten.
            const float oldX = x;
            x = std::min(x, x + w) - (gh - w - ry);
            w = std::max(std::max(w - (x - oldX), 0.0f) + ry, 0.0f);
        }
    }
    result_ = Rectangle{x, y, w, h};
}

void ContainerVisitorGetHitTestBoundingBox::visit(const Container& c) {
    result_ = c.getBorderRect();
}

// Sideways the selection box grows by the touch tolerance; up and down it grows by the line's own
// metrics, so the dpi has no effect on its height.
void ContainerVisitorGetHitTestBoundingBox::visit(const TextLine& line) {
    const float t = hitToleranceFor(line);
    const float bl = line.getBaseline();
    const Rectangle s0 = Container::computeSelectionBoundingBox(line);
    const Rectangle s = Rectangle::fromCorners(s0.left(), s0.top(), s0.right(), s0.bottom());
    const float left = s.left() - t, right = s.right() + t;
    float top = s.top() - bl;
    float bottom = 0;
    if (line.baselineMode == 1) {
        // Block extent and ascent part of the line in the central-baseline mode.
        const float m = (line.getHeight() - line.getRawBaseline()) / 2;
        // Takes m off the extension on both sides. For a selection box from 0 to 20, height 20 and
        // both baselines 16, m is 2, so the top is -16 + 2 = -14 and the bottom 20 + 16 - 2 = 34.
        top += m;
        bottom = s.bottom() + bl - m;
    } else {
        // Extends downwards by the part of the height above the descent: with height 20 and
        // descent 4, a selection bottom of 20 moves to 36.
        bottom = s.bottom() + line.getHeight() - line.getDescent();
    }
    result_ = Rectangle::fromCorners(left, top, right, bottom);
}

}  // namespace qz
