// The pre-render step of a layout-tree render: link colours by visited state, and the page's
// custom decorations as colour ranges and highlight boxes, set as overrides of the render
// without touching the tree.
#pragma once

#include <unordered_map>

#include "qz/render/tree/LayoutTreeRenderVisitor.h"

namespace qzlayout {

struct RenderUtils {
    // Text lines and vector graphics to the highlights filter made for them in this render.
    using HighlightMap = std::unordered_map<const IContent*, HighlightsFilter*>;

    // The pre-render callback: property overrides, then decoration overrides.
    static void prepareRenderOverrides(const RenderVisitor& visitor, const IContent* root,
                                       RenderOverrides& overrides);
    // The text colour of every link run, by whether its target was visited.
    static void addPropertyOverrides(const RenderVisitor& visitor, const IContent* root,
                                     RenderOverrides& overrides);
    static void addDecorationOverrides(const RenderVisitor& visitor, const IContent* root,
                                       RenderOverrides& overrides);
    // Whether the page has custom decorations to apply. Throws QZException when the book's
    // position info cannot be read.
    static bool shouldAddDecorations(const RenderVisitor& visitor);
    static void processOriginalDecorations(const RenderVisitor& visitor, const IContent* root,
                                           RenderOverrides& overrides, HighlightMap& filters);
    static void overrideRunColors(const RenderVisitor& visitor, const IContent* root,
                                  RenderOverrides& overrides);
    static void processDynamicDecorations(const RenderVisitor& visitor, const IContent* root,
                                          RenderOverrides& overrides, HighlightMap& filters);
};

}  // namespace qzlayout
