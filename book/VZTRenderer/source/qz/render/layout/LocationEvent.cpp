// The navigation action of an event: the property a container names it by, and the navigation
// it asks of a page or view.
#include "qz/render/layout/LocationEvent.h"

#include "qz/render/layout/ContainerUtils.h"

namespace qz {

qzsdk::PropertyName navigationActionForEvent(const LocationEvent& event, const Container*) {
    return event.getKind() == Event::kActivate ? qzsdk::qzSymbol("activate") : 0u;
}

GestureAction navigationActionForGesture(const Event& event, const Container* page) {
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    switch (event.getKind()) {
        case Event::kZoneTap: {
            const Point at =
                located != nullptr && located->hasOwnPoint() ? located->getPoint() : Point{};
            const int zone = ContainerUtils::getTapZone(page, at);
            return zone == 0   ? GestureAction::Previous
                   : zone == 1 ? GestureAction::Next
                               : GestureAction::None;
        }
        case Event::kDoubleTap:
            return GestureAction::ToggleZoom;
        default:
            break;
    }
    if (located == nullptr || !located->hasVelocity()) return GestureAction::None;
    const float vx = located->getVelocity().x;
    return vx > 0 ? GestureAction::Previous : vx < 0 ? GestureAction::Next : GestureAction::None;
}

}  // namespace qz
