// Pictures on a page: the icon content that shows a built-in icon, and the image content that
// shows an image resource of the book (a raster image or a page of a PDF resource) through an
// image loader, and reports resources that are not there yet.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "qz/render/kinds/FixedFrameContent.h"

namespace qz {

class AbstractImageLoader;
class IRenderableResource;
class RenderOptions;

class IconContent : public FixedFrameContent {
  public:
    IconContent(std::shared_ptr<const RenderPropertyList> properties, uint32_t iconIndex = 0)
        : FixedFrameContent(std::move(properties)), iconIndex_(iconIndex) {}
    ~IconContent() override = default;
    int getContentType() const override { return 3; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    uint32_t getIconIndex() const { return iconIndex_; }
    // The size of the built-in icon (its current scale) unless both sizes are already known;
    // false without icon.
    bool resolveIntrinsicSize(float& width, float& height) const override;
    bool loadResource() override { return true; }

  private:
    uint32_t iconIndex_;
};

// A picture: a fixed frame that shows an image resource.
class ImageContent : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    ~ImageContent() override;
    // The container factory's entry for an image element: a picture over the element's style.
    static Container* create(const std::shared_ptr<const RenderPropertyList>& properties);
    int getContentType() const override { return 2; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // The picture's scale on the page: the larger of its two axis scales, its laid-out size
    // carried through its transforms to the root over its natural size; 1 without a positive
    // natural size.
    float getDisplayScale() const;
    // Writes the larger axis scale to scale and answers 1, or 0 when that scale is 0; answers 1
    // (and writes nothing) for a picture without a positive natural size.
    float getLimitedScale(float& scale) const;

    // Learns the intrinsic size by opening the picture (a PDF page through the PDF document
    // cache, any other format through the image decoder); false without resource or picture.
    bool loadResource() override;
    // True when `format` is `pdf`.
    bool isPdf() const override;
    bool isSelectionEnabled() const override;
    // True for a visible picture whose loader has colour.
    bool usesColor() const override;

    // The image loader, made on first use from the page's image manager (none without one).
    std::shared_ptr<AbstractImageLoader> getLoader() const;
    void setLoader(std::shared_ptr<AbstractImageLoader> loader);
    // Draws the picture at the content's origin, scaled to its drawn size: 1001 drawn (or
    // nothing to draw: pictures switched off in the options, or outside the viewport of a pass
    // that does not clip), 1002 no picture, 1004 waiting for a resource that was reported
    // missing (its name text is then in `missing`).
    // A pass in render mode 1 is quick: it takes the best picture there is now instead of
    // the exact one. A canvas that only measures draws nothing (1001); a tree whose selection
    // owner has gone draws no picture (1002); a one-off pass (render flag 3) drops the loader.
    int draw(__AbstractCanvas& canvas, const RenderOptions& options,
             std::set<std::string>* missing, int renderMode = 0) const;
    // Adds the resource's name text to `names` when the book says it is not available here.
    void reportMissingResource(qzsdk::SymbolID name, std::set<std::string>& names) const;
    // Asks the page's renderer to open the image viewer on the picture (loading mode as the
    // viewers number it); false when image viewers may not open or there is no resource.
    bool openViewer(int loadingMode) const;

    // The picture's own position with an empty coordinate-pair length.
    std::pair<qzsdk::Position, qzsdk::Position> getPositionRange() const override;
    // The container's viewport; without one the page size of the section's layout settings.
    std::shared_ptr<ViewportContext> getViewportContext() const override;
    // A picture drawn inside the viewport hands the event to its loader (refreshed first) and
    // reports its resource when the loader waits for it; outside the viewport nothing happens.
    bool onLocationEvent(const LocationEvent& event, const Point& point) override;
    // Whether the loader is idle; pending says whether it still owes a better picture.
    bool takeLoaderState(bool& pending) const;
    // Whether the loader is in the given state (2: any state); an unseen picture always is.
    bool matchesLoaderState(int state) const;
    // Tells the loader the picture's scale on the page and the part of it that shows; a picture
    // zoomed inside a zoomed page goes back to its own scale 1.
    // With the flag the loader also learns the page's selection mode and whether the picture
    // is outside the selection; without it the loader's selection state is cleared.
    void refreshLoader(bool withSelection);
    // The loader hears of the picture's activation too.
    void setActive(bool active) override;
    // The content flag says whether the picture can be drawn: set when the picture has a
    // loader whose zoom is not 0; then the backgrounds of the subtree.
    void updateBackgrounds() override;
    // A picture on a page refreshes its loader (with selection when c is set) first.
    void updateImageLoaders(int a, int b, int c) override;

    // The size (w, h) turned by the content's transform and quarter turns.
    std::pair<float, float> orientedSize(float w, float h) const;
    // The scale at which the picture fits the frame in its own orientation.
    float fitScale() const;
    // The part of the picture that shows: the parent's margin box in the picture's space.
    Rectangle visibleRect() const;

  private:
    void passSelectionState(AbstractImageLoader& loader) const;
    // Draws the loader's picture at the drawn size; false when there was none to draw.
    bool drawPicture(__AbstractCanvas& canvas, AbstractImageLoader& loader, int renderMode,
                     float drawnWidth, float drawnHeight) const;
    std::shared_ptr<IRenderableResource> takePicture(AbstractImageLoader& loader,
                                                     int renderMode) const;
    // True when a viewport is known and the drawn size (w, h), turned, misses it.
    bool isOutsideViewport(float width, float height) const;
    // The natural size at the laid-out scale, rounded up to whole pixels.
    std::pair<float, float> drawnSize() const;
    // The size of the enclosing frame, the content's own while the frame's is unknown.
    std::pair<float, float> frameOrOwnSize() const;
    // The larger axis scale; nothing without a positive natural size.
    std::optional<float> largerAxisScale() const;

    mutable std::recursive_mutex loaderLock_;
    mutable std::shared_ptr<AbstractImageLoader> loader_;
};

}  // namespace qz
