// Opening viewers from the content of a page: the image viewer on a picture and the container
// viewer on a vector graphic, both asked of the page's renderer.
#include "qz/graphics/ColorTheme.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/RenderSettings.h"

namespace qz {

namespace {

constexpr int kImageViewerKind = 4;
constexpr int kContainerViewerKind = 16;

// The content's border box in the coordinates of its page.
Rectangle borderBoundsOnPage(const Container& content) {
    return content.getBorderRect(content.getRootContainer(), true);
}

}  // namespace

bool ImageContent::openViewer(int loadingMode) const {
    DocumentRender* renderer = getDocumentRender();
    if (renderer == nullptr || !renderer->supportsViewer(kImageViewerKind)) return false;
    const qzsdk::SymbolID resource = getResourceName();
    if (resource == 0) return false;
    uint32_t background = getFillColor(true);
    if ((background >> 24) == 0) {
        const RenderSettings* settings = renderer->getCurrentRenderSettings();
        const auto theme = settings && settings->colorTheme
                               ? settings->colorTheme
                               : ColorThemeFactory::getColorTheme(eColorThemeWhite);
        background = theme ? theme->getColor1() : 0xffffffffu;
    }
    renderer->openImageViewer(resource, borderBoundsOnPage(*this), getElementId(), loadingMode,
                              background);
    return true;
}

bool ZRVContent::openViewer(int loadingMode) const {
    DocumentRender* renderer = getDocumentRender();
    if (renderer == nullptr || !renderer->supportsViewer(kContainerViewerKind)) return false;
    return renderer->openContainerViewer(getStructure(), borderBoundsOnPage(*this),
                                         ContainerViewerConfig::createContainerViewerConfig(
                                             static_cast<ComponentViewerLoadingMode>(loadingMode)));
}

}  // namespace qz
