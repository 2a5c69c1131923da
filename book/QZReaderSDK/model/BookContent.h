// Typed access to the model objects of one open book. A getter looks in the book's object
// cache first, then in its own per-type cache, and otherwise has the matching creator
// build the object from the storage's fragment. Also keeps the book's reading orders, the
// index from resource locations to resource ids, the embedded-font records and the
// document data. Every cache has its own mutex; storage reads and creators run outside
// them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/EmbeddedFontRecord.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

class DocSection;
class StoryLine;
class IObjectStream;
struct _stream_info;

class BookContent : public IBookContent {
  public:
    BookContent(IDigitalBook* book, std::shared_ptr<IBookStorage> const& storage);
    ~BookContent() override;
    BookContent(BookContent const&) = delete;
    BookContent& operator=(BookContent const&) = delete;

    using IBookContent::getDocSection;
    using IBookContent::getRubyContent;
    using IBookContent::getStoryLine;
    using IBookContent::getStyle;

    int getDocumentData(std::shared_ptr<IDocumentData>& out) override;
    int getDefaultReadingOrder(std::shared_ptr<IReadingOrder>& out) override;
    unsigned getReadingOrderCount() override;
    int getReadingOrderAt(unsigned index, std::shared_ptr<IReadingOrder>& out) override;
    int getReadingOrder(SymbolID name, std::shared_ptr<IReadingOrder>& out) override;
    int addReadingOrder(int index, std::shared_ptr<ReadingOrderWrapper> const& order) override;
    int removeReadingOrder(SymbolID name) override;
    int getStyle(std::shared_ptr<IStyle>& out, SymbolID id) override;
    int getStyle(SymbolID id, std::shared_ptr<IStyle>& out) override { return getStyle(out, id); }
    int getEmbeddedFont(std::shared_ptr<IEmbeddedFont>& out, SymbolID id) override;
    int getStyleProperties(std::shared_ptr<__PropertyList>& out, SymbolID id) override;
    int getComponentLayout(std::shared_ptr<ComponentLayoutImpl>& out, SymbolID id) override;
    int getComponent(std::shared_ptr<IComponent>& out, SymbolID id) override;
    int getResource(std::shared_ptr<IResource>& out, SymbolID id) override;
    int findResourceByLocation(SymbolID& out, char const* location) override;
    int lookupSymbol(SymbolID& out, char const* text) override;
    int getGradient(std::shared_ptr<__GradientDefinition>& out, SymbolID id) override;
    int getEmbeddedFontRecords(std::vector<EmbeddedFontRecord> const*& out) override;
    int getObjectIdsOfType(SymbolID type, std::vector<std::string>& out) override;
    int getResourceIds(std::vector<SymbolID>& out) override;
    int getAnchorRecord(SymbolID anchor, AnchorRecord& out) override;
    int getSectionForPosition(Position const& position, SymbolID& section) override;
    // Iterators over the content of the sections in reading order; without a context the
    // book's own applies. `freshObjects` reads sections and story lines past the cache.
    int createContentIterator(std::shared_ptr<IReadingOrder> order,
                              std::shared_ptr<IContentIterator>& out, ConditionContextPtr context,
                              bool freshObjects) override;
    int createContentIterator(std::vector<SymbolID> const& sections,
                              std::shared_ptr<IContentIterator>& out, ConditionContextPtr context,
                              bool freshObjects) override;
    // A word iterator over one structure for the mode, placed at its start; handed out
    // whenever it can be made, with the result of placing it.
    int createICUWordIterator(std::shared_ptr<IStructure> structure, int option,
                              std::shared_ptr<IWordIterator>& out) override;
    int getSectionMetadata(SymbolID id, std::shared_ptr<ISectionMetadata>& out) override;
    int getAuxiliaryDataFor(SymbolID object, std::shared_ptr<IAuxiliaryData>& out) override;
    int getOrCreateAuxiliaryDataFor(SymbolID object, std::shared_ptr<IAuxiliaryData>& out) override;
    int getAuxiliaryData(std::shared_ptr<IAuxiliaryData>& out, SymbolID id,
                         SymbolID owner) override;
    int getStructure(std::shared_ptr<IStructure>& out, SymbolID id) override;
    // A word iterator over the reading order; without a context the book's own applies.
    int createDocumentWordIterator(std::shared_ptr<IReadingOrder> order,
                                   std::shared_ptr<IWordIterator>& out, int option,
                                   ConditionContextPtr context) override;
    int getPreviewImages(SymbolID section, SymbolID orientation,
                         std::shared_ptr<PreviewImages>& out) override;
    SymbolID registerSymbol(char const* text, int length) override;
    int getPathBundle(SymbolID id, std::shared_ptr<IPathBundle>& out) override;
    int findReadingOrderOfSection(SymbolID section, unsigned& index) override;
    int indexOfReadingOrder(SymbolID name) override;
    int getAllSectionIds(std::vector<SymbolID>& out) override;
    int getTextBlock(std::shared_ptr<__TextBlock>& out, SymbolID id) override;
    int getDocSection(std::shared_ptr<IDocSection>& out, SymbolID id, bool noCache) override;
    int getStoryLine(std::shared_ptr<IStoryLine>& out, SymbolID id, bool noCache) override;
    int getRubyContent(std::shared_ptr<IRubyContent>& out, SymbolID id, bool* fromCache,
                       bool noCache) override;

    // Reads the word-boundary list that a structure left in its fragment.
    int readWordBoundaries(std::shared_ptr<_stream_info> const& location,
                           std::vector<PropertyValue>& out);

    // Prepares the document data once; 0.
    int initialise();
    // Appends a reading order of that name unless one exists.
    void addReadingOrderEntry(SymbolID name, qzds::ImmutableString const& title,
                              std::vector<SymbolID> const& sections);
    // One entry of the resource-location index; 0.
    int addResourceLocation(char const* location, SymbolID resource);

  private:
    // The fragment of (type, id) as a byte stream; the storage's code on failure.
    int lookupFragment(SymbolID type, SymbolID id, std::shared_ptr<qzio::__ISimpleIStream>& out);
    // The book's object cache entry for the id, viewed as T; empty when none.
    template <class T>
    std::shared_ptr<T> fromObjectCache(SymbolID id);
    bool readOnly() const;
    using StoryLines = std::vector<std::shared_ptr<IStoryLine>>;
    // Under the story-line mutex: the story line still alive under the id, then kept as the
    // latest used; null when none. Story lines for the caller to let go once it has left the
    // mutex go to `letGo`: one that keeping pushes out, when the caller read it.
    std::shared_ptr<IStoryLine> liveStoryLine(SymbolID id, StoryLines& letGo);
    void keepRecentStoryLine(std::shared_ptr<IStoryLine> const& story, std::thread::id reader,
                             StoryLines& letGo);
    // Under the story-line mutex: the story lines left for the calling thread, into `letGo`.
    void takeLeftStoryLines(StoryLines& letGo);
    void preloadStyles();
    void loadStyleGroups();
    void loadResourceLocations();
    // Fill the font records from the font fragments of a file book, or from the font objects
    // of an editable book.
    void loadFileFontRecords();
    void loadDatabaseFontRecords();

    IDigitalBook* const book_;
    std::shared_ptr<IBookStorage> const storage_;

    std::mutex gradientMutex_;
    std::unordered_map<SymbolID, std::shared_ptr<__GradientDefinition>> gradients_;

    std::mutex styleMutex_;
    // Recursive: resolving based-on styles during the preload asks for styles again on
    // the loading thread, while other threads wait until the preload is complete.
    std::recursive_mutex stylePreloadMutex_;
    bool stylesPreloadStarted_ = false;
    std::atomic<bool> stylesPreloaded_{false};
    // One style object per name over the style's shared property list: a style object
    // names itself in its list when made, so it is made once, before others can read it.
    std::unordered_map<SymbolID, std::shared_ptr<IStyle>> styles_;

    std::mutex readingOrderMutex_;
    std::vector<std::pair<SymbolID, std::shared_ptr<ReadingOrderWrapper>>> readingOrders_;

    std::mutex locationMutex_;
    std::mutex locationPreloadMutex_;
    std::atomic<bool> locationsLoaded_{false};
    std::unordered_map<unsigned, SymbolID> resourceLocations_;

    std::mutex fontRecordMutex_;
    std::mutex fontRecordPreloadMutex_;
    std::atomic<bool> fontRecordsLoaded_{false};
    std::vector<EmbeddedFontRecord> fontRecords_;

    std::mutex documentDataMutex_;
    std::atomic<bool> documentDataReady_{false};
    std::shared_ptr<IDocumentData> documentData_;

    std::mutex sectionMutex_;
    std::unordered_map<SymbolID, std::weak_ptr<IDocSection>> sections_;
    std::mutex storyLineMutex_;
    std::unordered_map<SymbolID, std::weak_ptr<IStoryLine>> storyLines_;
    // The story lines used last stay read: a layout asks for its story again on every page,
    // after the previous page let go of it, and other threads lay out the same stories.
    static constexpr size_t kRecentStoryLines = 8;
    struct KeptStoryLine {
        std::shared_ptr<IStoryLine> story;
        std::thread::id reader;  // the thread that read it from the book
    };
    std::vector<KeptStoryLine> recentStoryLines_;
    // Story lines pushed out by another thread than the one that read them wait for their
    // reader's next story: a story's structures are many small blocks, and freed by another
    // thread each goes back to the reader's allocator arena under its lock, which the reader,
    // laying out meanwhile, takes for every block of its own. The oldest goes past the limit.
    static constexpr size_t kLeftStoryLines = 4;
    std::vector<KeptStoryLine> leftStoryLines_;
    std::mutex rubyMutex_;
    std::vector<std::shared_ptr<IRubyContent>> rubyContents_;
    std::mutex textBlockMutex_;
    std::vector<std::pair<SymbolID, std::shared_ptr<__TextBlock>>> textBlocks_;
};

}  // namespace qzsdk
