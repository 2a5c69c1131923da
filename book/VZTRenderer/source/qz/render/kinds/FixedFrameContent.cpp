// The resource lookups of fixed frames, each made once and cached.
#include "qz/render/kinds/FixedFrameContent.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Finds the resource a frame shows, going from the name in its properties to the active name and
// on to the object held by the book's content. Each step stores its result in the frame, and a
// name of 0 stands for none, with a separate flag that keeps a missing name from being looked up
// again.
constexpr qzsdk::PropertyName kResourceName = qzsdk::qzSymbol("resource_name");

}  // namespace

qzsdk::SymbolID FixedFrameContent::getResourceName() const {
    if (resourceName_ == 0 && !noResourceName_) {
        const qzsdk::PropertyValue v = getOrientedProperties().getProperty(kResourceName);
        if (v.isSymbol() || v.isString()) {
            resourceName_ = v.asUnsignedInt();
        } else {
            noResourceName_ = true;
        }
    }
    return resourceName_;
}

qzsdk::SymbolID FixedFrameContent::getActiveResourceName() const {
    if (activeResourceName_ == 0 && !noResourceName_) {
        activeResourceName_ = getResourceName();
        if (activeResourceName_ == 0) noResourceName_ = true;
    }
    return activeResourceName_;
}

std::shared_ptr<qzsdk::IResource> FixedFrameContent::getResolvedResource() const {
    if (resourceResolved_) return resolvedResource_;
    // Set before the lookup, so a failure is cached too: if the name, book or content is not
    // available on the first call, later calls keep returning null.
    resourceResolved_ = true;
    const qzsdk::SymbolID name = getActiveResourceName();
    auto* book = const_cast<qzsdk::IDigitalBook*>(getDigitalBook());
    if (name == 0 || book == nullptr) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book->getBookContent(content) != 0 || !content) return nullptr;
    std::shared_ptr<qzsdk::IResource> resource;
    if (content->getResource(resource, name) == 0) resolvedResource_ = std::move(resource);
    return resolvedResource_;
}

}  // namespace qz
