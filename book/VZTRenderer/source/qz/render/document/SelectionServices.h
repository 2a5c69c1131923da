// What the document renderer makes of the selection layer above it: its selection handlers,
// their gesture handler and the annotation bar. Declared here for the renderer, defined by
// render/decorations, which holds the handlers.
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

class IAnnotationBar;
class IDocument;
class IPageSelection;
class ISelectionGestureHandler;
class SelectionContext;

// A selection handler of the role (IPageSelection::kNormal, kTransient ...) over the context,
// with the fill colour of its rectangles and the hit tolerance in inches.
std::shared_ptr<IPageSelection> makeSelectionHandler(std::shared_ptr<SelectionContext> context,
                                                     uint32_t fill, float toleranceFactor,
                                                     int32_t role);
// The gesture handler of a handler made by makeSelectionHandler (null for any other), with
// edge zones edgeFraction inches deep.
std::shared_ptr<ISelectionGestureHandler> makeSelectionGestureHandler(
    const std::shared_ptr<IPageSelection>& handler, float edgeFraction);
// The annotation bar over the document's decorations.
std::shared_ptr<IAnnotationBar> makeAnnotationBar(IDocument* document);

}  // namespace qz
