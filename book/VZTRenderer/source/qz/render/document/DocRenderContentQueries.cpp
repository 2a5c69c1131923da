// The document renderer's questions about the book's content: the fixed size of a scale-to-fit
// element, a resource's image proxy, and whether the book holds an object.
#include "model/Structure.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/graphics/ImageParams.h"
#include "qz/render/resources/ImageRequest.h"
#include "qz/render/resources/ResourceProxy.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kContentLayout = qzsdk::qzSymbol("layout");
constexpr qzsdk::SymbolID kContentScaleFit = qzsdk::qzSymbol("scale_fit");
constexpr qzsdk::SymbolID kContentFixedWidth = qzsdk::qzSymbol("fixed_width");
constexpr qzsdk::SymbolID kContentFixedHeight = qzsdk::qzSymbol("fixed_height");

// The book's content; empty when the book has none.
std::shared_ptr<qzsdk::IBookContent> contentOfBook(qzsdk::IDigitalBook* book) {
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0) return nullptr;
    return content;
}

float fixedLength(const qzsdk::__PropertyList& list, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue value = list.getProperty(name);
    return value.isUnset() ? 0.0f : value.asFloat();
}

}  // namespace

int DocRenderImpl::getFixedWidthHeightOfContent(qzsdk::SymbolID elementId, float& width,
                                                float& height) const {
    return guardResult([&] {
        // An element the book does not hold is no scale-to-fit element either.
        std::shared_ptr<qzsdk::IBookContent> content = contentOfBook(getDigitalBook());
        std::shared_ptr<qzsdk::IStructure> element;
        if (!content || content->getStructure(element, elementId) != 0 || !element ||
            !element->getPropertyList()) {
            return SessionResult::Failure;
        }
        const qzsdk::__PropertyList& list = *element->getPropertyList();
        const qzsdk::PropertyValue layout = list.getProperty(kContentLayout);
        if (!layout.isSymbol() || layout.getPayload() != kContentScaleFit) {
            return SessionResult::Failure;
        }
        width = fixedLength(list, kContentFixedWidth);
        height = fixedLength(list, kContentFixedHeight);
        return width < 1.0f || height < 1.0f ? SessionResult::Failure : SessionResult::Success;
    });
}

std::shared_ptr<ImageResourceProxy> DocRenderImpl::getImage(qzsdk::SymbolID resourceId,
                                                            bool preload) const {
    std::shared_ptr<ImageManager> manager = getImageManager();
    if (!manager) return nullptr;
    ImageParams full;
    full.scale = 1.0f;
    std::shared_ptr<ImageResourceProxy> proxy =
        manager->getImageProxy(resourceId, 1, full, ImageRequest(resourceId, 1), true, false);
    if (!proxy) return nullptr;
    // Without a preloader thread of its own the renderer loads in the caller's thread; a
    // preload only posts the request.
    if (preload) {
        proxy->requestLoad(nullptr, 0, true);
    } else {
        proxy->getResource(nullptr, true);
    }
    return proxy;
}

bool DocRenderImpl::hasBookContent(qzsdk::SymbolID id,
                                   std::shared_ptr<qzsdk::IStructure>& out) const {
    return guardBool([&] {
        std::shared_ptr<qzsdk::IBookContent> content = contentOfBook(getDigitalBook());
        return content && content->getStructure(out, id) == 0;
    });
}

}  // namespace qz
