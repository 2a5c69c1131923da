// A document renderer for tests whose image manager states one size for every resource.
#pragma once

#include <memory>
#include <utility>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageManager.h"

namespace qz::imagetesting {

// Lets image tests run against a renderer whose image manager answers with one fixed width and
// height whatever symbol it is asked for, so a size lookup needs no real resource.
class SizedImageManager : public ImageManager {
  public:
    explicit SizedImageManager(std::pair<float, float> size) : size_(size) {}
    std::pair<float, float> getResourceSize(qzsdk::SymbolID) override { return size_; }

  private:
    std::pair<float, float> size_;
};

class SizedImageRenderer : public DocumentRender {
  public:
    explicit SizedImageRenderer(std::pair<float, float> size)
        : manager(std::make_shared<SizedImageManager>(size)) {}
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return true; }
    // Rendering state and experience settings are null, so code run against this renderer has to
    // cope without them.
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return manager; }

    // getImageManager hands out this same instance, so a test and the tested code share one
    // object.
    std::shared_ptr<ImageManager> manager;
};

}  // namespace qz::imagetesting
