// Two further image proxies: the image of one laid-out page, drawn by the preloader's render
// run, and an image computed by a generator object (such as the shadow strip).
#pragma once

#include <memory>

#include "qz/render/resources/ResourceProxy.h"

namespace qz {

class RenderDocPage;
class RenderedImageProxy;

// Computes an image; stores it into the proxy (when one is given) and returns it.
class RenderedImageGenerator : public std::enable_shared_from_this<RenderedImageGenerator> {
  public:
    virtual ~RenderedImageGenerator() = default;
    virtual std::shared_ptr<__AbstractImage> generate(
        const std::shared_ptr<RenderedImageProxy>& proxy) = 0;
};

class PageRenderProxy : public AbstractImageResourceProxy {
  public:
    PageRenderProxy(std::weak_ptr<RenderDocPage> page, const ImageParams& params, uint32_t full,
                    bool keepImage);

    // Always true: a page proxy renders again on every request with no render in flight.
    bool requestLoad(Preloader::AsyncLoader* preloader, int32_t priority,
                     bool allowInline) override;
    bool canLoad() override { return true; }
    bool hasFailed() override { return false; }
    bool isWaitingForResource() override { return false; }
    // Records the identity of the page renderer's current render state.
    void prepareRender(int32_t value) override;
    // The page exists, has a renderer, and its render state is the one recorded.
    bool isCurrent() override;
    DocumentRender* getRenderer() override;
    std::shared_ptr<__AbstractImage> getImage(Preloader::AsyncLoader* preloader,
                                              bool wait) override;
    bool hasFormat12() override;
    bool isUpToDate() override { return true; }
    void requireExactScale() override {}
    float getScale2() override { return 1.0f; }
    float getScale() override { return 1.0f; }
    bool setScale(float) override { return false; }
    void describe(ProxyDescription&) override {}

    std::weak_ptr<RenderDocPage> getPage() const { return page_; }
    void setDirectRender(bool direct) { directRender_ = direct; }
    bool getDirectRender() const { return directRender_.load(); }
    // Offers a newly drawn image; false (and nothing published) when the page has gone or its
    // renderer's render state changed since prepareRender. An accepted image registers the
    // page with its renderer.
    bool setRenderedImage(std::unique_ptr<__AbstractImage> image);
    // 12 when pages are drawn into 8-bit grey canvases, else 1.
    ImageBufferFormat getCanvasFormat();

  private:
    std::weak_ptr<RenderDocPage> page_;
    std::mutex stateLock_;
    // The render state recorded by prepareRender; held weakly, so a state replaced and freed
    // while a render runs never compares equal to its successor.
    std::weak_ptr<const void> renderState_;
    bool stateRecorded_ = false;
    std::atomic<bool> directRender_{false};
};

class RenderedImageProxy : public AbstractImageResourceProxy {
  public:
    RenderedImageProxy(std::shared_ptr<RenderedImageGenerator> generator, const ImageParams& params,
                       uint32_t full, bool keepImage);

    // Posts nothing: the image comes only from getImage.
    bool requestLoad(Preloader::AsyncLoader* preloader, int32_t priority,
                     bool allowInline) override;
    bool canLoad() override { return true; }
    bool hasFailed() override { return false; }
    bool isWaitingForResource() override { return false; }
    void prepareRender(int32_t) override {}
    bool isCurrent() override { return true; }
    DocumentRender* getRenderer() override { return nullptr; }
    std::shared_ptr<__AbstractImage> getImage(Preloader::AsyncLoader* preloader,
                                              bool wait) override;
    bool hasFormat12() override;
    bool isUpToDate() override { return true; }
    void requireExactScale() override {}
    float getScale2() override { return 1.0f; }
    float getScale() override { return 1.0f; }
    bool setScale(float) override { return false; }
    void describe(ProxyDescription&) override {}

    // Publishes a generated image as it is (not counted by the cache manager).
    bool setImage(const std::shared_ptr<__AbstractImage>& image);

  private:
    std::shared_ptr<RenderedImageGenerator> generator_;
};

// New proxies; registered with the cache manager when they keep their image.
std::shared_ptr<PageRenderProxy> makePageRenderProxy(std::weak_ptr<RenderDocPage> page,
                                                     const ImageParams& params, uint32_t full,
                                                     bool keepImage);
std::shared_ptr<RenderedImageProxy> makeRenderedImageProxy(
    std::shared_ptr<RenderedImageGenerator> generator, const ImageParams& params, uint32_t full,
    bool keepImage);

}  // namespace qz
