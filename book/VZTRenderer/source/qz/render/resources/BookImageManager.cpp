// The document's image manager over its book content.
#include "qz/render/resources/BookImageManager.h"

#include "model/Resource.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Answers questions about image resources from a property list that each resource carries. Every
// query goes through getResource, which loads a resource from the book content on first use and
// keeps it in a map under one lock. This helper then reads one property and gives the caller's
// fallback when the resource or its list is null, so a missing image yields a default instead of
// an error.
qzsdk::PropertyValue imageResourceProperty(const std::shared_ptr<qzsdk::IResource>& resource,
                                           qzsdk::PropertyName name,
                                           const qzsdk::PropertyValue& fallback) {
    const auto list = resource ? resource->getPropertyList() : nullptr;
    return list ? list->getPropertyDefault(name, fallback) : fallback;
}

}  // namespace

BookImageManager::BookImageManager(std::shared_ptr<qzsdk::IBookContent> content)
    : content_(std::move(content)) {}

// The lock stays held during the load, so two threads asking for the same id do not load it twice.
// A failed load leaves a null entry, which makes the next call try again.
std::shared_ptr<qzsdk::IResource> BookImageManager::getResource(qzsdk::SymbolID resource) {
    std::lock_guard<std::mutex> lock(lock_);
    auto& entry = resources_[resource];
    if (!entry && content_ && content_->getResource(entry, resource) != 0) entry.reset();
    return entry;
}

qzsdk::SymbolID BookImageManager::getResourceFormat(qzsdk::SymbolID resource) {
    const auto value = imageResourceProperty(
        getResource(resource), qzsdk::qzSymbol("format"),
        qzsdk::PropertyValue::fromInt(qzsdk::qzSymbol("null"), qzsdk::PropertyValue::px));
    return value.getPayload();
}

std::pair<float, float> BookImageManager::getResourceSize(qzsdk::SymbolID resource) {
    const auto found = getResource(resource);
    if (!found) return {0.0f, 0.0f};
    const auto zero = qzsdk::PropertyValue::fromInt(0, qzsdk::PropertyValue::px);
    const auto width = imageResourceProperty(found, qzsdk::qzSymbol("resource_width"), zero);
    const auto height = imageResourceProperty(found, qzsdk::qzSymbol("resource_height"), zero);
    // A width or height stored as something other than a number counts as 0.
    return {static_cast<float>(width.isNumber() ? width.asInt() : 0),
            static_cast<float>(height.isNumber() ? height.asInt() : 0)};
}

qzsdk::SymbolID BookImageManager::getResourceThumbnail(qzsdk::SymbolID resource) {
    const auto value = imageResourceProperty(getResource(resource), qzsdk::qzSymbol("thumbnails"),
                                             qzsdk::PropertyValue::fromSymbol(0));
    return value.getPayload();
}

}  // namespace qz
