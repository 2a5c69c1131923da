// Opening a content container of a page in a content view of its own.
#pragma once

#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

class LocationEvent;
class PageStateSet;

// A panel view when the content's "virtual_panel" property is "enabled", else a plain view:
// given the page-state set and its renderer, the content attached, begun with the opening
// gesture and registered as the set's active content view. Null when the content cannot be
// attached.
std::shared_ptr<ContentView> openContentView(const std::shared_ptr<PageStateSet>& set,
                                             std::unique_ptr<Container> content,
                                             const Container* source, const LocationEvent& event,
                                             const Point& point, GestureResult* opened = nullptr);

}  // namespace qz
