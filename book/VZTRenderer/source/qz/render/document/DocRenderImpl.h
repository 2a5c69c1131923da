// The document renderer: one view of a book with its shared render state, settings, reading
// order, visited links and navigation observers, created by its document (a root) or by
// another renderer (a child sharing the root's state), and torn down in order.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "qz/render/document/DocumentRender.h"
#include "qz/render/document/SharedRenderState.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IDigitalBook;
class IReadingOrder;
}  // namespace qzsdk

namespace qz {

class DocRenderImpl : public DocumentRender {
  public:
    // A root (asChild false) makes the shared state from the settings; a child takes the
    // parent's state, which must be given.
    DocRenderImpl(IDocument* document, const LayoutSettings& layoutSettings,
                  const RenderSettings& renderSettings,
                  const ExperienceSettings& experienceSettings,
                  std::shared_ptr<qzsdk::IReadingOrder> readingOrder, bool asChild,
                  std::shared_ptr<SharedRenderState> parentState, bool indexingEnabled);
    ~DocRenderImpl() override;
    DocRenderImpl(const DocRenderImpl&) = delete;
    DocRenderImpl& operator=(const DocRenderImpl&) = delete;

    // What the containers of its pages ask.
    bool supportsViewer(int kind) const override;
    bool isSelectionEnabled() const override;
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override;
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    const std::set<int32_t>* getVisitedLinks() const override { return &visitedLinks_; }

    IDocument* getDocument() const override { return shared_->document; }
    std::shared_ptr<RenderPropertyList> getRenderProperties() const override {
        return shared_->renderProperties;
    }
    bool addNavigationHandler(Callbacks::Navigation::Handler* handler) override;
    bool removeNavigationHandler(Callbacks::Navigation::Handler* handler) override;
    void onVisitedLinksChanged() override;
    void setPaginationCacheDirectory(const std::string& directory) override;

    qzsdk::IDigitalBook* getDigitalBook() const;
    std::shared_ptr<LayoutSettings> getLayoutSettings() const { return shared_->layoutSettings; }
    const std::shared_ptr<RenderSettings>& getRenderSettings() const {
        return shared_->renderSettings;
    }
    const std::shared_ptr<SharedRenderState>& getSharedState() const { return shared_; }
    const std::shared_ptr<qzsdk::IReadingOrder>& getReadingOrder() const { return readingOrder_; }
    qzsdk::SymbolID getDefaultSection() const { return defaultSection_; }
    const qzsdk::Position& getLastPosition() const { return lastPosition_; }
    void setLastPosition(const qzsdk::Position& position) { lastPosition_ = position; }
    PreloadKey getRootPreloadKey() const { return shared_->rootKey; }
    PreloadKey getGenerationKey() const;
    // Advances the generation key (every invalidation does).
    void advanceGenerationKey();
    float getInlineSizeStep() const { return inlineSizeStep_; }
    uint64_t getAnimationThreshold() const { return animationThreshold_; }
    const std::string& getPaginationCacheDirectory() const { return paginationCacheDirectory_; }
    bool isChild() const { return isChild_; }

    void setNavigationContext(void* context) { shared_->navigationContext = context; }
    void setSharedOption(bool option) { shared_->sharedOption = option; }
    void setFrameTimeLogging(bool on) { shared_->frameTimeLogging = on; }
    void setSharedValue(int32_t value);
    int32_t getSharedValue() const;

  private:
    void initRoot(IDocument* document, const LayoutSettings& layoutSettings,
                  const RenderSettings& renderSettings,
                  const ExperienceSettings& experienceSettings);
    void initFromParent(std::shared_ptr<SharedRenderState> state);

    float inlineSizeStep_ = -1.0f;
    std::shared_ptr<SharedRenderState> shared_;
    std::shared_ptr<qzsdk::IReadingOrder> readingOrder_;
    qzsdk::Position lastPosition_;
    qzsdk::SymbolID defaultSection_ = 0;
    std::set<int32_t> visitedLinks_;
    std::string paginationCacheDirectory_;
    mutable std::mutex keyLock_;
    uint64_t animationThreshold_ = 350000;
    bool isChild_ = false;
    bool imageRequestFlag_ = false;
    bool allowEstimatedStart_ = false;
    bool indexingEnabled_ = false;
};

}  // namespace qz
