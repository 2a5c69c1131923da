// Opening a content container of a page in a content view of its own, and the navigation
// action a reader gesture asks of a view.
#pragma once

#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

class LocationEvent;
class PageStateSet;

enum class GestureAction { None, Next, Previous, ToggleZoom };

// Kind 3 (a tap) by the tap zone of the page (left: previous, right: next, middle: none); kind
// 4 (a double tap) toggles the zoom; an event with a velocity (a swipe) goes against its
// horizontal direction; anything else asks nothing.
GestureAction navigationActionForGesture(const LocationEvent& event, const Container* page);

// A panel view when the content's "virtual_panel" property is "enabled", else a plain view:
// given the page-state set and its renderer, the content attached, begun with the opening
// gesture and registered as the set's active content view. Null when the content cannot be
// attached.
std::shared_ptr<ContentView> openContentView(const std::shared_ptr<PageStateSet>& set,
                                             std::unique_ptr<Container> content,
                                             const Container* source, const LocationEvent& event,
                                             const Point& point, GestureResult* opened = nullptr);

}  // namespace qz
