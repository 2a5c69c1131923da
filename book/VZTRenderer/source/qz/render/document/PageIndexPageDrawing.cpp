// What an indexed page draws and hands out of its laid-out page: the drawing into a canvas,
// a container cursor and the whole-page image.
#include "qz/base/SessionResult.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/CanvasTarget.h"
#include "qz/render/layout/ConfigurableDocumentPage.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/settings/PageRenderSettings.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz::Layout {

namespace {

// The laid-out page of the page state, laid out when needed.
std::shared_ptr<RenderDocPage> laidOutPageOf(const std::shared_ptr<PageStateSet>& state) {
    // The true asks the state to lay the page out now if it has to, so a call through here can
    // cost a full layout.
    return state ? state->getPage(true) : nullptr;
}

// A page without a renderer, or a renderer without a document, counts as having no graphical
// highlights.
bool documentHasGraphicalHighlights(const RenderDocPage& page) {
    DocumentRender* renderer = page.getDocumentRender();
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    return document != nullptr && document->hasGraphicalHighlights();
}

}  // namespace

bool IndexedPage::renderInto(const std::shared_ptr<__AbstractCanvas>& canvas,
                             const IPageRenderSettings& settings) {
    if (!canvas) return false;
    std::shared_ptr<PageStateSet> state = getPageState();
    // This call brings the layout about, so a state that yields no page is turned away before the
    // page object is built on it.
    if (!state || !state->getPage(true)) return false;
    ConfigurableDocumentPage page(state);
    std::shared_ptr<RenderDocPage> rendered = page.getRenderDocPage();
    if (!rendered) return false;
    if (DocumentRender* renderer = rendered->getDocumentRender()) {
        // The fit comes before prepareForDrawing and buildPageImage, so both work on the page as
        // fitted.
        renderer->fitPageToViewport(rendered.get());
    }
    const bool direct = settings.directDrawing != 0;
    rendered->prepareForDrawing(direct, canvas->graphicsContext().type() == AbstractGC::kOpenGL,
                                true);
    RenderOptions options(settings);
    options.setRenderFlag1(documentHasGraphicalHighlights(*rendered));
    // Flag 2 is the opposite of direct drawing: a directDrawing of 1 clears it and 0 sets it, in
    // step with the first argument of prepareForDrawing.
    options.setRenderFlag2(!direct);
    options.setRenderFlag4(true);
    options.renderSwitch1 = true;
    options.renderSwitch2 = true;
    options.setPageObject(rendered->buildPageImage());
    CanvasTarget target(canvas);
    // Any session result other than Success is reported as false, so the caller cannot tell a
    // drawing that failed from a missing page or canvas.
    return page.drawInto(target, options, nullptr) == SessionResult::Success;
}

std::shared_ptr<ContainerIterator> IndexedPage::createContainerIterator() {
    auto rendered = laidOutPageOf(getPageState());
    // A null iterator means there was no page to walk, so callers must test it before use.
    return rendered ? rendered->createContainerIterator() : nullptr;
}

std::shared_ptr<AbstractImageLoader> IndexedPage::buildPageImage() {
    auto rendered = laidOutPageOf(getPageState());
    return rendered ? rendered->buildPageImage() : nullptr;
}

}  // namespace qz::Layout
