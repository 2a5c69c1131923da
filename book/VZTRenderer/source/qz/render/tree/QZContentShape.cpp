// Drawing laid-out content as a shape of a vector graphic, and placing a one-line label on its
// baseline.
#include "qz/render/tree/QZContentShape.h"

#include <algorithm>

#include "qz/graphics/Canvas.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderUtils.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

// The shape's draw context is not used: the content goes through the layout tree's layer renderer
// with options built afresh for each call.
void QZContentShape::draw(qz::__AbstractCanvas& canvas, const qz::ZRVDrawContext&) {
    if (content_ == nullptr) return;
    qz::RenderOptions options{qz::RenderSettings()};
    options.setRenderFlag3(true);
    // The canvas belongs to the caller; the render only borrows it.
    std::shared_ptr<qz::__AbstractCanvas> borrowed(&canvas, [](qz::__AbstractCanvas*) {});
    renderLayoutTreeLayers(borrowed, options, content_, document_,
                           RenderUtils::prepareRenderOverrides, {2u, 0u}, nullptr, nullptr);
}

// Each call adds a further move to the current transform, so it must run once for each transform
// set: with an offset of 12, a second call would lift the label by 24.
void QZContentShape::adjustTransform() {
    if (content_ == nullptr) return;
    if (!content_->getProperty(qzsdk::qzSymbol("top")).isUnset() ||
        !content_->getProperty(qzsdk::qzSymbol("left")).isUnset()) {
        return;
    }
    int lines = 0;
    // Starting from 0 means negative run offsets are ignored and a label without runs is moved by
    // nothing.
    double largest = 0.0;
    LambdaVisitor v;
    v.onTextLine = [&](const ITextLine&) { ++lines; };
    v.onRun = [&](const IRun& run) { largest = std::max(largest, run.getTransform().m21); };
    LayoutTreeUtils::walkTree(content_, v, false, true, TraversalCallbacks{});
    // Content with no line or with several keeps the transform it was given.
    if (lines != 1) return;
    qz::GenericMatrix33<double> moved;
    qz::GenericMatrix33<double>::multiply(moved, transform(),
                                          qz::GenericMatrix33<double>::translation(0.0, -largest));
    setTransform(moved);
}

// Compares direct children only and takes the first match in child order. The new shape keeps
// plain pointers to that child and to the document, so both must outlive it.
std::unique_ptr<QZContentShape> QZContentShape::forSource(const IContent& vectorGraphics,
                                                          qzsdk::ElementID source,
                                                          qz::IDocument* document) {
    const auto& children = vectorGraphics.getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        const IContent* child = children.at(i);
        if (child != nullptr && child->getPosition().getElementID() == source)
            return std::make_unique<QZContentShape>(child, document);
    }
    return nullptr;
}

}  // namespace qzlayout
