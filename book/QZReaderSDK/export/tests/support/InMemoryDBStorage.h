// A database store held in memory, for driving the exporter in tests: fragments with their
// properties, capabilities, and transactions that a rollback undoes. Failures can be
// injected to show what a caller does with them.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "storage/IDBStorage.h"

namespace exporttest {

// Gives a test a store whose state is open to it: public fields set before a run choose failures,
// the reported type and an optional backing store, and the recorded fragments, order and counters
// are read afterwards. A fragment is held as a plain StoredFragment, with its bytes and properties
// copied out of the SDK objects. Operations without an implementation here return 10, so a caller
// that reaches one sees a failure instead of a silent success. The private members hold the
// snapshot for a rollback and the number of puts that failPutAfter is compared with.
struct StoredFragment {
    int kind = 0;
    std::vector<std::uint8_t> bytes;
    // Pairs in a vector, not a map, because one key can occur several times, as with a fragment
    // that has many children.
    std::vector<std::pair<std::string, std::string>> properties;

    // The bytes as they are, with no check of kind or encoding. For a path payload this is the
    // path, which reopenStoredBook relies on.
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
    std::vector<std::string> values(std::string const& key) const;
};

// No lock guards the state, so concurrent use needs locking by the caller.
class InMemoryDBStorage : public qzsdk::IDBStorage {
  public:
    // The directory is just handed back by getDirectory; nothing here creates it or reads from it.
    explicit InMemoryDBStorage(boost::filesystem::path directory = {})
        : directory_(std::move(directory)) {}

    // Sorted by id, so listings come in id order; putOrder is where the order of writing can be
    // seen.
    std::map<std::string, StoredFragment> fragments;
    std::vector<std::pair<std::string, int>> capabilities;
    // Neither deleteFragment nor a rollback takes ids out, so it lists puts whose effect is gone
    // from the map.
    std::vector<std::string> putOrder;
    // Can be set to make the store report another type; its own behaviour does not depend on it.
    qzsdk::eStorageType type = qzsdk::kLocalDBStorage;
    // Counts successful commits, whereas rollbacks counts calls, including refused ones.
    int commits = 0;
    int rollbacks = 0;
    // Set by beginTransaction and cleared by a successful commit or by a rollback; a second begin
    // while it is set is refused with 3.
    bool inTransaction = false;
    // Injected results.
    int beginResult = 0;
    // putFragment fails with this code once this many fragments were stored.
    std::optional<std::size_t> failPutAfter;
    // Used just when failPutAfter holds a value; 0 there makes the very first put fail.
    int failPutCode = 7;
    // A store that every write, transaction and read goes to as well: the map then records
    // what was sent, and reloadFromBacking makes it what the backing store holds.
    std::shared_ptr<qzsdk::IDBStorage> backing;
    // 0, or the first failure of the backing store.
    int reloadFromBacking();

    char const* getName() const override { return "memory"; }
    int getFragment(char const* id, std::shared_ptr<qzsdk::IFragment>& fragment) override;
    int putFragment(std::shared_ptr<qzsdk::IFragment> const& fragment) override;
    int deleteFragment(char const* id) override;
    int getFragmentIds(std::vector<std::string>& ids) override;
    int getStorageInfo(std::unordered_map<std::string, std::list<std::string>>&) override {
        return 10;
    }
    int findFragmentsByProperty(std::shared_ptr<qzsdk::IFragmentProperty> const& property,
                                std::vector<std::string>& ids) override;
    int getPropertyValues(char const* id, int keyKind, std::vector<std::string>& values) override;
    // Answers with success and "no table", so a caller can tell a store without translations from
    // a failing one.
    int hasIdTranslationTable(bool& exists) override {
        exists = false;
        return 0;
    }
    int createIdTranslationTable() override { return 10; }
    int getVztIdForEid(int, std::string&) override { return 10; }
    int getEidForVztId(char const*, int&) override { return 10; }
    int putIdTranslation(int, char const*) override { return 10; }
    int beginGarbageCollection() override { return 10; }
    int collectGarbage() override { return 10; }
    int addGarbageCollectionEdges(
        std::unordered_map<std::string, std::vector<std::string>> const&) override {
        return 10;
    }
    int getDependencies(char const*, int, std::vector<std::string>&) override { return 10; }
    int markReachable(char const*, int, std::vector<std::string>&) override { return 10; }
    // Stored path payloads are resolved against this directory, so with a backing store it has to
    // be the place where that store keeps its files.
    boost::filesystem::path getDirectory() const override {
        return backing ? backing->getDirectory() : directory_;
    }
    int vacuum() override { return 10; }
    int beginStaging() override { return 10; }
    int isStaging(bool&) override { return 10; }
    int commitStaging() override { return 10; }
    int dropStaging() override { return 10; }
    int beginTransaction() override;
    int commitTransaction() override;
    int checkpoint() override { return 10; }
    int rollbackTransaction() override;
    int hasStagedChanges(bool&) override { return 10; }
    int getConfig(qzsdk::DBStorageConfig&) const override { return 10; }
    int setConfig(qzsdk::DBStorageConfig const&) override { return 10; }
    int moveContentTo(std::shared_ptr<IDBStorage>&, int) override { return 10; }
    qzsdk::eStorageType getStorageType() const override { return type; }
    int writeCapabilities(std::vector<std::pair<std::string, int>> const& values) override;
    int readCapabilities(std::vector<std::pair<std::string, int>>& values) override;
    int saveNoteIndex() override { return 10; }
    // The kind is ignored: ids of fragments of other kinds come back as well.
    int getFragmentIdsOfKind(int, std::vector<std::string>& ids) override {
        return getFragmentIds(ids);
    }
    int search(int, std::vector<qzsdk::SearchTerm> const&, unsigned,
               std::vector<std::string>&) override {
        return 10;
    }
    int createIndex(std::shared_ptr<qzsdk::IIndexIdentifier> const&) override { return 10; }
    int readIndex(std::shared_ptr<qzsdk::IIndexIdentifier> const&,
                  std::vector<std::pair<std::string, std::string>>&) override {
        return 10;
    }
    int insertIndexEntries(std::shared_ptr<qzsdk::IIndexIdentifier> const&,
                           std::vector<std::pair<std::string, std::string>> const&) override {
        return 10;
    }
    int deleteIndexEntries(std::shared_ptr<qzsdk::IIndexIdentifier> const&,
                           std::vector<std::string> const&) override {
        return 10;
    }
    int getIndexes(std::vector<std::shared_ptr<qzsdk::IIndexIdentifier>>&) override { return 10; }
    int getIndexesInNamespace(std::string const&,
                              std::vector<std::shared_ptr<qzsdk::IIndexIdentifier>>&) override {
        return 10;
    }
    int dropIndex(std::shared_ptr<qzsdk::IIndexIdentifier> const&) override { return 10; }
    int getFragment(char const* id, std::shared_ptr<qzsdk::IFragment>& fragment,
                    bool& flag) override;
    unsigned getOpenFlags() const override { return 1; }
    unsigned getStorageFlags() const override { return 1; }

  private:
    boost::filesystem::path directory_;
    // Full copies, taken by beginTransaction. They stay after a commit and are replaced at the
    // next begin.
    std::map<std::string, StoredFragment> saved_;
    std::vector<std::pair<std::string, int>> savedCapabilities_;
    // Counts puts that got past the injected failure, including repeated ids. A rollback does not
    // lower it, so failPutAfter counts over the life of the store.
    std::size_t puts_ = 0;
};

}  // namespace exporttest
