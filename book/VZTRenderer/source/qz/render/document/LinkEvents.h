// Reader events turned into effects outside the container tree: a gesture handed to the page
// of a page-state set with its result applied, and a link followed from a page (a jump inside
// the book, or an external address handed to the host as data, never opened here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/GestureResult.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class Event;
class IContentDecorationEventListener;
class LocationEvent;
class PageStateSet;
class RenderDocPage;
struct PositionSpan;

// The page (or the content view open over it) takes the event at the point; a redraw marks
// the set's image stale and refreshes the page's decorations, a panel state change reaches the
// renderer and a navigation request goes to the set.
GestureResult applyGestureToPageSet(const std::shared_ptr<PageStateSet>& set,
                                    const LocationEvent& event, const Point& point);
// A reader event handed on by a document page: a located event goes to the content view
// open over the page, else through the page's hit testing at its point; any other event
// through the page's event visitor. The result is applied as above.
GestureResult applyGestureToPageSet(const std::shared_ptr<PageStateSet>& set, const Event& event);

// Follows the link target from the page: nothing while the renderer's debug overlay is on or
// when the target has no anchor; an anchor with a position opens in the note viewer (follow as
// note, when note viewers are allowed; the renderer's last position becomes keep) or is jumped
// to; one with a "uri" is handed to the navigation observers as data.
GestureResult handleLinkEvent(Container* page, uint32_t target, bool followAsNote,
                              const qzsdk::Position& keep);

// The scheme of an address ("https" of "HTTPS://example.org"), in lower case: a letter then
// letters, digits, "+", "-" or "." up to the first ":". Empty when the address has none.
std::string linkScheme(const std::string& address);

// Redraws what the page shows of its decorations: mode 0 after a scroll, 1 when they may have
// changed (the page's decoration map is built again), 2 on a zoom step.
void refreshPageDecorations(RenderDocPage& page, int mode);

// A press (kind 2), or a tap (kind 3) whose count is 1: an event that may fall on a decoration.
bool isDecorationTapEvent(const Event& event);
// Hands a tap on a decoration to the listener: false for no span or an unset one (style id 0);
// a press is consumed without calling the listener; otherwise the listener's answer.
bool notifyDecorationTap(IContentDecorationEventListener* listener, const Event& event,
                         const PositionSpan* span);

}  // namespace qz
