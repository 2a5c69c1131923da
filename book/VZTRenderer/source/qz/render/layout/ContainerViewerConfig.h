// How a container viewer is built: how it was asked to open, what it shows its component
// with (decorations, style changes, the area to bring into view), the text sizes that bound
// its zoom, the size the component is laid out in and a few switches.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class IContentDecorationDataProvider;
class RenderDocPage;
class RenderPropertyList;

// How a component viewer was asked to open.
enum ComponentViewerLoadingMode : int32_t {
    kViewerOpenedByDoubleTap = 0,
    kViewerOpenedByPinch = 1,
    kViewerOpenedByCall = 2,
    kViewerOpenedByRenderer = 3,
    kViewerOpenedByAffordance = 4,
};

struct ContainerViewerConfig {
    ComponentViewerLoadingMode loadingMode = kViewerOpenedByDoubleTap;
    IContentDecorationDataProvider* decorationProvider = nullptr;
    std::function<void(qzsdk::__PropertyList&)> adjustProperties;
    std::function<void(qzsdk::ElementID, ComponentViewerLoadingMode)> onOpen;
    std::function<void()> onClose;
    std::function<Rectangle(const std::shared_ptr<RenderDocPage>&)> targetArea;
    // Text sizes in points.
    double minFontSize = 10.0;
    double maxFontSize = 50.0;
    double baseFontSize = 16.0;
    float availableWidth = 0.0f;
    bool useAvailableWidth = false;
    float availableHeight = FLT_MAX;
    bool useAvailableHeight = true;
    bool showViewerControls = true;
    bool ownLayoutSettings = false;
    bool tableColours = false;
    bool pageOverlay = true;
    bool verticalLayout = false;
    std::shared_ptr<RenderPropertyList> inheritedProperties;

    // A configuration with the defaults above for the loading mode; opening only names its
    // trigger ("DoubleTap", "Pinch", "ExternalCall") and closing does nothing.
    static std::unique_ptr<ContainerViewerConfig> createContainerViewerConfig(
        ComponentViewerLoadingMode loadingMode);
    // What the renderer uses when it is given none: the defaults without functions, laid out
    // without a height.
    static std::unique_ptr<ContainerViewerConfig> fallback();
    // The name of a trigger for the usage log.
    static const char* triggerName(ComponentViewerLoadingMode loadingMode);
};

}  // namespace qz
