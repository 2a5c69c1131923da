// A reader event read as the selection gestures read it.
#include "qz/render/layout/SelectionGestures.h"

#include "qz/render/layout/LocationEvent.h"

namespace qz {

// Flattens a reader event into the plain record the selection gestures work on. Kind, source and
// the host's tap mark are copied from every event; point, pan and counts only from a
// LocationEvent, otherwise they keep SelectionEvent's initial values.
SelectionEvent selectionEventOf(const Event& event) {
    SelectionEvent out;
    out.kind = event.getKind();
    out.source = event.getSource();
    out.firstClass = event.isHostMarkedTap();
    if (const auto* located = dynamic_cast<const LocationEvent*>(&event)) {
        out.x = located->getPoint().x;
        out.y = located->getPoint().y;
        out.dx = located->getPanTranslation().x;
        out.dy = located->getPanTranslation().y;
        out.tapCount = located->getCount();
        out.secondCount = located->getSecondCount();
    }
    return out;
}

}  // namespace qz
