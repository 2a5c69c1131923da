// Vector content: a fixed frame that owns the vector surface holding the shapes of its
// element's scene, and is itself a vector object whose every question is answered by that
// surface.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/graphics/ZRVObjects.h"
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/kinds/VectorShapes.h"

namespace qzsdk {
class __PropertyList;
class IBookContent;
}  // namespace qzsdk

namespace qz {

class IColorTheme;
class RenderOptions;
class ZRVPathCache;

class ZRVContent : public FixedFrameContent, public ZRVObject {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~ZRVContent() override;
    // The container factory's entry for a vector element: the fixed frame over the element's
    // style with an empty surface, no clip paths and no colour theme.
    static Container* create(const std::shared_ptr<const RenderPropertyList>& properties);
    int getContentType() const override { return 4; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    int childCount() const override { return surface_->childCount(); }
    ZRVShape* childAt(unsigned index) const override { return surface_->childAt(index); }
    float scaleFactor() const override { return surface_->scaleFactor(); }
    float width() const override { return surface_->width(); }
    float height() const override { return surface_->height(); }

    ZRVSurface& getSurface() const { return *surface_; }
    // The natural size of the content's vector surface; 0 x 0 until a surface is loaded.
    uint32_t getSurfaceWidth() const { return static_cast<uint32_t>(surface_->width()); }
    uint32_t getSurfaceHeight() const { return static_cast<uint32_t>(surface_->height()); }
    // Starts a new, empty surface of the given size.
    void setSurfaceSize(uint32_t width, uint32_t height);

    // Builds the clip paths and the shapes of the element's scene into the surface, replacing
    // what an earlier load built; false (and nothing changed) without book content.
    bool loadZRV();
    // The same over a given style list and book content; the path cache may be null.
    bool loadZRVFrom(const qzsdk::__PropertyList& list, qzsdk::IBookContent* content,
                     ZRVPathCache* cache);
    // The clip path at the index; empty past the end.
    std::shared_ptr<AbstractPath> getClipPath(size_t index) const;
    // Asks the page's renderer to open the graphic in a container viewer; false when such
    // viewers may not open.
    bool openViewer(int loadingMode) const;
    const std::shared_ptr<IColorTheme>& getBuiltColorTheme() const { return theme_; }

    // The render options of the draw in progress (null outside one); shapes that draw child
    // containers pass them on.
    const RenderOptions* getRenderOptions() const { return renderOptions_; }
    void setRenderOptions(const RenderOptions* options) { renderOptions_ = options; }
    // The lock the vector renderer holds while it publishes its options, reloads and draws.
    std::recursive_mutex& drawMutex() const { return drawMutex_; }
    // Draws the surface, loading the scene first when it has no shapes or was built with
    // another colour theme.
    void drawSurface(__AbstractCanvas& canvas, const RenderOptions& options) const;

    bool loadResource() override { return true; }
    float getMaxAutoGrow() const override;
    bool isSelectionEnabled() const override;
    bool usesColor() const override;
    bool hasPlainBorders() const override;
    bool onChildLayoutStarted(Container* child) override;
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;

  private:
    // Builds the shape of a scene element that shows a child container.
    std::unique_ptr<ZRVShape> makeContainerShape(const qzsdk::__PropertyList& element);
    // Adds the glyph outlines of a child container to a clip path.
    ZRVGlyphHandler glyphHandler() const;

    std::shared_ptr<IColorTheme> theme_;
    std::unique_ptr<ZRVSurface> surface_ = std::make_unique<ZRVSurface>();
    std::vector<std::shared_ptr<AbstractPath>> clipPaths_;
    const RenderOptions* renderOptions_ = nullptr;
    mutable std::recursive_mutex drawMutex_;
};

// A shape of a vector scene that draws one child container of the vector content.
class ShapeContainer : public ZRVShape {
  public:
    ShapeContainer(const Container* source, const ZRVContent* owner)
        : source_(source), owner_(owner) {}
    int shapeType() const override { return kContent; }
    void draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) override;
    void place() override;
    const Container* getSource() const { return source_; }

  private:
    const Container* source_;
    const ZRVContent* owner_;
};

}  // namespace qz
