// Reader events turned into effects outside the container tree: a gesture handed to the page
// of a page-state set with its result applied, and a link followed from a page (a jump inside
// the book, or an external address handed to the host as data, never opened here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qz/graphics/Geometry.h"
#include "qz/render/session/GestureResult.h"
#include "qzsdk/Position.h"

namespace qz {

class Container;
class LocationEvent;
class PageStateSet;

// The page (or the content view open over it) takes the event at the point; a redraw marks
// the set's image stale and a panel state change reaches the renderer.
GestureResult applyGestureToPageSet(const std::shared_ptr<PageStateSet>& set,
                                    const LocationEvent& event, const Point& point);

// Follows the link target from the page: nothing while the renderer's debug overlay is on or
// when the target has no anchor; an anchor with a position is jumped to; one with a "uri" is
// handed to the navigation observers as data.
GestureResult handleLinkEvent(Container* page, uint32_t target, bool followAsNote,
                              const qzsdk::Position& keep);

// The scheme of an address ("https" of "HTTPS://example.org"), in lower case: a letter then
// letters, digits, "+", "-" or "." up to the first ":". Empty when the address has none.
std::string linkScheme(const std::string& address);

}  // namespace qz
