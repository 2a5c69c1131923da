// The container viewer's configurations: the defaults of an opened viewer and the renderer's
// fallback.
#include "qz/render/layout/ContainerViewerConfig.h"

namespace qz {

const char* ContainerViewerConfig::triggerName(ComponentViewerLoadingMode loadingMode) {
    switch (loadingMode) {
        case kViewerOpenedByDoubleTap:
            return "DoubleTap";
        case kViewerOpenedByPinch:
            return "Pinch";
        default:
            return "ExternalCall";
    }
}

std::unique_ptr<ContainerViewerConfig> ContainerViewerConfig::createContainerViewerConfig(
    ComponentViewerLoadingMode loadingMode) {
    auto config = std::make_unique<ContainerViewerConfig>();
    config->loadingMode = loadingMode;
    // Opening only names its trigger for the usage log; nothing shows.
    config->onOpen = [](qzsdk::ElementID, ComponentViewerLoadingMode mode) {
        (void)triggerName(mode);
    };
    config->onClose = [] {};
    return config;
}

std::unique_ptr<ContainerViewerConfig> ContainerViewerConfig::fallback() {
    auto config = std::make_unique<ContainerViewerConfig>();
    config->availableHeight = 0.0f;
    config->useAvailableHeight = false;
    return config;
}

}  // namespace qz
