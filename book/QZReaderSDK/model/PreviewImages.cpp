// The images a library view may show before the book is opened: table-of-contents images,
// scrubber images and thumbnails of one section and orientation.
#include "model/PreviewImages.h"

#include "qzsdk/PropertyList.h"

namespace qzsdk {

// Keeps a section's name and orientation in a property list and its image ids in three vectors,
// which addImage picks by symbol and getImages by number. The name and orientation getters test
// the stored value's type and put a default in place of anything that is not a symbol, so they
// return 0 either way.
PreviewImages::PreviewImages(IDigitalBook* book)
    : book_(book), properties_(createNewPropertyList(book)) {}

int PreviewImages::getSectionName(SymbolID& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("section_name"));
    out = value.isSymbol() ? value.getPayload() : PropertyValue::getInvalidSymbol().getPayload();
    return 0;
}

int PreviewImages::getOrientation(SymbolID& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("orientation"));
    // A string stored under `orientation` counts as absent and yields `portrait`.
    out = value.isSymbol() ? value.getPayload() : qzSymbol("portrait");
    return 0;
}

int PreviewImages::getImages(int kind, std::vector<SymbolID>*& out) {
    switch (kind) {
        // The caller gets a pointer to the member itself, valid while this object lives.
        case kTocImages: out = &toc_; return 0;
        case kScrubberImages: out = &scrubbers_; return 0;
        case kThumbnailImages: out = &thumbnails_; return 0;
        default: return 1;
    }
}

int PreviewImages::setProperty(PropertyName name, PropertyValue const& value) {
    if (!properties_) return 1;
    properties_->setProperty(name, value);
    return 0;
}

void PreviewImages::addImage(SymbolID list, SymbolID resource) {
    if (list == qzSymbol("toc")) toc_.push_back(resource);
    else if (list == qzSymbol("scrubbers")) scrubbers_.push_back(resource);
    else if (list == qzSymbol("thumbnails")) thumbnails_.push_back(resource);
}

}  // namespace qzsdk
