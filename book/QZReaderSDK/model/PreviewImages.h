// The images a library view may show before the book is opened: table-of-contents images,
// scrubber images and thumbnails of one section and orientation.
#pragma once

#include <memory>
#include <vector>

#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;
class __PropertyList;

// Image kinds of getImages.
enum PreviewImageKind : int { kTocImages = 0, kScrubberImages = 1, kThumbnailImages = 2 };

class IPreviewImages {
  public:
    virtual ~IPreviewImages() = default;
    // The section's name; the invalid symbol when absent; 0.
    virtual int getSectionName(SymbolID& out) = 0;
    // The orientation; `portrait` when absent; 0.
    virtual int getOrientation(SymbolID& out) = 0;
    // The object's own vector of image resource ids of the kind; 1 for an unknown kind.
    virtual int getImages(int kind, std::vector<SymbolID>*& out) = 0;
};

class PreviewImages : public IPreviewImages {
  public:
    explicit PreviewImages(IDigitalBook* book);

    int getSectionName(SymbolID& out) override;
    int getOrientation(SymbolID& out) override;
    int getImages(int kind, std::vector<SymbolID>*& out) override;

    // Stores the value in the property list.
    int setProperty(PropertyName name, PropertyValue const& value);
    // Appends a resource id to the list of `toc`, `scrubbers` or `thumbnails`; a name of
    // another list does nothing.
    void addImage(SymbolID list, SymbolID resource);
    std::shared_ptr<__PropertyList> const& getPropertyList() const { return properties_; }

  private:
    [[maybe_unused]] IDigitalBook* const book_;
    std::shared_ptr<__PropertyList> properties_;
    std::vector<SymbolID> toc_;
    std::vector<SymbolID> thumbnails_;
    std::vector<SymbolID> scrubbers_;
};

}  // namespace qzsdk
