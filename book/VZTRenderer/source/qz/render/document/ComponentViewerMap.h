// The pan-and-zoom viewers: a component shown on a page that pans and zooms, opening over a
// fading backdrop, with a bar and a content map, and closing when the reader pinches it back
// to its size on the page. The image component viewer shows a picture of the page in a
// container of full width; the image viewer shows one image resource, starting from where the
// picture was on the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/document/ComponentViewer.h"
#include "qz/graphics/Animation.h"

namespace qz {

class Container;
class ContentMap;
class ImageResourceProxy;
class PanZoomViewport;
class VisibilityManager;

class MapComponentRender : public ComponentRender {
  public:
    // The states of a map viewer.
    static constexpr int kBuilt = 0;
    static constexpr int kUserZoom = 1;
    static constexpr int kFadingIn = 2;
    static constexpr int kFadingOut = 3;
    static constexpr int kShown = 4;
    static constexpr int kPinchedClosed = 5;
    // Bar actions.
    static constexpr int kShowBar = 0;
    static constexpr int kToggleBar = 1;
    static constexpr int64_t kOpenFadeMicros = 250000;
    static constexpr int64_t kCloseFadeMicros = 200000;

    MapComponentRender(DocRenderImpl& parent, std::shared_ptr<RenderDocSection> section,
                       const Rectangle& sourceRect, bool showViewerControls,
                       bool ownLayoutSettings);
    ~MapComponentRender() override;

    bool isTransitionRunning() const { return viewState_ == kFadingIn || viewState_ == kFadingOut; }
    int renderCurrentPage(int64_t* elapsed) override;
    int renderPage(const RenderSettings& settings) override;
    int setLayoutSettings(const LayoutSettings& settings) override;
    int setRenderSettings(const RenderSettings& settings) override;
    bool needsAnimationFrames() const;
    bool handleReaderEvent(const LocationEvent& event) override;
    int renderComponentPage(const RenderSettings& settings) override;
    std::shared_ptr<RenderDocPage> buildComponentPage(const std::shared_ptr<LayoutState>& state,
                                                      LayoutResult& result, float width,
                                                      bool useWidth, float height,
                                                      bool useHeight) override;
    void requestClose(bool closeParent, int reason) override;
    bool isSinglePage() const override { return false; }
    // The viewer sets its handler's range itself.
    void configurePanZoomHandler(PanZoomViewport& handler) const override { (void)handler; }

    // The handler glides to the offset and scale; the backdrop fades in and the bar shows.
    virtual void zoomAt(const Point& offset, double scale);
    // The component's natural size: here the container's margin box.
    virtual std::pair<float, float> getComponentSize(const Container& container);
    virtual void onPinchEnd();
    virtual void fadeOut();
    virtual void fadeIn();
    // The component shows where and as large as it was on the page and follows the reader.
    virtual void startUserZoom(const Point& offset);
    // Back to the fitted, centred view, or the current zoom when above it.
    virtual void recentre();

    double getFitScale() const { return fitScale_; }
    double getMinScale() const { return minScale_; }
    double getPageScale() const { return pageScale_; }
    int getViewState() const { return viewState_; }
    const Rectangle& getSourceRect() const { return sourceRect_; }
    // The viewer's own handler, the one its page shows.
    std::shared_ptr<PanZoomViewport> getPanZoomHandler() override { return panZoom_; }
    const std::shared_ptr<VisibilityManager>& getBarVisibility() const { return barVisibility_; }
    ContentMap* getContentMap() const { return contentMap_.get(); }
    // The laid-out component's width and height (the handler's content).
    // The map's own content size; the renderer's getContentSize() (the page at the viewport's
    // scale) stays what callers reach through DocumentRender.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    std::pair<float, float> getContentSize() const { return {contentWidth_, contentHeight_}; }
#pragma GCC diagnostic pop

  protected:
    void setViewState(int state) { viewState_ = state; }
    void setFitScale(double scale) { fitScale_ = scale; }
    void setMinScale(double scale) { minScale_ = scale; }
    double getMaxScale() const { return maxScale_; }
    void setMaxScale(double scale) { maxScale_ = scale; }
    // The component's container on the viewer page (under the page's holder); null when none.
    static Container* componentContainer(const RenderDocPage& page);
    void setUpZoom(RenderDocPage& page);
    void finishFade();
    void updateBarVisibility(int action);
    bool barFitsAboveContent() const;
    // Runs the settings step keeping the zoom the reader chose.
    template <typename Step>
    int keepZoom(Step step);

  private:
    double fitScale_ = 1.0;
    double minScale_ = 1.0;
    double pageScale_ = 0.0;
    // The handler's largest scale, as set.
    double maxScale_ = 1.0;
    int viewState_ = kBuilt;
    std::shared_ptr<FixedDurationAnimation<float>> openFade_;
    std::shared_ptr<FixedDurationAnimation<float>> closeFade_;
    std::shared_ptr<PanZoomViewport> panZoom_;
    std::shared_ptr<VisibilityManager> barVisibility_;
    Rectangle sourceRect_;
    std::unique_ptr<ContentMap> contentMap_;
    bool swallowNextEvent_ = false;
    float contentWidth_ = 0.0f;
    float contentHeight_ = 0.0f;
};

// A picture of the page in a container of full width, from the book's "image.content"
// template.
class ImageComponentRender : public MapComponentRender {
  public:
    // What the component answers for a template name; null when it has none.
    using TemplateSource = std::function<StructurePtr(qzsdk::SymbolID name)>;

    ImageComponentRender(qzsdk::ElementID elementId, TemplateSource templateSource,
                         const Rectangle& sourceRect, DocRenderImpl& parent,
                         std::shared_ptr<RenderDocSection> section);
    StructurePtr getComponentStructure() override;
    qzsdk::ElementID getElementId() const { return elementId_; }

  private:
    qzsdk::ElementID elementId_;
    TemplateSource templateSource_;
};

// One image resource of the book, opened from its place on the page.
class ImageViewerRender : public MapComponentRender {
  public:
    ImageViewerRender(qzsdk::SymbolID resourceName, int32_t eid, const Rectangle& sourceRect,
                      DocRenderImpl& parent, std::shared_ptr<RenderDocSection> section,
                      ComponentViewerLoadingMode loadingMode, uint32_t coverColour);

    // Lays the image out; the page's background shows only once the opening fade ends.
    void start();
    int renderPage(const RenderSettings& settings) override;
    int setLayoutSettings(const LayoutSettings& settings) override;
    bool isImageViewer() const override { return true; }
    // An image viewer opens no further image viewers.
    bool isFeatureEnabled(int kind) const override;
    std::shared_ptr<RenderDocPage> buildComponentPage(const std::shared_ptr<LayoutState>& state,
                                                      LayoutResult& result, float width,
                                                      bool useWidth, float height,
                                                      bool useHeight) override;
    bool hidesFirstChild() const override { return true; }
    std::pair<float, float> getComponentSize(const Container& container) override;
    StructurePtr getComponentStructure() override;

    qzsdk::SymbolID getResourceName() const { return resourceName_; }
    ComponentViewerLoadingMode getLoadingMode() const { return loadingMode_; }
    const std::shared_ptr<ImageResourceProxy>& getFullImage() const { return fullImage_; }
    uint32_t getCoverColour() const { return coverColour_; }

  private:
    void playOpeningMotion();

    qzsdk::SymbolID resourceName_;
    int32_t eid_;
    ComponentViewerLoadingMode loadingMode_;
    int32_t reserved_ = 0;
    uint32_t coverColour_;
    // The picture at full scale, asked for at construction so that it is ready when drawn.
    std::shared_ptr<ImageResourceProxy> fullImage_;
};

}  // namespace qz
