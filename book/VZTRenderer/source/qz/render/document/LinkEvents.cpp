// Gestures applied to a page-state set, links followed from a page, and taps on decorations.
#include "qz/render/document/LinkEvents.h"

#include <cctype>
#include <mutex>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/EventResult.h"
#include "qz/render/tree/HitTestVisitors.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Routes input events to whatever is shown and carries out what the answer asks for. Both forms of
// applyGestureToPageSet take the page and collect a GestureResult under the set's render mutex,
// then apply redraws, panel changes and navigation once their lock is released. Following a link
// is a separate path: the anchor record leads either to a position in the book or to an address
// handed to the navigation handlers. The decoration helpers at the end decide which events count
// as taps and whether a listener is asked.
constexpr qzsdk::SymbolID kLinkUri = qzsdk::qzSymbol("uri");
constexpr int kNoteViewerKind = 1;
constexpr int kDecorationsScrolled = 0;
constexpr int kDecorationsChanged = 1;

}  // namespace

// Returns the part before the first colon in lower case, or an empty string when it is not a
// well-formed scheme. "Mailto:x" gives "mailto"; ":x", "3d:x" and an address without a colon give
// nothing.
std::string linkScheme(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        const auto c = static_cast<unsigned char>(address[i]);
        const bool allowed =
            i == 0 ? std::isalpha(c) != 0
                   : std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
        if (!allowed) return {};
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

void refreshPageDecorations(RenderDocPage& page, int mode) {
    // The page keeps no image of its own to update: what changes is the decoration map, built
    // again at the next draw.
    if (mode != kDecorationsScrolled && mode != 2) page.releaseDecorationMap();
}

namespace {

// What the page's answer asks of the set, its renderer and the page, applied after the set's
// mutex was released.
void applyGestureResult(const std::shared_ptr<PageStateSet>& set,
                        const std::shared_ptr<RenderDocPage>& page, const GestureResult& result) {
    // The render mutex is recursive, so a caller that already holds it on this thread still holds
    // it during these steps.
    if (result.redraw) set->setRendered(false);
    // panelViewActive means something only when panelStateChanged is set; a zero then switches the
    // panel view off.
    if (result.panelStateChanged) {
        if (DocRenderImpl* renderer = set->getRenderer()) {
            renderer->setPanelViewActive(result.panelViewActive != 0);
        }
    }
    if (result.navigationRequest[0] != 0 || result.navigationRequest[1] != 0) {
        set->requestNavigation(result.navigationRequest[0], result.navigationRequest[1]);
    }
    if (result.redraw && page) {
        // A gesture still in motion keeps the decoration map, so it is not rebuilt for each step
        // of a pan or zoom; other redraws drop it.
        refreshPageDecorations(*page, result.inMotion ? kDecorationsScrolled : kDecorationsChanged);
    }
}

// Every handled event asks for a redraw. The panel and navigation fields keep their defaults,
// since an EventResult is not read for them.
GestureResult gestureOf(const EventResult& taken) {
    GestureResult result;
    result.handled = taken.handled;
    result.redraw = taken.handled;
    result.inMotion = taken.panZoomGesture;
    return result;
}

}  // namespace

GestureResult applyGestureToPageSet(const std::shared_ptr<PageStateSet>& set,
                                    const LocationEvent& event, const Point& point) {
    GestureResult result;
    if (!set) return result;
    // Declared outside the locked block so that the shared pointer keeps the page alive for
    // applyGestureResult after the unlock.
    std::shared_ptr<RenderDocPage> page;
    {
        std::lock_guard<std::recursive_mutex> lock(set->getRenderMutex());
        page = set->getPage(true);
        // An active content view takes the gesture alone: when it leaves the event unhandled, the
        // page is not tried.
        if (const auto view = set->getActiveContentView()) {
            result = view->handleGesture(event, point);
        } else if (page) {
            result = gestureOf(page->hitTestComponent(event, point));
        }
    }
    applyGestureResult(set, page, result);
    return result;
}

GestureResult applyGestureToPageSet(const std::shared_ptr<PageStateSet>& set, const Event& event) {
    GestureResult result;
    if (!set) return result;
    std::shared_ptr<RenderDocPage> page;
    {
        std::lock_guard<std::recursive_mutex> lock(set->getRenderMutex());
        page = set->getPage(true);
        // An event that is not a LocationEvent gives null here, which also bypasses the content
        // view and sends the event to the page's general handler.
        const auto* located = dynamic_cast<const LocationEvent*>(&event);
        const auto view = located != nullptr ? set->getActiveContentView() : nullptr;
        if (view) {
            // A view is still asked when the event has no point of its own, and gets a default
            // point. Without a view, such an event goes to handleEvent instead of the hit test.
            const Point at = located->hasOwnPoint() ? located->getPoint() : Point();
            result = view->handleGesture(*located, at);
        } else if (page && located != nullptr && located->hasOwnPoint()) {
            result = gestureOf(hitTestContainer(*page, *located, located->getPoint()));
        } else if (page) {
            result.handled = page->handleEvent(event) ? 1 : 0;
            result.redraw = result.handled;
        }
    }
    applyGestureResult(set, page, result);
    return result;
}

GestureResult handleLinkEvent(Container* page, uint32_t target, bool followAsNote,
                              const qzsdk::Position& keep) {
    GestureResult result;
    DocumentRender* renderer = page != nullptr ? page->getDocumentRender() : nullptr;
    if (renderer == nullptr || renderer->isDebugOverlayOn()) return result;
    IDocument* document = renderer->getDocument();
    qzsdk::IBookContent* content = document != nullptr ? document->getBookContent() : nullptr;
    qzsdk::AnchorRecord anchor;
    // Any nonzero code from the lookup means there is no usable anchor, and the link is reported
    // as unhandled.
    if (content == nullptr || content->getAnchorRecord(target, anchor) != 0) return result;
    NavHandlers* handlers = renderer->getNavigationHandlers();
    // A nonzero element ID marks a target inside the book; with zero, the anchor is followed
    // through its uri property.
    if (anchor.position.getElementID() != 0) {
        if (followAsNote && renderer->isViewerKindAllowed(kNoteViewerKind)) {
            // Once the note viewer is permitted, its answer is final: a failed opening returns
            // unhandled and does not fall back to a jump. If the viewer kind is not allowed, the
            // link is followed as an ordinary one.
            const bool opened = renderer->openNoteViewer(anchor.position);
            if (opened) renderer->setLastPosition(keep);
            result.handled = opened;
            result.redraw = opened;
            return result;
        }
        // A link into the element the back link returns to moves the back link to the anchor.
        BackLinkState* back = renderer->getBackLinkState();
        // For example, if the back link returns to element 40 and this anchor also lies in element
        // 40, the back link takes over the anchor's exact position. The decorations are refreshed
        // because the map was built for the old one.
        if (back != nullptr && back->isActive() &&
            anchor.position.getElementID() == back->getReturnPosition().getElementID()) {
            if (auto* shown = dynamic_cast<RenderDocPage*>(page)) {
                refreshPageDecorations(*shown, kDecorationsChanged);
            }
            back->set(anchor.position, 1, document->isRightToLeft());
        }
        // The handler is told before the move, while the renderer is still at the old place, and
        // hears of it even if goToPosition then fails.
        if (handlers != nullptr) handlers->onBeforeFollowLink(anchor.position);
        const bool moved = renderer->goToPosition(anchor.position);
        result.handled = moved;
        result.redraw = moved;
        return result;
    }
    const qzsdk::PropertyValue uri =
        anchor.properties ? anchor.properties->getProperty(kLinkUri) : qzsdk::PropertyValue();
    if (!uri.isString()) return result;
    document->markLinkVisited(static_cast<int32_t>(target));
    qzsdk::IDigitalBook* book = renderer->getDigitalBook();
    // Without a book the string table comes from the anchor's properties, which are present here
    // because the string was read from them.
    const qzds::ImmutableString text =
        uri.asString(book != nullptr ? book->getStringTable() : anchor.properties->getStringTable());
    const std::string address = text.cstring() != nullptr ? text.cstring() : "";
    if (handlers != nullptr) {
        const DocumentPage current = renderer->getCurrentPage();
        handlers->onBeforeExternalLink(current);
        handlers->onExternalLink(current, address);
        handlers->onExternalLinkData(current, linkScheme(address), address);
    }
    // An external link counts as handled even when no handlers are installed; redraw is left alone
    // because the page shown does not change.
    result.handled = 1;
    return result;
}

// A zone tap counts only when it is a single one, so a count of 2 is refused. The location check
// must come before the cast.
bool isDecorationTapEvent(const Event& event) {
    if (event.getKind() == Event::kTap) return true;
    if (event.getKind() != Event::kZoneTap || !event.isLocationEvent()) return false;
    return static_cast<const LocationEvent&>(event).getCount() == 1;
}

bool notifyDecorationTap(IContentDecorationEventListener* listener, const Event& event,
                         const PositionSpan* span) {
    const PositionSpan copy = span != nullptr ? *span : PositionSpan();
    // A missing span is replaced by a default one, and style 0 means there is no decoration to
    // tap.
    if (copy.styleId == 0) return false;
    // A plain tap on a styled span is reported as taken without asking the listener; other events
    // depend on its answer, and a null listener means false.
    if (event.getKind() == Event::kTap) return true;
    return listener != nullptr && listener->onDecorationEvent(copy, event) != 0;
}

}  // namespace qz
