// The selection handlers, gesture handlers and annotation bars the document renderer asks for.
#include "qz/render/document/SelectionServices.h"

#include <utility>

#include "qz/render/decorations/AnnotationUI.h"
#include "qz/render/decorations/SelectionGestureHandler.h"
#include "qz/render/decorations/SelectionHandler.h"

namespace qz {

// Creates the concrete selection handler, gesture handler and annotation bar and returns them as
// shared interface pointers, so callers need not know the concrete types.
std::shared_ptr<IPageSelection> makeSelectionHandler(std::shared_ptr<SelectionContext> context,
                                                     uint32_t fill, float toleranceFactor,
                                                     int32_t role) {
    return std::make_shared<SelectionHandler>(std::move(context), fill, toleranceFactor, role);
}

std::shared_ptr<ISelectionGestureHandler> makeSelectionGestureHandler(
    const std::shared_ptr<IPageSelection>& handler, float edgeFraction) {
    // Gestures work on the concrete SelectionHandler. A null handler or another kind of
    // IPageSelection gives nullptr, so callers have to check the result.
    auto own = std::dynamic_pointer_cast<SelectionHandler>(handler);
    if (!own) return nullptr;
    return std::make_shared<SelectionGestureHandler>(std::move(own), edgeFraction);
}

std::shared_ptr<IAnnotationBar> makeAnnotationBar(IDocument* document) {
    return std::make_shared<AnnotationUI>(document);
}

}  // namespace qz
