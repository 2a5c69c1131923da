// Drawing a vector graphic of the layout tree: the shapes of its scene, read from the graphic's
// own properties, with the laid-out content the scene places (a label, say) drawn as shapes of
// its own, all on one surface of the graphic's natural size.
#include <memory>
#include <vector>

#include "qz/graphics/ZRVObjects.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qz/render/tree/QZContentShape.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qzlayout {

namespace {

constexpr qzsdk::PropertyName kTreeVectorSource = qzsdk::qzSymbol("source");

}  // namespace

std::unique_ptr<qz::ZRVSurface> RenderVisitor::buildZRVSurface(const IZRVResource& vector) const {
    const std::shared_ptr<qzsdk::__PropertyList> scene = vector.getPropertyList();
    if (!scene || book_ == nullptr) return nullptr;
    // Clip paths made of a child's glyphs need the child's containers, which the tree does not
    // keep: such elements add nothing to their clip.
    const std::vector<std::shared_ptr<qz::AbstractPath>> clipPaths =
        qz::createZRVClipPaths(*scene, qz::ZRVGlyphHandler());
    std::shared_ptr<qzsdk::IBookContent> content;
    if (const_cast<qzsdk::IDigitalBook*>(book_)->getBookContent(content) != 0 || !content)
        return nullptr;

    const auto [width, height] = vector.getNaturalSize();
    qz::ZRVBuildContext context;
    context.containerHandler = [&vector, this](const qzsdk::__PropertyList& element) {
        std::unique_ptr<qz::ZRVShape> shape;
        const qzsdk::PropertyValue source = element.getProperty(kTreeVectorSource);
        if (source.isNumber()) {
            shape = QZContentShape::forSource(
                vector, static_cast<qzsdk::ElementID>(source.asInt()), document_);
        }
        return shape;
    };
    context.bookContent = content.get();
    context.referenceSize = {static_cast<float>(width), static_cast<float>(height)};
    context.clipPaths = &clipPaths;
    context.theme = theme_;
    context.backgroundColor = adjustedBackgroundColor_;
    std::vector<std::unique_ptr<qz::ZRVShape>> shapes;
    qz::createZRVShapes(shapes, *scene, context);

    auto surface =
        std::make_unique<qz::ZRVSurface>(static_cast<float>(width), static_cast<float>(height));
    for (auto& shape : shapes) surface->addChild(shape);
    return surface;
}

void RenderVisitor::drawZRV(const IZRVResource& vector, float) {
    const std::unique_ptr<qz::ZRVSurface> surface = buildZRVSurface(vector);
    if (!surface) return;
    qz::ZRVDrawContext colour;
    const auto [first, last] = overrides_.colorRanges.equal_range(vector.getPosition().getElementID());
    if (first != last) colour.color = first->second.color;
    surface->draw(*canvas_, colour);
}

}  // namespace qzlayout
