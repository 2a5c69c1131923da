// The one object through which clients and model objects reach an opened book: its
// storage, content, tables, object factory, observers, metadata and content features.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/VZTObjectInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"

namespace ionsdk {
class IonAllocationChain;
}

namespace qzsdk {

class BookContent;
class BookNavigationInfo;
class BookNotifier;
class IDocumentData;
class IndexManager;
class SDKCoordinator;

class DigitalBook : public IDigitalBook {
  public:
    DigitalBook();
    ~DigitalBook() override;
    DigitalBook(DigitalBook const&) = delete;
    DigitalBook& operator=(DigitalBook const&) = delete;

    // Opens the storage that fits the file and loads the book from it.
    int loadFromPath(char const* path);
    // Loads the book over a storage opened from `path`: a database-backed storage as a
    // database book, any other as a file book whose directory and file name are taken from
    // the path (an empty path leaves them empty).
    int loadFromStorage(std::shared_ptr<IBookStorage> const& storage, char const* path);
    // Loads the book kept in an open database storage under the storage's name: 0, 26 when
    // the database holds staged changes, 38 without a database, or the storage's code.
    int loadFromDatabaseStorage(std::shared_ptr<IDBStorage> const& database,
                                std::string const& name);

    int getBookMetadata(std::shared_ptr<IMetadata>& out) override;
    int getCategorisedMetadata(char const* category,
                               std::shared_ptr<ICategorisedMetadata>& out) override;
    int getBookStorage(std::shared_ptr<IBookStorage>& out) override;
    int getBookContent(std::shared_ptr<IBookContent>& out) override;
    int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>& out) override;
    int getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>& out) override;
    ISymbolTable* getSymbolTable() override { return symbolTable_; }
    qzds::IStringTable* getStringTable() override { return stringTable_; }
    char const* getBookDirectory() override { return bookDirectory_.c_str(); }
    char const* getBookFileName() override { return bookFileName_.c_str(); }
    int attachContainer(char const* path) override;
    int isNewContainerId(char const* containerId) override;
    int getContainerEntities(std::vector<qzds::ImmutableString>& out, SymbolID id,
                             int selector) override;
    int getResourceLocation(qzds::ImmutableString& out, SymbolID resource) override;
    int getObjectFactory(std::shared_ptr<ObjectFactory>& out) override;
    int getBookNotifier(std::shared_ptr<BookNotifier>& out) override;
    int setSupportedFeatures(std::shared_ptr<IContentFeatures> const& features,
                             std::vector<qzds::ImmutableString> const& namespaces,
                             std::shared_ptr<IVersionInfoProvider> const& provider) override;
    int getContentFeatures(std::shared_ptr<IContentFeatures>& out) override;
    int save(int binary) override;
    int exportToDatabase(std::shared_ptr<IDBStorage> const& target, bool copyResources,
                         bool binary) override;
    int exportCanonical(char const* path, int copyResources) override;
    int exportWithIntegerIds(char const* path, int copyResources) override;
    int countUnreferencedFragments(int& count) override;
    int collectGarbage(std::vector<std::string> const& keep) override;
    int markDeleted(std::shared_ptr<IVZTObject> const& object, bool withDependencies) override;
    int purgeObjectCache(int mode) override;
    void visitObjectCache() override;
    int saveAs(std::shared_ptr<IDBStorage> const& target) override;
    int copyTo(std::shared_ptr<IDBStorage> const& target, bool adopt, int mode) override;
    // Saved means a cache whose objects are all unchanged and no staged changes; a file
    // book keeps no cache, so it is never saved in this sense.
    bool isSaved() override;
    int beginStaging() override;
    int saveKeepingCache(int binary) override;
    int discardStaging() override;
    bool isLocalDatabaseBook() override;
    int getInteractiveContent(std::shared_ptr<IEContent>& out) override;
    // Checks the book against the document schema: 0 when it conforms, otherwise the
    // validator's error (34 for a book that breaks the schema).
    int validate(unsigned flags) override;
    int checkpoint() override;
    int getObjectById(std::shared_ptr<VZTIdBase> const& id,
                      std::shared_ptr<IVZTObject>& out) override;
    // A new search manager on every call, sharing the book's store mutex; 0.
    int getSearchManager(std::shared_ptr<ISearchManager>& out) override;
    // The database of a database book; 0 only when it is a local SQLite database, 19
    // otherwise (the database is handed out whenever the book has one).
    int getDatabaseStorage(std::shared_ptr<IDBStorage>& out) override;
    ConditionContextPtr getConditionContext() override;
    int setConditionContext(ConditionContextPtr const& context) override;
    int saveObjects(std::vector<SymbolID> const& ids, int binary) override;
    int saveObjects(std::vector<SymbolID> const& ids, std::vector<std::string> const& names,
                    int binary) override;
    int findFragmentsOfType(SymbolID type) override;
    ionsdk::IonReaderPool* getIonReaderPool() override { return readerPool_; }
    std::string getName() override { return name_; }

    int getObjectCache(std::shared_ptr<ObjectCache>& out) override;
    // The next element id: the stored `max_id` first, then one more each call; 0.
    int nextElementId(unsigned& out) override;
    // Raises the document data's `max_id` to the next element id; never lowers it.
    void raiseDocumentMaxId(IDocumentData& data);
    SymbolManager* getSymbolManager() override;
    std::shared_ptr<IVersionInfoProvider> getVersionInfoProvider() override;
    void addReadingOrder(SymbolID name, qzds::ImmutableString const& title,
                         std::vector<SymbolID> const& sections) override;
    int addResourceLocation(SymbolID resource, char const* location) override;
    int getObject(std::shared_ptr<VZTObjectInfo> const& info,
                  std::shared_ptr<IVZTObject>& out) override;
    // Adds the info and, depth first, every object it depends on, recording each object's
    // dependency ids in its info; an object already in the set is not visited again.
    int collectDependencies(VZTObjectInfoSet& set, std::shared_ptr<VZTObjectInfo> const& info);
    // True when the book keeps an object cache and no cached object has unsaved changes.
    bool cacheHasNoModifiedObject();
    // Gives the title category a `book_id` when it has none; 1 when that category is not
    // one of this library.
    int ensureBookId();
    // Puts the marker feature with the version major.minor into the content features,
    // replacing one there; removeMarkerFeature takes it out (13 when absent).
    int setMarkerFeature(int major, int minor);
    int removeMarkerFeature();
    ionsdk::IonAllocationChain* getAllocationChain() const { return allocationChain_; }
    std::shared_ptr<BookContent> getContent() const { return content_; }

    // Strips the auxiliary data under the keys, and the properties of the namespaces, from
    // the book's stored objects; 1 unless the book is an editable database book.
    int stripAuxiliaryData(std::vector<SymbolID> const& keys, int binary);
    int stripAuxiliaryData(std::vector<SymbolID> const& keys,
                           std::vector<std::string> const& namespaces, int binary);
    // The interactive-element content when one was made; null otherwise.
    std::shared_ptr<IEContent> interactiveContentIfMade();
    // True while the book's database collects changes in its staging area.
    bool isStaging();

  private:
    // Saves the book into its database; the store lock is taken here.
    int saveToDatabase(int binary, bool evict);
    // The text export of both forms, under the store lock.
    int exportText(char const* path, int copyResources, bool canonical);
    // Copies the storage's symbol context and creates the content, factory and notifier.
    void initialise();
    // The two kinds of load over the storage already set; their codes are returned.
    int loadFromFile(char const* path);
    int loadFromDatabase(std::shared_ptr<IDBStorage> const& database);
    // The editable position info of a database book, with its section counts read.
    int createPositionInfo();
    // The database under a database-backed storage; null for any other storage.
    std::shared_ptr<IDBStorage> databaseOf() const;
    // The one-shot metadata load that guards the content; 18 while the client lacks a
    // feature the book needs.
    int loadMetadata();
    // The one-shot read of the book's content features.
    int ensureContentFeatures();
    // True when the client's declared features do not cover the book's.
    bool isUnsupported();
    // Fragment reads behind the two loads; their codes are returned.
    int readContentFeatures();
    int readMetadata();
    // ensureBookId's work, with the metadata lock held by the caller.
    int giveTitleBookId();
    static constexpr int kMetadataReadFailed = result::kBadData;

    std::shared_ptr<IBookStorage> storage_;
    std::shared_ptr<BookContent> content_;
    std::shared_ptr<IBookPositionInfo> positionInfo_;
    std::shared_ptr<BookNavigationInfo> navigationInfo_;
    std::shared_ptr<ObjectFactory> objectFactory_;
    std::shared_ptr<BookNotifier> notifier_;
    std::shared_ptr<IMetadata> bookMetadata_;
    std::shared_ptr<IContentFeatures> supportedFeatures_;
    std::shared_ptr<IContentFeatures> contentFeatures_;
    std::shared_ptr<IVersionInfoProvider> versionInfoProvider_;
    std::unordered_map<unsigned, std::shared_ptr<ICategorisedMetadata>> categories_;
    // Database books only: the live, possibly edited, model objects.
    std::shared_ptr<ObjectCache> objectCache_;

    std::mutex metadataMutex_;
    std::mutex featuresMutex_;
    std::mutex featuresLoadMutex_;
    std::mutex elementIdMutex_;
    std::mutex storeMutex_;
    // The index manager every search manager of the book uses, under storeMutex_.
    std::once_flag indexManagerMade_;
    std::shared_ptr<IndexManager> indexManager_;
    std::mutex contextMutex_;
    std::mutex exportMutex_;
    std::atomic<unsigned> nextElementId_{0};
    std::atomic<bool> featuresLoaded_{false};
    std::atomic<bool> metadataLoaded_{false};
    std::atomic<bool> contentReady_{false};
    // Database books only: what the interactive elements share with the book, made with
    // the element content on its first request.
    std::mutex interactiveMutex_;
    std::shared_ptr<SDKCoordinator> coordinator_;
    std::shared_ptr<IEContent> interactiveContent_;
    // Cleared once a save wrote the database's capabilities.
    bool capabilitiesPending_ = true;

    ISymbolTable* symbolTable_ = nullptr;
    SymbolManager* symbolManager_ = nullptr;
    qzds::IStringTable* stringTable_ = nullptr;
    ionsdk::IonAllocationChain* allocationChain_ = nullptr;
    ionsdk::IonReaderPool* readerPool_ = nullptr;

    ConditionContextPtr conditionContext_;
    std::string bookDirectory_;
    std::string bookFileName_;
    std::string name_;
    qzds::ImmutableString sdkFeatureNamespace_;
    std::vector<qzds::ImmutableString> extraFeatureNamespaces_;
};

// Creates a book, hands it to `out` (also when loading fails) and loads it from the path.
int openBook(std::shared_ptr<IDigitalBook>& out, char const* path);
// Creates a book over an opened storage, hands it to `out` and loads it.
int openBook(std::shared_ptr<IDigitalBook>& out, std::shared_ptr<IBookStorage> const& storage,
             char const* path);
// Creates a book, hands it to `out` (also when loading fails) and loads it from the
// database storage under the name.
int openBook(std::shared_ptr<IDigitalBook>& out, std::shared_ptr<IDBStorage> const& storage,
             std::string const& name);

// True when the book's storage accepts no writes; the content then keeps what it builds.
bool storageIsReadOnly(IDigitalBook* book);

}  // namespace qzsdk
