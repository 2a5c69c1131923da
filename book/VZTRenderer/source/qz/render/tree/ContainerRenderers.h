// The renderers that draw one container of the render tree onto a canvas: box decorations
// (shadows, fill, background image, borders, outline), the container's own content and its
// children, which they draw through the render visitor. A renderer lives for one call.
#pragma once

#include "qz/base/AtomicWorkList.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

class __AbstractCanvas;
class AbstractImageLoader;
class BackgroundImageFill;
class RenderOptions;

// Result codes of drawing.
inline constexpr int kRenderDone = SessionResult::Success;
// A page or image is missing; later siblings are not drawn.
inline constexpr int kRenderMissing = SessionResult::MissingResult;
// The image drawing ran in its special mode; the image's children are not drawn.
inline constexpr int kRenderSpecialMode = SessionResult::WaitingForResources;

// What one drawing pass of a container tree carries besides the options.
struct RenderPassContext {
    int renderMode = 0;
    // The page's queue of missing resources (not owned); only read when hasQueue is set.
    AtomicWorkHead* missingQueue = nullptr;
    bool hasQueue = false;
};

class ContainerRenderer {
  public:
    explicit ContainerRenderer(const Container& container) : container_(container) {}
    ContainerRenderer(const ContainerRenderer&) = delete;
    ContainerRenderer& operator=(const ContainerRenderer&) = delete;
    virtual ~ContainerRenderer() = default;

    // Draws the whole container; the canvas maps the parent's space on entry and is left as
    // it was found.
    virtual int render(__AbstractCanvas& canvas, const RenderOptions& options,
                       const RenderPassContext& context);
    // Fill and background image of the box, in margin-box space.
    virtual void drawBackground(__AbstractCanvas& canvas, bool imageFlag);
    // Border and outline of the box, in margin-box space.
    virtual void drawBorders(__AbstractCanvas& canvas, bool imageFlag);
    // Own content and children, in content-box space.
    virtual int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                            const RenderPassContext& context);

  protected:
    const Container& container() const { return container_; }
    // Outer shadows of a shadows value (one property list, or a list of them) at the origin
    // of the fill rectangle, resolved against the reference length and the list; true when
    // any was drawn.
    static bool drawOuterShadows(__AbstractCanvas& canvas, const qzsdk::PropertyValue& shadows,
                                 float referenceLength, const RenderPropertyList* list,
                                 const Rectangle& fill);
    // Outer shadows, the background, then inset shadows clipped to the fill rectangle.
    void drawShadowsAndBackground(__AbstractCanvas& canvas, bool imageFlag);
    // Tiles the loader's picture over the rectangle as the fill places it, at the list's
    // fill_opacity; nothing once the page's set is gone or without a picture. A resource
    // size without width or height takes the picture's own.
    void drawBackgroundImage(__AbstractCanvas& canvas, const RenderPropertyList* list,
                             const BackgroundImageFill& fill, const Rectangle& rect,
                             std::pair<float, float> resourceSize,
                             const std::shared_ptr<AbstractImageLoader>& loader,
                             bool imageFlag) const;
    // The size of the named resource through the image manager of the container's document.
    std::pair<float, float> resourceSizeOf(qzsdk::SymbolID resource) const;
    // The children in order through the render visitor; stops after a child's 1002.
    int drawChildren(__AbstractCanvas& canvas, const RenderOptions& options,
                     const RenderPassContext& context);

  private:
    const Container& container_;
};

// Fixed frames draw their children at the container's inherited scale.
class FixedFrameContentRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;
};

// Buttons draw only their icon, at the top-left of their margin box in the parent's space.
class ButtonContainerRenderer : public ContainerRenderer {
  public:
    explicit ButtonContainerRenderer(const ButtonContainer& button);
    int render(__AbstractCanvas& canvas, const RenderOptions& options,
               const RenderPassContext& context) override;

  private:
    const ButtonContainer& button_;
};

// Plug-ins show a crossed placeholder when the renderer's sixth switch is on, and stop before
// their children when the options' first render switch is off.
class PluginContentRenderer : public FixedFrameContentRenderer {
  public:
    using FixedFrameContentRenderer::FixedFrameContentRenderer;
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;
};

// Pictures draw what their loader has at their laid-out size, or their placeholder; then,
// unless the options' third render flag is set or the picture is still being loaded, their
// children at the picture's scale pair. A picture being loaded for a page that reports
// missing resources answers kRenderSpecialMode.
class ImageContentRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;

  private:
    // Draws the picture with the pass's render mode and queue of missing resources, or the
    // page's when the pass has no queue; the names it finds missing go into that queue.
    int drawImage(__AbstractCanvas& canvas, const RenderOptions& options,
                  const RenderPassContext& context) const;
};

// Icon contents draw their built-in icon at their scale pair.
class IconContentRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;
};

// Vector content draws its surface and no children.
class ZRVContentRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;
};

// Text contents draw the rules between their columns over their border.
class TextContentRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    void drawBorders(__AbstractCanvas& canvas, bool imageFlag) override;
};

// Tables and table rows draw no borders while table borders collapse.
class TableContentRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    void drawBorders(__AbstractCanvas& canvas, bool imageFlag) override;
};
class TableRowRenderer : public TableContentRenderer {
  public:
    using TableContentRenderer::TableContentRenderer;
};
// Cells draw their own borders only while table borders do not collapse.
class TableCellRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    void drawBorders(__AbstractCanvas& canvas, bool imageFlag) override;
};

// Notes are framed in opaque blue instead of their border and outline, and draw their text
// over their children.
class NoteComponentContainerRenderer : public ContainerRenderer {
  public:
    explicit NoteComponentContainerRenderer(const NoteComponentContainer& note);
    void drawBorders(__AbstractCanvas& canvas, bool imageFlag) override;
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;

  private:
    const NoteComponentContainer& note_;
};

// Pages (and content views) clear the canvas behind their first child, then move a clipped
// pass past their paddings before the base drawing.
class RenderDocPageRenderer : public ContainerRenderer {
  public:
    using ContainerRenderer::ContainerRenderer;
    int render(__AbstractCanvas& canvas, const RenderOptions& options,
               const RenderPassContext& context) override;

  private:
    // The theme's page colour; behind a first child with an aspect ratio black, with the
    // child's content area in the page colour unless the child is one full-size picture.
    void paintBehindFirstChild(__AbstractCanvas& canvas, const RenderOptions& options);
};

// A panel view draws its content as a page does and records on the view what its layers gave.
// The view has no panel container of its own: its one layer is the content it holds.
class VirtualPanelContentViewRenderer : public RenderDocPageRenderer {
  public:
    explicit VirtualPanelContentViewRenderer(const VirtualPanelContentView& view);
    int drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                    const RenderPassContext& context) override;

  private:
    const VirtualPanelContentView& view_;
};

// The decorations of the page's current map over the drawn page (the map is not built here);
// nothing without a map or a document.
void drawPageDecorationsOver(const RenderDocPage& page, __AbstractCanvas& canvas,
                             const RenderOptions& options);

}  // namespace qz
