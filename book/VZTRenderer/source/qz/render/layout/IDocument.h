// An opened document of the renderer as the host sees it: the book, its document renderers,
// its caches, its reading properties and the metadata questions the renderer asks of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qzsdk/SymbolIDs.h"

struct _HyphenDict;

namespace qzsdk {
class PropertyValue;
class __PropertyList;
class ComponentLayoutImpl;
class IBookContent;
class IBookLandmarks;
class IBookPositionInfo;
class IComponent;
class IDigitalBook;
}  // namespace qzsdk

namespace qz {

// A libhyphen dictionary, freed through the library (the same alias as the text layout's).
using HyphenDictPtr = std::shared_ptr<_HyphenDict>;

class BookImageManager;
class DocumentRender;
class DocumentState;
class IContentDecorationDataProvider;
class IContentDecorationListener;
class ImageManager;
class IResourceHandler;
struct ChangedDecoration;
class LayoutSettings;
class RenderSettings;
struct ExperienceSettings;

class IDocument {
  public:
    // The metadata categories by index.
    static constexpr int kCapabilityMetadata = 0;
    static constexpr int kEbookMetadata = 1;
    static constexpr int kTitleMetadata = 2;

    virtual ~IDocument() = default;

    // The book; null after close.
    virtual qzsdk::IDigitalBook* getDigitalBook() const = 0;
    virtual std::shared_ptr<qzsdk::IDigitalBook> getSharedDigitalBook() const = 0;
    virtual qzsdk::IBookContent* getBookContent() const = 0;
    // Closes the document and deletes it; the code of close (not deleted when close fails).
    virtual int release() = 0;

    // A new document renderer owned by the document: 1001; 1005 without an out-pointer; 1010
    // after close; 1012 for invalid layout settings.
    virtual int createDocumentRender(const LayoutSettings& layout, const RenderSettings& render,
                                     const ExperienceSettings& experience,
                                     DocumentRender** out) = 0;
    // Removes the renderer from the document's list and deletes it; a renderer the document
    // does not hold (or null) is left alone. 1001, or 1007 for a renderer not in the list.
    virtual int destroyDocumentRender(DocumentRender* renderer) = 0;

    virtual std::shared_ptr<qzsdk::__PropertyList> getStyleProperties(qzsdk::SymbolID id) = 0;
    virtual std::shared_ptr<qzsdk::__PropertyList> getResourceProperties(qzsdk::SymbolID id) = 0;
    virtual std::shared_ptr<qzsdk::ComponentLayoutImpl> getComponentLayout(qzsdk::SymbolID id) = 0;
    virtual std::shared_ptr<qzsdk::IComponent> getComponent(qzsdk::SymbolID id) = 0;
    // The hyphenation dictionary of the book's own hyphenated words; empty when it has none.
    virtual HyphenDictPtr getHyphenator() = 0;
    // Records a visited link target and tells the renderers when it is new.
    virtual void markLinkVisited(int32_t linkTarget) = 0;

    virtual bool isContinuousPopupProgression() = 0;
    virtual bool isFixedFormatBook() = 0;
    virtual bool hasGraphicalHighlights() = 0;
    virtual void setPaginationCacheDirectory(std::string directory) = 0;
    // A copy: another thread may set the directory meanwhile.
    virtual std::string getPaginationCacheDirectory() const = 0;
    virtual bool isRightToLeft() = 0;
    virtual bool isSelectionEnabled() const = 0;
    virtual bool isFixedLayout() = 0;
    virtual bool isPeriodical() = 0;
    virtual bool hasPublisherPanels() = 0;
    virtual bool hasNativeStepview() = 0;
    virtual bool showsGraphicalHighlights() = 0;
    virtual bool isFixedLayoutVariant2() = 0;
    virtual bool hasContinuousPopupProgression() = 0;
    virtual bool isPlainFixedLayout() = 0;
    virtual bool isIllustratedLayout() = 0;
    virtual std::shared_ptr<qzsdk::IBookPositionInfo> getPositionInfo() const = 0;
    // The book's landmarks (the "cover_page" landmark is looked up there); may be empty.
    virtual std::shared_ptr<qzsdk::IBookLandmarks> getNavigationObject() const = 0;

    // Custom decoration styles: a copy of the list is defined as the highlight, graphical
    // highlight or underline style; the new style id, or 0 when that fails.
    virtual uint32_t addCustomStyleKind1(const qzsdk::__PropertyList& style) = 0;
    virtual uint32_t addCustomStyleKind2(const qzsdk::__PropertyList& style) = 0;
    virtual uint32_t addCustomStyleKind3(const qzsdk::__PropertyList& style) = 0;
    // Ids 1 to 7 unchanged; else the custom kind the id is stored under, 0 for none.
    virtual uint32_t resolveStyleId(uint32_t id) = 0;
    // Installs the host's decoration source (once: 1001; a later one reaches the renderers but
    // the document keeps the first, 1005).
    virtual int setDecorationProvider(IContentDecorationDataProvider* provider) = 0;
    // The host's fetcher of missing resources, kept by the document's image manager.
    virtual void setResourceHandler(IResourceHandler* handler) = 0;
    virtual IResourceHandler* getResourceHandler() = 0;
    // A resource the host fetched has arrived; the renderers redraw what waited for it.
    virtual void resourceAvailable(const char* name) = 0;
    // Decorations changed, or may all have changed.
    virtual void decorationsChanged(const ChangedDecoration* first, size_t firstCount,
                                    const ChangedDecoration* second, size_t secondCount) = 0;
    virtual void decorationsInvalidated() = 0;
    // The manager of the book's image resources, through which pictures are drawn; null when
    // the document draws none.
    virtual std::shared_ptr<ImageManager> getPictureManager() const { return nullptr; }

    // What only the session's documents keep; a document of another kind has none of it.
    // The visited link targets; empty when the document keeps none.
    virtual const std::shared_ptr<DocumentState>& getDocumentState() const {
        static const std::shared_ptr<DocumentState> none;
        return none;
    }
    // The listener of decoration changes that decoration sources tell; null for none.
    virtual IContentDecorationListener* getDecorationListener() { return nullptr; }
    // Takes a provider back before its owner destroys it.
    virtual void withdrawDecorationProvider(IContentDecorationDataProvider* /*provider*/) {}
    // The document's image manager; empty when it has none or after close.
    virtual std::shared_ptr<BookImageManager> getImageManager() const { return nullptr; }
    // The first value of a metadata key in a category (0 to 2); false when there is none.
    virtual bool getMetadataValue(int /*category*/, const char* /*key*/,
                                  qzsdk::PropertyValue& /*out*/) const {
        return false;
    }
    virtual bool getMetadataString(int /*category*/, const char* /*key*/,
                                   std::string& /*out*/) const {
        return false;
    }
};

}  // namespace qz
