// The image viewers: a picture of the page in a container of full width, and one image
// resource opened from its place on the page, with its cover over that place and its opening
// motion.
#include <cmath>
#include <cstring>

#include "model/ObjectFactory.h"
#include "model/Structure.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/document/ComponentViewerMap.h"
#include "qz/render/document/SharedRenderState.h"
#include "qz/render/resources/ResourceProxy.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kImageType = qzsdk::qzSymbol("type");
constexpr qzsdk::SymbolID kImageContainer = qzsdk::qzSymbol("container");
constexpr qzsdk::SymbolID kImageImage = qzsdk::qzSymbol("image");
constexpr qzsdk::SymbolID kImageFitWidth = qzsdk::qzSymbol("fit_width");
constexpr qzsdk::SymbolID kImageResourceName = qzsdk::qzSymbol("resource_name");
constexpr qzsdk::SymbolID kImageEid = qzsdk::qzSymbol("eid");
constexpr qzsdk::SymbolID kImageBoxAlign = qzsdk::qzSymbol("box_align");
constexpr qzsdk::SymbolID kImageLeft = qzsdk::qzSymbol("left");
constexpr const char* kImageTemplateName = "image.content";

// A new structure of the book's factory with its type set; null without a factory.
std::shared_ptr<qzsdk::IStructure> newImageViewerStructure(qzsdk::IDigitalBook* book,
                                                           qzsdk::SymbolID type) {
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    // A non-zero status from the factory lookup counts as no factory, just like a null book, so
    // callers have a single null result to check.
    if (book == nullptr || book->getObjectFactory(factory) != 0 || !factory) return nullptr;
    std::shared_ptr<qzsdk::IStructure> made = factory->createStructure();
    if (!made) return nullptr;
    // The raw list is dereferenced a few lines down and again by both callers, so a structure that
    // came without one gets an empty list here.
    if (!made->getPropertyList())
        made->getPropertyList() = std::make_shared<qzsdk::__PropertyList>(book);
    made->setType(type);
    made->getRawPropertyList()->setProperty(kImageType, qzsdk::PropertyValue::fromSymbol(type));
    return made;
}

// The first fixed frame at or below the container.
const FixedFrameContent* firstFixedFrame(const Container& container) {
    if (const auto* frame = dynamic_cast<const FixedFrameContent*>(&container)) return frame;
    for (const Container* child : container.getChildren()) {
        if (child == nullptr) continue;
        if (const FixedFrameContent* found = firstFixedFrame(*child)) return found;
    }
    return nullptr;
}

}  // namespace

ImageComponentRender::ImageComponentRender(qzsdk::ElementID elementId,
                                           TemplateSource templateSource,
                                           const Rectangle& sourceRect, DocRenderImpl& parent,
                                           std::shared_ptr<RenderDocSection> section)
    : MapComponentRender(parent, std::move(section), sourceRect, true, true),
      elementId_(elementId),
      templateSource_(std::move(templateSource)) {}

ComponentRender::StructurePtr ImageComponentRender::getComponentStructure() {
    qzsdk::IDigitalBook* book = getDigitalBook();
    StructurePtr made = newImageViewerStructure(book, kImageContainer);
    if (!made) return nullptr;
    made->getRawPropertyList()->setProperty(kImageFitWidth, qzsdk::PropertyValue::True);
    // The book is not null here, because newImageViewerStructure() answers null for a null book.
    qzsdk::ISymbolTable* symbols = book->getSymbolTable();
    // Without a symbol table or a template source the bare container of full width is the answer,
    // and so it is when the source has nothing for the name.
    if (symbols == nullptr || !templateSource_) return made;
    const qzsdk::SymbolID name = symbols->stringToSymbol(
        kImageTemplateName, static_cast<int>(std::strlen(kImageTemplateName)));
    if (StructurePtr shown = templateSource_(name)) made->appendChild(shown);
    return made;
}

ImageViewerRender::ImageViewerRender(qzsdk::SymbolID resourceName, int32_t eid,
                                     const Rectangle& sourceRect, DocRenderImpl& parent,
                                     std::shared_ptr<RenderDocSection> section,
                                     ComponentViewerLoadingMode loadingMode, uint32_t coverColour)
    : MapComponentRender(parent, std::move(section), sourceRect, true, true),
      resourceName_(resourceName),
      eid_(eid),
      loadingMode_(loadingMode),
      coverColour_(coverColour),
      fullImage_(parent.getImage(resourceName, true)) {}

ComponentRender::StructurePtr ImageViewerRender::getComponentStructure() {
    StructurePtr made = newImageViewerStructure(getDigitalBook(), kImageImage);
    if (!made) return nullptr;
    qzsdk::__PropertyList& list = *made->getRawPropertyList();
    list.setProperty(kImageResourceName, qzsdk::PropertyValue::fromBookSymbol(resourceName_));
    list.setProperty(kImageEid, qzsdk::PropertyValue::fromInt(eid_, qzsdk::PropertyValue::px));
    list.setProperty(kImageBoxAlign, qzsdk::PropertyValue::fromSymbol(kImageLeft));
    return made;
}

// Answers the size of the image resource itself, where the base takes the laid-out box.
// setUpZoom() compares it with the laid-out size, so a picture with more pixels than the page
// shows may be zoomed further.
std::pair<float, float> ImageViewerRender::getComponentSize(const Container& container) {
    const FixedFrameContent* frame = firstFixedFrame(container);
    float width = 0.0f;
    float height = 0.0f;
    // Zero is a valid answer: setUpZoom() then caps the fit at the page scale plus its margin, and
    // the largest scale falls back to the fit.
    if (frame == nullptr || !frame->resolveIntrinsicSize(width, height)) return {0.0f, 0.0f};
    // Fractions are dropped, so 1000.7 by 500.2 becomes 1000 by 500.
    return {std::trunc(width), std::trunc(height)};
}

bool ImageViewerRender::isFeatureEnabled(int kind) const {
    (void)kind;
    return false;
}

// The layout has to come first, since the flag is set on the page that is current after it.
// finishFade() turns the flag on again when the opening fade ends.
void ImageViewerRender::start() {
    layoutComponent();
    const DocumentPage page = getCurrentPage();
    // The page's background shows once the opening fade has ended.
    if (const auto rendered = page.getRenderDocPage()) rendered->setPaintFirstChild(false);
}

std::shared_ptr<RenderDocPage> ImageViewerRender::buildComponentPage(
    const std::shared_ptr<LayoutState>& state, LayoutResult& result, float width, bool useWidth,
    float height, bool useHeight) {
    // The base build sets the handler, the page scale and the content size that the opening motion
    // reads, so the motion must come after it.
    auto page =
        MapComponentRender::buildComponentPage(state, result, width, useWidth, height, useHeight);
    if (page) playOpeningMotion();
    return page;
}

void ImageViewerRender::playOpeningMotion() {
    // Once a motion has started the state is no longer kBuilt, so a page built again after a
    // settings change does not open a second time.
    if (getViewState() != kBuilt) return;
    const Rectangle& source = getSourceRect();
    switch (loadingMode_) {
        case kViewerOpenedByPinch:
            // The offset is the view's place within the scaled content, hence the minus: for a
            // source at 120, 300 the view starts at -120, -300 and the picture appears at 120,
            // 300. The state stays kUserZoom until the pinch ends.
            startUserZoom({-source.x, -source.y});
            break;
        case kViewerOpenedByDoubleTap:
        case kViewerOpenedByRenderer:
            // The picture is first put in its old place without a glide, then recentre() glides
            // from there to the fitted view. The order also matters because fadeIn() does nothing
            // while the state is kBuilt.
            startUserZoom({-source.x, -source.y});
            recentre();
            break;
        default:
            break;
    }
}

int ImageViewerRender::renderPage(const RenderSettings& settings) {
    const auto canvas = getCanvas();
    if (!canvas) return SessionResult::Failure;
    // The cover hides the picture in its place on the page while the viewer draws its own copy. It
    // is left out during the closing fade.
    if (getViewState() != kFadingOut) {
        const Rectangle& source = getSourceRect();
        canvas->save();
        canvas->newPath();
        canvas->setColor(coverColour_);
        // Rounding the size up, 100.3 to 101, keeps a thin edge of the picture from showing beside
        // the cover.
        canvas->addRectangle(source.x, source.y, std::ceil(source.width), std::ceil(source.height));
        canvas->fill();
        canvas->restore();
    }
    // The base paints its backdrop over the cover, so the cover shows while there is no backdrop
    // or a partly transparent one.
    return MapComponentRender::renderPage(settings);
}

int ImageViewerRender::setLayoutSettings(const LayoutSettings& settings) {
    return MapComponentRender::setLayoutSettings(settings);
}

}  // namespace qz
