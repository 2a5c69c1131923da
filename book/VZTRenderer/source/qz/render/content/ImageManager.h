// The document's image manager as the render tree asks it: the format and size of a book
// image resource; and the whole-image loader of one resource at a quality scale.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "qz/render/content/AbstractImageLoader.h"
#include "qzsdk/SymbolIDs.h"

namespace qzds {
class ImmutableString;
}

namespace qz {

// The host's fetcher of resources whose container is not in the book yet.
class IResourceHandler {
  public:
    virtual ~IResourceHandler() = default;
    // Asks for the named container; the flag is always 1.
    virtual void requestResource(const qzds::ImmutableString& container, int flag) = 0;
};

class ImageManager {
  public:
    virtual ~ImageManager() = default;
    // The host's resource handler (not owned); null until set.
    void setResourceHandler(IResourceHandler* handler) {
        std::lock_guard<std::mutex> lock(handlerLock_);
        resourceHandler_ = handler;
    }
    IResourceHandler* getResourceHandler() const {
        std::lock_guard<std::mutex> lock(handlerLock_);
        return resourceHandler_;
    }

    // The resource's format symbol (`null` when the book has no such resource).
    virtual qzsdk::SymbolID getResourceFormat(qzsdk::SymbolID resource) = 0;
    // Width and height; zero for a resource the book does not have or that has no size.
    virtual std::pair<float, float> getResourceSize(qzsdk::SymbolID resource) = 0;

  private:
    mutable std::mutex handlerLock_;
    IResourceHandler* resourceHandler_ = nullptr;
};

// Loads one book image resource at a quality scale. It starts unloaded; the image decoding
// and quality steps belong to the image resources and fill in its state.
class VariableQualityImage : public AbstractImageLoader {
  public:
    VariableQualityImage(std::shared_ptr<ImageManager> manager, qzsdk::SymbolID resource,
                         qzsdk::SymbolID format, bool selectable, double scale)
        : manager_(std::move(manager)),
          resource_(resource),
          format_(format),
          selectable_(selectable),
          scale_(scale) {}

    void updateQuality(const std::shared_ptr<RenderingState>&, int, int) override {}
    void notify(int) override {}
    bool handleEvent(const std::shared_ptr<RenderingState>&, const Event&) override {
        return false;
    }
    bool handleLocationEvent(const std::shared_ptr<RenderingState>&, const LocationEvent&,
                             const Point&) override {
        return true;
    }
    void detach() override { manager_.reset(); }
    int getLoadState() const override { return 0; }
    bool isReady() const override { return false; }
    bool isGray() const override { return true; }
    void setSelectionAccessible(bool accessible) override { selectable_ = accessible; }
    qzsdk::SymbolID getResourceId() const override { return resource_; }

    qzsdk::SymbolID getFormat() const { return format_; }
    bool isSelectable() const { return selectable_; }
    double getScale() const { return scale_; }

  private:
    std::shared_ptr<ImageManager> manager_;
    qzsdk::SymbolID resource_;
    qzsdk::SymbolID format_;
    bool selectable_;
    double scale_;
};

}  // namespace qz
