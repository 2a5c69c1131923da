// The annotation test bar as the document renderer drives it: told of the selection, attached
// to the document and the renderer, drawn and tapped, and holding the decoration source and the
// click listener the renderer hands out. The bar itself lives in render/decorations.
#pragma once

#include "qz/render/layout/SelectionTypes.h"

namespace qz {

class __AbstractCanvas;
class ContentDecorationClickLogger;
class ContentDecorationProvider;
class DocRenderImpl;
class IDocument;

class IAnnotationBar : public ISelectionListener {
  public:
    // Hands the decoration source to the document (which keeps the first it is given); with a
    // renderer, taps on decorations reach the bar's click listener, which selects through the
    // renderer's selection handler.
    virtual void attach(IDocument* document, DocRenderImpl* view) = 0;
    virtual void draw(__AbstractCanvas& canvas, float dpi) = 0;
    // The index of the button applied for a tap, -1 when none is under it.
    virtual int tap(float x, float y, float radius) = 0;
    virtual ContentDecorationProvider& getProvider() = 0;
    virtual ContentDecorationClickLogger& getClickListener() = 0;
};

}  // namespace qz
