// The navigation action of an event.
#include "qz/render/layout/LocationEvent.h"

namespace qz {

qzsdk::PropertyName navigationActionForEvent(const LocationEvent& event, const Container*) {
    return event.getKind() == Event::kActivate ? qzsdk::qzSymbol("activate") : 0u;
}

}  // namespace qz
