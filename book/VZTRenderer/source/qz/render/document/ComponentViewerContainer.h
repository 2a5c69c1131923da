// The container viewer: one container of a page (a table, a figure, a sidebar) shown full
// screen on a pannable, zoomable page, laid out without the page's spacing at a text size of
// its own, its zoom bounded by text sizes in points; it glides from its place on the page into
// its first view.
#pragma once

#include <memory>
#include <utility>

#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/document/ComponentViewerMap.h"

namespace qz {

class ContainerViewer : public MapComponentRender {
  public:
    // The option byte of the drawing the table renderer asks for; the viewer keeps it.
    uint8_t getRenderOption() const { return renderOption_; }
    void setRenderOption(uint8_t option) { renderOption_ = option; }
    // The viewer takes the configuration, which must not be null (the renderer substitutes its
    // defaults for a missing one).
    ContainerViewer(std::unique_ptr<ContainerViewerConfig> config,
                    const std::shared_ptr<qzsdk::IStructure>& structure,
                    const Rectangle& sourceRect, DocRenderImpl& parent,
                    std::shared_ptr<RenderDocSection> section);
    ~ContainerViewer() override;

    bool needsAnimationFrames() const { return false; }
    // A position the viewer page does not hold closes the viewer towards it.
    bool goToPosition(const qzsdk::Position& position) override;
    bool allowsSelection() const { return false; }
    bool reportsRedraws() const override { return true; }
    bool isFeatureEnabled(int kind) const override;
    // Whether the page shows any position from first to last.
    bool rangeOnPage(const qzsdk::Position& first, const qzsdk::Position& last) const;
    // Shows the position in the viewer page when the page holds it; whether it does.
    bool showPositionInView(const qzsdk::Position& position);
    // The viewer page's overlay follows the change first.
    void invalidate(const qzsdk::__PositionSet& changed) override;
    // Whether the viewer must close for the new settings: it absorbs changes of the page size,
    // spacing, font size and column count itself.
    bool layoutSettingsChanged(const LayoutSettings& settings);
    int applyLayoutSettings(const LayoutSettings& settings);
    std::shared_ptr<RenderDocPage> buildComponentPage(const std::shared_ptr<LayoutState>& state,
                                                      LayoutResult& result, float width,
                                                      bool useWidth, float height,
                                                      bool useHeight) override;
    StructurePtr getComponentStructure() override { return component_; }
    std::pair<float, float> getComponentSize(const Container& container) override;

    // The first view's offset along the block axis: the target's block-start edge at the
    // viewer's, but not past the content's end; content shorter than the viewer is centred.
    // Backwards, the block axis runs towards the origin (the target's end edge counts).
    static double firstBlockOffset(bool backwards, double targetStart, double targetEnd,
                                   double content, double viewer);
    // The table renderer's helpers: the handler stops gliding and settles (on) or not.
    void setPanLock(bool on);

    const ContainerViewerConfig& getConfig() const { return *config_; }
    double getInitialScale() const { return initialScale_; }
    const Point& getInitialOffset() const { return initialOffset_; }
    double getEnlargedTextPx() const { return enlargedTextPx_; }
    double getMaxZoom() const { return maxZoom_; }
    const Rectangle& getTargetRect() const { return targetRect_; }

  private:
    void prepareComponentProperties();
    void computeEnlargedTextSize();
    void initViewerSettings();
    void setZoomLimits(const LayoutSettings& settings);
    double computeInitialScale() const;
    void setUpInitialView(const std::shared_ptr<RenderDocPage>& page);
    Point computeInitialOffset() const;
    Point computeStartOffset() const;
    void playOpeningMotion();
    // Points of the viewer's settings in pixels.
    double pointsToPixels(double points) const;

    StructurePtr component_;
    Rectangle targetRect_;
    double maxZoom_ = 1.0;
    double initialScale_ = 1.0;
    Point initialOffset_;
    double enlargedTextPx_ = 0.0;
    std::unique_ptr<ContainerViewerConfig> config_;
    uint8_t renderOption_ = 0;
};

}  // namespace qz
