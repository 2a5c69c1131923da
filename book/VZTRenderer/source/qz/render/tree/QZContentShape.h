// A vector-graphics shape that draws laid-out content (typically a text label) inside the
// drawing of a vector graphic, with the graphic's transforms and stacking order.
#pragma once

#include <memory>

#include "qz/graphics/ZRVObjects.h"
#include "qz/render/tree/LayoutContent.h"

namespace qz {
class IDocument;
}

namespace qzlayout {

class QZContentShape : public qz::ZRVShape {
  public:
    // The node and the document are borrowed; the page's layout tree outlives the shape.
    QZContentShape(const IContent* content, qz::IDocument* document)
        : content_(content), document_(document) {}
    int shapeType() const override { return kContent; }
    // Renders the content's layers under and of the content on the canvas.
    void draw(qz::__AbstractCanvas& canvas, const qz::ZRVDrawContext& context) override;
    // The shape slot run after the reader has set the transform: adjustTransform.
    void place() override { adjustTransform(); }
    // A one-line label without its own top or left is moved up by its baseline offset.
    void adjustTransform();
    const IContent* getContent() const { return content_; }

    // The shape for the child of the vector-graphics node that shows the element; null when
    // no child does.
    static std::unique_ptr<QZContentShape> forSource(const IContent& vectorGraphics,
                                                     qzsdk::ElementID source,
                                                     qz::IDocument* document);

  private:
    const IContent* content_;
    qz::IDocument* document_;
};

}  // namespace qzlayout
