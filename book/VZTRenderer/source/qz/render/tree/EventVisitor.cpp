// The event visitor: what each container class does with a location event delivered to it.
#include "qz/render/tree/EventVisitor.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

#include "model/Structure.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/GestureResult.h"
#include "qz/render/layout/PageStates.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/HitTestVisitors.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Carries out a location event on one container: handleContainerEvent runs the visitor, and the
// overload for the container's class fills one shared EventResult. Most overloads first run the
// general Container handling (actions, links, virtual panel, tap zones, pan-and-zoom viewer) and
// then try their own targets only while the result is still unhandled. Pictures are the exception,
// as they try their viewer before the general handling. Links and actions go to the page's event
// target; without one, links go through the document renderer. Taps follow no link: they are
// merely marked handled where something claims them.
constexpr qzsdk::PropertyName kEventLinkTo = qzSymbol("link_to");
constexpr qzsdk::PropertyName kEventOrdinal = qzSymbol("ordinal");
constexpr qzsdk::PropertyName kEventVirtualPanel = qzSymbol("virtual_panel");
constexpr qzsdk::PropertyName kEventPanZoomViewer = qzSymbol("pan_zoom_viewer");
constexpr qzsdk::PropertyName kEventImageViewer = qzSymbol("qz.viewer");
constexpr qzsdk::PropertyName kEventDisplay = qzSymbol("qz.display");
constexpr qzsdk::SymbolID kEventNote = qzSymbol("qz.note");
constexpr qzsdk::SymbolID kEventActivate = qzSymbol("activate");
// A pinch: its scale factor decides whether a viewer opens.
constexpr double kEventScaleTolerance = 0.0001;
// The middle of a page's three tap zones, which the page keeps for itself.
constexpr int kEventMiddleTapZone = 2;

// An unset value, or one that is not a symbol, counts as not enabled; the type is tested first so
// that asUnsignedInt reads a symbol only.
bool isEnabled(const PropertyValue& v) {
    return v.isSymbol() && v.asUnsignedInt() == csym::kEnabled;
}

// Null in two cases: the root container is no RenderDocPage, or the page has no target set.
// Callers treat both alike.
PageEventTarget* targetOf(const Container& c) {
    const auto* page = dynamic_cast<const RenderDocPage*>(c.getRootContainer());
    return page ? page->getEventTarget() : nullptr;
}

// Pages without an event target of their own follow links through their document renderer.
EventResult followLinkFrom(const Container& c, const PropertyValue& link, bool asNote,
                           const qzsdk::Position& from) {
    // A page target takes precedence, and the renderer is then not asked at all.
    if (PageEventTarget* target = targetOf(c)) return target->followLink(link, asNote, from);
    EventResult result;
    // An unset link gives the default result, so callers may pass a property without testing it
    // first.
    if (link.isUnset()) return result;
    Container* page = c.getRootContainer();
    DocumentRender* renderer = page != nullptr ? page->getDocumentRender() : nullptr;
    if (renderer == nullptr) return result;
    const GestureResult followed =
        renderer->followLinkFrom(page, link.asUnsignedInt(), asNote, from);
    // Just the handled flag crosses over from the gesture result; the other fields keep their
    // defaults.
    result.handled = followed.handled;
    return result;
}

// Zero stands for no ordinal, whether the list is missing or the property is not a number.
int32_t ordinalOf(const RenderPropertyList* list) {
    if (list == nullptr) return 0;
    const PropertyValue v = list->getProperty(kEventOrdinal);
    return v.isNumber() ? static_cast<int32_t>(v.asInt()) : 0;
}

// The nearest link run of a line and of the lines nested in it.
struct NearestLink {
    const TextRun* run = nullptr;
    // A squared distance, as distanceSquared returns it; whoever compares it with a length must
    // square that length. FLT_MAX lets the first link run found win.
    float distance = FLT_MAX;
};

// dx and dy move the line's own coordinates into those of p, so one NearestLink can be carried
// through several lines and compared fairly. On equal distances the run found first stays.
void findNearestLink(const TextLine& line, float dx, float dy, const Point& p, NearestLink& out) {
    for (const TextRun& run : line.runs) {
        // Zero means the point lies on a link already, and nothing can be nearer.
        if (out.distance == 0.0f) return;
        if (!run.style || run.style->getProperty(kEventLinkTo).isUnset()) continue;
        // The box spans the line from its margin top to its border bottom, not just the glyphs.
        // Its size is rounded to whole units: a run from 10.25 to 52.75 is 42.5 wide and becomes
        // 43.
        const Rectangle r{line.getRunLeft(run, false) + dx, line.getMarginTop() + dy,
                          std::round(run.getRight(false) - run.getLeft(false)),
                          std::round(line.getBorderBoxBottom() - line.getMarginTop())};
        const float d = r.distanceSquared(p);
        if (d < out.distance) {
            out.run = &run;
            out.distance = d;
        }
    }
}

// Whether the region, its corners put in order, holds the point (with a small tolerance).
bool regionContains(const FixedFrameContent::ActiveRegion& region, const Point& p) {
    constexpr float kRegionTolerance = 0.0001f;
    // Regions may be stored mirrored: left 80 and right 20 is tested as the span 20 to 80. Without
    // the sorting such a region could hold no point.
    const float left = std::min(region.left, region.right);
    const float right = std::max(region.left, region.right);
    const float top = std::min(region.top, region.bottom);
    const float bottom = std::max(region.top, region.bottom);
    return p.x >= left - kRegionTolerance && p.x <= right + kRegionTolerance &&
           p.y >= top - kRegionTolerance && p.y <= bottom + kRegionTolerance;
}

}  // namespace

EventResult handleContainerEvent(const Container& container, const LocationEvent& event,
                                 const Point& point) {
    // The visitor keeps references to the event and the point, so both must outlive it; here it
    // lives for this call alone and the result is copied out.
    ContainerVisitorHandleEvent visitor(event, point);
    container.accept(visitor);
    return visitor.getResult();
}

// Runs the steps shared by the container classes. The actions and the link are both carried out
// when both are set, and their results merged; the later steps, from the component tap on, are
// fallbacks that look at handled first.
void ContainerVisitorHandleEvent::visit(const Container& c) {
    PageEventTarget* target = targetOf(c);
    const qzsdk::PropertyName action = navigationActionForEvent(event_, &c);
    const RenderPropertyList* list = c.getPropertyList().get();
    if (target != nullptr && list != nullptr) {
        // A zero action means that this event names no navigation property, so nothing is looked
        // up.
        const PropertyValue actions = action != 0 ? list->getProperty(action) : PropertyValue();
        if (!actions.isUnset()) result_.merge(target->performAction(actions, ordinalOf(list)));
        const PropertyValue link = list->getProperty(kEventLinkTo);
        // A tap leaves the link alone here; other kinds of event follow it.
        if (event_.getKind() != Event::kTap && !link.isUnset()) {
            result_.merge(target->followLink(link, false, qzsdk::Position()));
        }
        if (isEnabled(list->getProperty(kEventVirtualPanel))) {
            handleVirtualPanel(c, *target, action == kEventActivate);
        }
    } else if (list != nullptr && event_.getKind() != Event::kTap) {
        // Without a page target only the link can still be served, by way of the renderer; actions
        // and virtual panels need a target.
        const PropertyValue link = list->getProperty(kEventLinkTo);
        if (!link.isUnset()) result_.merge(followLinkFrom(c, link, false, qzsdk::Position()));
    }
    const Container* root = c.getRootContainer();
    // A tap on a component is its own; opening a component viewer belongs to the renderer's
    // viewers.
    if (!result_.handled && *c.getRenderComponentRef() != nullptr &&
        event_.getKind() == Event::kTap) {
        result_.handled = 1;
    }
    const DocumentRender* renderer = c.getDocumentRender();
    // The tap zones and the pan-and-zoom viewer need a renderer. handlePanZoomViewer uses it
    // without a test of its own, so this return has to stay ahead of that call.
    if (renderer == nullptr) return;
    if (root != nullptr && !result_.handled && event_.getKind() == Event::kTap &&
        allowsTapZones(*renderer)) {
        // The zone is looked up on the root page, so the event's own point is preferred and the
        // visitor's point is the fallback.
        const Point at = event_.hasOwnPoint() ? event_.getPoint() : point_;
        if (ContainerUtils::getTapZone(root, at) == kEventMiddleTapZone) result_.handled = 1;
    }
    if (!result_.handled) handlePanZoomViewer(c);
}

bool ContainerVisitorHandleEvent::allowsTapZones(const DocumentRender& renderer) {
    IDocument* document = renderer.getDocument();
    if (document != nullptr && (document->isPeriodical() || document->hasNativeStepview())) {
        return true;
    }
    return renderer.isFixedLayout();
}

void ContainerVisitorHandleEvent::handleVirtualPanel(const Container& c, PageEventTarget& target,
                                                     bool activates) {
    // Only the activate action opens a panel; other events leave the result as it was.
    if (!activates) return;
    // The point as the container's parent sees it, less the container's own placement.
    const GenericMatrix33<double> toParent =
        ContainerUtils::getConversionMatrix(&c, c.getParent(), false, false);
    // Only the translation is taken off: with a placement of (20, 10), the point (50, 40) becomes
    // (30, 30).
    const Point inPanel{point_.x - static_cast<float>(toParent.m20),
                        point_.y - static_cast<float>(toParent.m21)};
    // The container's own id is the fallback key, used when there is no structure or no
    // interactive element.
    qzsdk::ElementID element = c.getElementId();
    if (c.getStructure()) {
        // Panels are keyed by the element id of the container's interactive element.
        std::shared_ptr<qzsdk::IStructure> interactive =
            const_cast<Container&>(c).createInteractiveElement();
        if (interactive) element = interactive->getElementID();
        std::shared_ptr<RenderDocPage> subPage = subPageOf(c, element);
        // A sub-page kept for the panel handles the event itself; otherwise the page target is
        // asked to open the content view.
        if (subPage) {
            result_.merge(subPage->hitTestComponent(event_, inPanel));
        } else {
            target.openContentView(c);
        }
    }
    // These fields are written after the merge on purpose of order: whatever the sub-page
    // answered, the event ends as handled and refers to the panel's element.
    result_.reference = element;
    result_.value = 0;
    result_.handled = 1;
    result_.actionStarted = 1;
    result_.hasTarget = 1;
    result_.zoomIn = 1;
}

std::shared_ptr<RenderDocPage> ContainerVisitorHandleEvent::subPageOf(const Container& c,
                                                                      qzsdk::ElementID element) {
    const auto* page = dynamic_cast<const RenderDocPage*>(c.getRootContainer());
    const std::shared_ptr<PageStates> set = page ? page->getPageStates() : nullptr;
    return set ? set->getSubPage(static_cast<uint32_t>(element), 0) : nullptr;
}

// Expects a container with a renderer, which the general visit has checked. It works as a chain of
// exits: viewer support, the property, the kind of event, then the pinch scale.
void ContainerVisitorHandleEvent::handlePanZoomViewer(const Container& c) {
    const DocumentRender* renderer = c.getDocumentRender();
    if (!renderer->supportsViewer(DocumentRender::kPanZoomViewer)) return;
    if (!isEnabled(c.getOrientedProperties().getProperty(kEventPanZoomViewer))) return;
    const int32_t kind = event_.getKind();
    if (kind != Event::kActivate && kind != Event::kPinch) return;
    if (kind == Event::kPinch) {
        const double scale = event_.getScaleFactor();
        // A pinch that has hardly moved is taken without any effect: a scale of 1.00005 differs
        // from 1 by 0.00005, inside the tolerance.
        if (std::fabs(scale - 1.0) <= kEventScaleTolerance) {
            result_.handled = 1;
            return;
        }
        // Pinching inwards, say to 0.8, opens nothing and is left unhandled for others.
        if (scale < 1.0) {
            result_.handled = 0;
            return;
        }
    }
    // Opening the viewer belongs to the renderer's viewers; until it answers the event stays
    // with the containers above.
}

// The general handling goes first, so active regions matter only for an event it left unhandled
// and that carries its own point.
void ContainerVisitorHandleEvent::visit(const FixedFrameContent& c) {
    visit(static_cast<const Container&>(c));
    if (result_.handled || !event_.hasOwnPoint()) return;
    // Regions are given relative to the content, so the content's offset inside the frame is
    // removed before they are compared.
    const Point at{point_.x - c.getContentOffsetX(), point_.y - c.getContentOffsetY()};
    const qzsdk::PropertyName action = navigationActionForEvent(event_, &c);
    const bool tap = event_.getKind() == Event::kTap;
    const auto& regions = c.getActiveRegions();
    // The last region is the top-most: the first one that takes the event decides.
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        if (!it->properties) continue;
        const PropertyValue link = it->properties->getProperty(kEventLinkTo);
        const PropertyValue actions =
            action != 0 ? it->properties->getProperty(action) : PropertyValue();
        // A region with neither link nor action lets an activation or pinch through to the regions
        // below, but it still stops a tap.
        if (link.isUnset() && actions.isUnset() && !tap) continue;
        if (!regionContains(*it, at)) continue;
        if (tap) {
            result_.handled = 1;
            return;
        }
        const auto* page = dynamic_cast<const RenderDocPage*>(c.getRootContainer());
        PageEventTarget* target = targetOf(c);
        // The region that was hit has already decided, so a missing page, page state or target
        // ends the search instead of falling to a lower region.
        if (page == nullptr || !page->getPageState() || target == nullptr) return;
        if (!actions.isUnset()) {
            const PropertyValue ordinal = it->properties->getProperty(kEventOrdinal);
            result_.merge(target->performAction(
                actions, ordinal.isNumber() ? static_cast<int32_t>(ordinal.asInt()) : 0));
        }
        if (!link.isUnset()) result_.merge(target->followLink(link, false, qzsdk::Position()));
        return;
    }
}

// Link runs of the line and of its directly nested lines compete in one search, and the nearest
// wins if it is close enough. This lets a finger land slightly beside a link.
void ContainerVisitorHandleEvent::visit(const TextLine& line) {
    visit(static_cast<const Container&>(line));
    if (result_.handled || !event_.hasOwnPoint()) return;
    NearestLink nearest;
    findNearestLink(line, 0.0f, 0.0f, point_, nearest);
    for (const Container* child : line.getChildren()) {
        const auto* nested = dynamic_cast<const TextLine*>(child);
        if (nested == nullptr) continue;
        // The nested line's offsets start inside this line's margin and left padding, so these are
        // added to bring its runs into the coordinates of point_.
        const float dx = line.getMarginLeft() + line.getPaddingLeft() +
                         nested->getPositionOffsets().getNumber(BoxEdges::kLeft);
        const float dy =
            line.getMarginTop() + nested->getPositionOffsets().getNumber(BoxEdges::kTop);
        findNearestLink(*nested, dx, dy, point_, nearest);
    }
    const float tolerance = hitToleranceFor(line);
    // The tolerance is squared to match the squared distance: with 10, a run 8 away passes (64 <
    // 100) and one 12 away fails (144). The comparison is strict, so the limit itself is outside.
    if (nearest.run == nullptr || !(nearest.distance < tolerance * tolerance) ||
        line.getRootContainer() == nullptr) {
        return;
    }
    if (event_.getKind() == Event::kTap) {
        result_.handled = 1;
        return;
    }
    // The style can be dereferenced because findNearestLink skips runs without one.
    const RenderPropertyList& style = *nearest.run->style;
    const PropertyValue display = style.getProperty(kEventDisplay);
    const bool asNote = display.isSymbol() && display.asUnsignedInt() == kEventNote;
    result_.merge(followLinkFrom(line, style.getProperty(kEventLinkTo), asNote,
                                 line.positionOf(nearest.run->firstChar)));
}

void ContainerVisitorHandleEvent::visit(const ImageContent& c) {
    if (c.getDocumentRender() == nullptr) return;
    // The viewer comes before the general handling, yet that handling still runs afterwards and
    // merges actions and links into the same result. Once handled is set, the region search is
    // skipped.
    openImageViewerOf(c);
    visit(static_cast<const FixedFrameContent&>(c));
}

void ContainerVisitorHandleEvent::openImageViewerOf(const ImageContent& c) {
    if (c.getResourceName() == 0) return;
    const int32_t kind = event_.getKind();
    if (kind == Event::kTap) {
        result_.handled = 1;
        return;
    }
    if (kind != Event::kActivate && kind != Event::kPinch) return;
    const PropertyValue viewer = c.getOrientedProperties().getProperty(kEventImageViewer);
    // Only a symbol other than enabled keeps the viewer shut; an unset property allows it.
    if (viewer.isSymbol() && viewer.asUnsignedInt() != csym::kEnabled) return;
    // A double tap opens the viewer with a glide from the picture; a pinch under the fingers.
    if (c.openViewer(kind == Event::kPinch ? 1 : 0)) result_.handled = 1;
}

void ContainerVisitorHandleEvent::visit(const RenderDocPage& page) {
    visit(static_cast<const Container&>(page));
    const Container* candidate = page.getFuzzyCandidate();
    // A candidate equal to the page must be refused: handing the event to it would enter this
    // method again without end.
    if (result_.handled || candidate == nullptr || candidate == &page) return;
    // The candidate's result replaces the page's unhandled one; it is not merged.
    result_ = handleContainerEvent(*candidate, event_, point_);
}

// Deliberately empty in effect: the result stays at its default, and none of the general container
// steps run for this button.
void ContainerVisitorHandleEvent::visit(const TableAffordancePageButton&) {}

void ContainerVisitorHandleEvent::visit(const TableViewerButton& button) {
    if (button.getDocumentRender() == nullptr) return;
    // Every kind of event is taken, not just taps, as long as the button has a renderer.
    result_.handled = 1;
}

void ContainerVisitorHandleEvent::visit(const ContentView& view) {
    visit(static_cast<const Container&>(view));
}

}  // namespace qz
