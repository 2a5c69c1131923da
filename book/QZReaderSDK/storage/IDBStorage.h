// The interface of a database book store: fragments addressed by text ids, each a payload
// (bytes, or the path of a file beside the store) with (key, value) text properties; with
// transactions, staging, id translations, capabilities, dependency queries and indexes.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qzsdk {

class DBStorageConfig;
class IIndexIdentifier;
struct SearchTerm;

// Storage kinds of the database stores: 0 plain files, 1 SQLite.
enum eStorageType : int { kLocalFileStorage = 0, kLocalDBStorage = 1 };

// Payload kind whose bytes are the path of a file beside the store.
inline constexpr int kPathPayload = 1;

// The bytes of a stored fragment and their kind.
class IPayload {
  public:
    virtual std::uint8_t const* getData() const = 0;
    virtual unsigned getSize() const = 0;
    virtual int getKind() const = 0;
    virtual ~IPayload() = default;
};

// One (key, value) text property of a stored fragment.
class IFragmentProperty {
  public:
    virtual std::string const& getPropertyKey() const = 0;
    virtual std::string const& getPropertyValue() const = 0;
    virtual ~IFragmentProperty() = default;
};

class IFragment {
  public:
    using Properties = std::vector<std::shared_ptr<IFragmentProperty>>;

    virtual std::shared_ptr<IPayload> getPayload() const = 0;
    virtual void setPayload(std::shared_ptr<IPayload> const& payload) = 0;
    virtual char const* getId() const = 0;
    // Empty while no property was added.
    virtual std::shared_ptr<Properties> getProperties() const = 0;
    virtual ~IFragment() = default;
    // An empty property is ignored; order and duplicates are kept.
    virtual void addProperty(std::shared_ptr<IFragmentProperty> const& property) = 0;
};

// The root of the store interfaces.
class ICoreStorage {
  public:
    virtual ~ICoreStorage() = default;
};

// Reads fragment payloads in place through one prepared query kept for the reader's life:
// each read rebinds it, and `visit` sees the stored bytes and their kind only while it runs.
// A reader must not outlive its store; reads from several threads take turns.
class FragmentPayloadReader {
  public:
    // The visit's answer goes back through `context`.
    using Visit = void (*)(void* context, std::uint8_t const* data, unsigned size, int kind);
    virtual ~FragmentPayloadReader() = default;
    // A storage code: 0 once `visit` has seen the fragment's payload, 14 without the fragment.
    virtual int read(char const* id, Visit visit, void* context) = 0;
};

// Reads the ids a property index holds under one value through one prepared query kept for
// the reader's life: each read rebinds it, and `visit` sees each id's text (not NUL-ended)
// only while it runs, in the store's order. A reader must not outlive its store; reads from
// several threads take turns.
class IndexIdReader {
  public:
    // The visit's answer goes back through `context`.
    using Visit = void (*)(void* context, char const* id, unsigned size);
    virtual ~IndexIdReader() = default;
    // A storage code: 0 once `visit` has seen every id held under the value (maybe none).
    virtual int read(std::string_view value, Visit visit, void* context) = 0;
};

// Every int result is a storage code: 0 success, 3 error, 4 out of memory, 6 full, 7 I/O,
// 8 busy, 9 interrupted, 10 not supported, 11 staging already active, 12 staging not
// active, 13 not a database storage, 14 not found, 19 copy not started, 21 too many search
// terms, 22 bad index identifier or value.
class IDBStorage : public ICoreStorage {
  public:
    ~IDBStorage() override = default;
    virtual char const* getName() const = 0;
    virtual int getFragment(char const* id, std::shared_ptr<IFragment>& fragment) = 0;
    virtual int putFragment(std::shared_ptr<IFragment> const& fragment) = 0;
    virtual int deleteFragment(char const* id) = 0;
    virtual int getFragmentIds(std::vector<std::string>& ids) = 0;
    virtual int getStorageInfo(std::unordered_map<std::string, std::list<std::string>>& info) = 0;
    virtual int findFragmentsByProperty(std::shared_ptr<IFragmentProperty> const& property,
                                        std::vector<std::string>& ids) = 0;
    virtual int getPropertyValues(char const* id, int keyKind,
                                  std::vector<std::string>& values) = 0;
    virtual int hasIdTranslationTable(bool& exists) = 0;
    virtual int createIdTranslationTable() = 0;
    virtual int getVztIdForEid(int eid, std::string& vztId) = 0;
    virtual int getEidForVztId(char const* vztId, int& eid) = 0;
    virtual int putIdTranslation(int eid, char const* vztId) = 0;
    virtual int beginGarbageCollection() = 0;
    virtual int collectGarbage() = 0;
    virtual int addGarbageCollectionEdges(
        std::unordered_map<std::string, std::vector<std::string>> const& edges) = 0;
    virtual int getDependencies(char const* id, int keyKind, std::vector<std::string>& ids) = 0;
    virtual int markReachable(char const* id, int keyKind, std::vector<std::string>& ids) = 0;
    virtual boost::filesystem::path getDirectory() const = 0;
    virtual int vacuum() = 0;
    virtual int beginStaging() = 0;
    virtual int isStaging(bool& staging) = 0;
    virtual int commitStaging() = 0;
    virtual int dropStaging() = 0;
    virtual int beginTransaction() = 0;
    virtual int commitTransaction() = 0;
    virtual int checkpoint() = 0;
    virtual int rollbackTransaction() = 0;
    virtual int hasStagedChanges(bool& changes) = 0;
    virtual int getConfig(DBStorageConfig& config) const = 0;
    virtual int setConfig(DBStorageConfig const& config) = 0;
    virtual int moveContentTo(std::shared_ptr<IDBStorage>& target, int mode) = 0;
    virtual eStorageType getStorageType() const = 0;
    virtual int writeCapabilities(std::vector<std::pair<std::string, int>> const& capabilities) = 0;
    virtual int readCapabilities(std::vector<std::pair<std::string, int>>& capabilities) = 0;
    virtual int saveNoteIndex() = 0;
    virtual int getFragmentIdsOfKind(int kind, std::vector<std::string>& ids) = 0;
    virtual int search(int view, std::vector<SearchTerm> const& terms, unsigned limit,
                       std::vector<std::string>& ids) = 0;
    virtual int createIndex(std::shared_ptr<IIndexIdentifier> const& index) = 0;
    virtual int readIndex(std::shared_ptr<IIndexIdentifier> const& index,
                          std::vector<std::pair<std::string, std::string>>& entries) = 0;
    virtual int insertIndexEntries(
        std::shared_ptr<IIndexIdentifier> const& index,
        std::vector<std::pair<std::string, std::string>> const& entries) = 0;
    virtual int deleteIndexEntries(std::shared_ptr<IIndexIdentifier> const& index,
                                   std::vector<std::string> const& ids) = 0;
    virtual int getIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) = 0;
    virtual int getIndexesInNamespace(std::string const& nameSpace,
                                      std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) = 0;
    virtual int dropIndex(std::shared_ptr<IIndexIdentifier> const& index) = 0;
    virtual int getFragment(char const* id, std::shared_ptr<IFragment>& fragment, bool& flag) = 0;
    // The flags the store was opened with: 1 read-write, 2 create, 4 read-only.
    virtual unsigned getOpenFlags() const = 0;
    virtual unsigned getStorageFlags() const = 0;
    // Several reads as one: between the two calls (which nest, from any thread) a store may
    // answer every read from one snapshot of its file instead of checking the file again for
    // each. A store that cannot, or that writes, answers each read as always.
    virtual void beginReadScope() {}
    virtual void endReadScope() {}
    // Serves one-pass reads of many fragments (a dictionary's entries): a reader of payloads
    // in place, or null from a store that keeps no such query.
    virtual std::unique_ptr<FragmentPayloadReader> openPayloadReader() { return nullptr; }
    // Serves many searches of one property index with one match kind (a dictionary's head
    // words) as `search` answers a single term over the stored view: a reader of the ids in
    // place, or null from a store that keeps no such query or for an index it cannot search so.
    virtual std::unique_ptr<IndexIdReader> openIndexReader(
        std::shared_ptr<IIndexIdentifier> const& /*index*/, int /*matchKind*/) {
        return nullptr;
    }
};

// A read scope of a store for the life of the object; nothing without a store.
class DBReadScope {
  public:
    explicit DBReadScope(std::shared_ptr<IDBStorage> storage) : storage_(std::move(storage)) {
        if (storage_) storage_->beginReadScope();
    }
    ~DBReadScope() {
        if (storage_) storage_->endReadScope();
    }
    DBReadScope(DBReadScope const&) = delete;
    DBReadScope& operator=(DBReadScope const&) = delete;

  private:
    std::shared_ptr<IDBStorage> storage_;
};

// A storage code as an SDK result code for callers outside the store.
inline int dbStorageResultToError(int code) {
    switch (code) {
        case 0:
        case 1:
            return 0;
        case 3:
            return 25;
        case 4:
            return 31;
        case 6:
            return 27;
        case 7:
            return 28;
        case 8:
            return 30;
        case 9:
            return 32;
        case 10:
            return 15;
        case 11:
            return 3;
        case 12:
            return 29;
        case 14:
            return 13;
        default:
            return 25;
    }
}

}  // namespace qzsdk
