// The state a root document renderer shares with its child renderers: the document, the
// settings, the render property list, the preloading keys, the navigation observers and the
// values the host stores.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "qz/render/document/NavHandlers.h"
#include "qz/render/resources/PreloadKey.h"

namespace qz {

class DocumentRender;
class IContentDecorationEventListener;
class IDocument;
class LayoutSettings;
class RenderPropertyList;
class RenderSettings;
class StringProvider;
struct ExperienceSettings;

namespace Preloader {
class AsyncLoader;
}
namespace Plugin {
class Manager;
}

struct SharedRenderState {
    IDocument* document = nullptr;  // not owned
    std::shared_ptr<LayoutSettings> layoutSettings;
    std::shared_ptr<RenderSettings> renderSettings;
    std::shared_ptr<ExperienceSettings> experienceSettings;
    std::shared_ptr<RenderPropertyList> renderProperties;
    int32_t pluginsEnabled = 0;
    // Advanced by every change of layout settings, and by every invalidation.
    PreloadKey rootKey;
    PreloadKey generationKey;
    std::shared_ptr<NavHandlers> navigationHandlers;
    void* navigationContext = nullptr;
    std::mutex valueLock;
    int32_t sharedValue = 0;
    bool sharedOption = false;
    bool frameTimeLogging = false;
    // Made by the root renderer, shared by its children; the root stops it.
    std::shared_ptr<Preloader::AsyncLoader> preloader;
    // The host's plug-in views on shown pages, made by the root renderer.
    std::shared_ptr<Plugin::Manager> pluginManager;
    // The host's handler of taps on interactive elements and decorations (not owned).
    IContentDecorationEventListener* interactionHandler = nullptr;
    // The host's texts for the viewers (not owned); null while it gave none.
    const StringProvider* stringProvider = nullptr;
};

}  // namespace qz
