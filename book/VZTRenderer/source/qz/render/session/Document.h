// The renderer's view of one opened book: the book references, the document renderers it
// created, the caches of component layouts and components, the book's own hyphenation
// dictionary, the answers of the metadata questions, and the visited-link set.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/layout/DocumentState.h"
#include "qz/render/layout/IDocument.h"

namespace qzsdk {
class IReadingOrder;
class PropertyValue;
}  // namespace qzsdk

namespace qz {

class APDCalculator;
class IContentLayoutParams;
struct IndexingProperties;
namespace Layout {
class ContentProvider;
}
class StyleStorage;

class Document : public IDocument, public IContentDecorationListener {
  public:
    // Reads what every renderer of the book shares; a book-SDK failure throws QZException
    // with the tag "Document".
    explicit Document(std::shared_ptr<qzsdk::IDigitalBook> book);
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    qzsdk::IDigitalBook* getDigitalBook() const override;
    std::shared_ptr<qzsdk::IDigitalBook> getSharedDigitalBook() const override;
    qzsdk::IBookContent* getBookContent() const override { return bookContent_.get(); }
    int release() override;

    int createDocumentRender(const LayoutSettings& layout, const RenderSettings& render,
                             const ExperienceSettings& experience, DocumentRender** out) override;
    int destroyDocumentRender(DocumentRender* renderer) override;
    // The renderers in creation order.
    std::vector<DocumentRender*> getRenderers() const;
    // Content providers over this document for the settings, owned by the caller. A provider
    // with its own renderer, indexer and first indexed pages is made for valid settings and
    // valid parameters; any other gets a provider without an index.
    std::unique_ptr<Layout::ContentProvider> createContentProvider(
        const LayoutSettings& layout, const IContentLayoutParams& params);
    std::unique_ptr<Layout::ContentProvider> createContentProvider(
        const LayoutSettings& layout, const IndexingProperties& indexing,
        const IContentLayoutParams& params);
    std::shared_ptr<Layout::ContentProvider> createSharedContentProvider(
        const LayoutSettings& layout, const IndexingProperties& indexing,
        const IContentLayoutParams& params);

    std::shared_ptr<qzsdk::__PropertyList> getStyleProperties(qzsdk::SymbolID id) override;
    std::shared_ptr<qzsdk::__PropertyList> getResourceProperties(qzsdk::SymbolID id) override;
    std::shared_ptr<qzsdk::ComponentLayoutImpl> getComponentLayout(qzsdk::SymbolID id) override;
    std::shared_ptr<qzsdk::IComponent> getComponent(qzsdk::SymbolID id) override;
    HyphenDictPtr getHyphenator() override;
    void markLinkVisited(int32_t linkTarget) override;
    const std::shared_ptr<DocumentState>& getDocumentState() const override { return documentState_; }

    bool isContinuousPopupProgression() override;
    bool isFixedFormatBook() override { return isFixedLayout(); }
    bool hasGraphicalHighlights() override;
    void setPaginationCacheDirectory(std::string directory) override;
    std::string getPaginationCacheDirectory() const override;
    bool isRightToLeft() override;
    bool isSelectionEnabled() const override { return selectionEnabled_; }
    bool isNestedSpanEnabled() const { return nestedSpanEnabled_; }
    bool isFixedLayout() override;
    bool isPeriodical() override;
    bool hasPublisherPanels() override;
    bool hasNativeStepview() override;
    bool showsGraphicalHighlights() override { return hasGraphicalHighlights(); }
    bool isFixedLayoutVariant2() override;
    bool hasContinuousPopupProgression() override { return isContinuousPopupProgression(); }
    bool isPlainFixedLayout() override;
    bool isIllustratedLayout() override;
    std::shared_ptr<qzsdk::IBookPositionInfo> getPositionInfo() const override {
        return positionInfo_;
    }
    std::shared_ptr<qzsdk::IBookLandmarks> getNavigationObject() const override {
        return navigationObject_;
    }

    uint32_t addCustomStyleKind1(const qzsdk::__PropertyList& style) override;
    uint32_t addCustomStyleKind2(const qzsdk::__PropertyList& style) override;
    uint32_t addCustomStyleKind3(const qzsdk::__PropertyList& style) override;
    uint32_t resolveStyleId(uint32_t id) override;
    const std::shared_ptr<StyleStorage>& getStyleStorage() const { return styleStorage_; }
    int setDecorationProvider(IContentDecorationDataProvider* provider) override;
    IContentDecorationDataProvider* getDecorationProvider() const { return decorationProvider_; }
    // Takes a provider back before its owner destroys it: the document forgets it when it is
    // the one installed, and renderers that hold it drop it with their pages' maps.
    void withdrawDecorationProvider(IContentDecorationDataProvider* provider) override;
    IContentDecorationListener* getDecorationListener() override { return this; }
    void setResourceHandler(IResourceHandler* handler) override;
    IResourceHandler* getResourceHandler() override;
    void resourceAvailable(const char* name) override;
    void decorationsChanged(const ChangedDecoration* first, size_t firstCount,
                            const ChangedDecoration* second, size_t secondCount) override;
    void decorationsInvalidated() override;
    // The document's image manager; empty after close.
    std::shared_ptr<BookImageManager> getImageManager() const override;
    std::shared_ptr<ImageManager> getPictureManager() const override;

    // The first value of a metadata key in a category (0 to 2); false when there is none.
    bool getMetadataValue(int category, const char* key,
                          qzsdk::PropertyValue& out) const override;
    bool getMetadataInt(int category, const char* key, int& out) const;
    bool getMetadataString(int category, const char* key, std::string& out) const override;
    // The book's document-level "writing_mode"; "horizontal_tb" when it cannot be had.
    qzsdk::SymbolID getWritingMode() const;
    // Destroys the renderers still held, releases the book's hyphenation dictionary and drops
    // the book: 1001, or 1011 when already closed.
    int close();

  private:
    enum Flag : size_t {
        kFlagPopup,
        kFlagHighlights,
        kFlagFixedLayout,
        kFlagPeriodical,
        kFlagPanels,
        kFlagStepview,
        kFlagFixedVariant2,
        kFlagIllustrated,
        kFlagPlainFixed,
        kFlagRightToLeft,
        kFlagUnused,
        kFlagCount
    };
    static constexpr int8_t kFlagUnread = -1;

    bool metadataFlag(Flag flag, int category, const char* key, bool equalsTwo = false);
    bool readRightToLeft() const;
    template <typename Compute>
    bool cachedFlag(Flag flag, Compute compute);
    std::shared_ptr<qzsdk::__PropertyList> documentProperties() const;
    uint32_t defineCustomStyle(const qzsdk::__PropertyList& style, uint32_t kind);
    void registerEmbeddedFonts();
    bool updateRenderersFor(const ChangedDecoration& change);
    bool updateRenderersFor(const ChangedDecoration* changes, size_t count);
    template <typename Call>
    void forEachRenderer(Call call);

    std::atomic<IContentDecorationDataProvider*> decorationProvider_{nullptr};
    std::shared_ptr<DocumentState> documentState_;
    std::map<int, const char*> metadataCategories_;
    mutable std::recursive_mutex rendererLock_;
    std::vector<std::unique_ptr<DocumentRender>> renderers_;
    std::mutex componentLayoutLock_;
    std::vector<std::pair<qzsdk::SymbolID, std::shared_ptr<qzsdk::ComponentLayoutImpl>>>
        componentLayouts_;
    std::mutex componentLock_;
    std::vector<std::pair<qzsdk::SymbolID, std::shared_ptr<qzsdk::IComponent>>> components_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<qzsdk::IBookContent> bookContent_;
    std::shared_ptr<qzsdk::IReadingOrder> defaultReadingOrder_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::shared_ptr<qzsdk::IBookLandmarks> navigationObject_;
    std::shared_ptr<StyleStorage> styleStorage_;
    std::shared_ptr<BookImageManager> imageManager_;
    // Held so that the document's page-density estimate lives as long as the document.
    std::shared_ptr<APDCalculator> densityCalculator_;
    // Guards the book pointer, the flags, the hyphenator and the cache folder, which the
    // renderers and the host may ask from their own threads.
    mutable std::mutex stateLock_;
    HyphenDictPtr hyphenator_;
    bool hyphenatorResolved_ = false;
    std::array<int8_t, kFlagCount> flags_;
    std::string paginationCacheDirectory_;
    bool selectionEnabled_ = false;
    bool nestedSpanEnabled_ = false;
};

}  // namespace qz
