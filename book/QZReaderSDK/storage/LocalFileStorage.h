// A database storage kept as plain files: one file per fragment under the storage directory
// (its first byte the payload kind), and a note index of the ids, saved as an Ion list in
// the file "notes". Only the plain fragment operations are offered; the others answer 10.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "storage/IDBStorage.h"

namespace qzds {
class IStringTable;
}

namespace qzsdk {

class ISymbolTable;

class LocalFileStorage : public IDBStorage {
  public:
    // Loads the note index; a missing or unreadable index leaves it empty.
    LocalFileStorage(std::string directory, std::string name);

    // The tables the note index is written with; a database book saving into this storage
    // sets its own.
    void setTables(ISymbolTable* symbols, qzds::IStringTable* strings) {
        symbols_ = symbols;
        strings_ = strings;
    }

    char const* getName() const override { return name_.c_str(); }
    // 14 for a missing or empty file, 3 for a short read or an id that would leave the
    // directory.
    int getFragment(char const* id, std::shared_ptr<IFragment>& fragment) override;
    // Properties are not kept. 3 when the directory is gone, the id would leave it or the
    // file cannot be written; the file is replaced whole.
    int putFragment(std::shared_ptr<IFragment> const& fragment) override;
    // The storage's own name removes the whole directory.
    int deleteFragment(char const* id) override;
    int getFragmentIds(std::vector<std::string>& ids) override;
    boost::filesystem::path getDirectory() const override { return directory_; }
    eStorageType getStorageType() const override { return kLocalFileStorage; }
    // Writes the note index file whole: the ids it holds on disk, which other storages of the
    // folder may have saved meanwhile, with the ids this storage put since its last save and
    // without those it deleted, under a lock on the folder. 7 when it cannot be written.
    int saveNoteIndex() override;
    unsigned getOpenFlags() const override { return 1; }
    unsigned getStorageFlags() const override { return 0; }

    int getStorageInfo(std::unordered_map<std::string, std::list<std::string>>&) override {
        return 10;
    }
    int findFragmentsByProperty(std::shared_ptr<IFragmentProperty> const&,
                                std::vector<std::string>&) override {
        return 10;
    }
    int getPropertyValues(char const*, int, std::vector<std::string>&) override { return 10; }
    int hasIdTranslationTable(bool&) override { return 10; }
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
    int vacuum() override { return 10; }
    int beginStaging() override { return 10; }
    int isStaging(bool&) override { return 10; }
    int commitStaging() override { return 10; }
    int dropStaging() override { return 10; }
    int beginTransaction() override { return 10; }
    int commitTransaction() override { return 10; }
    int checkpoint() override { return 10; }
    int rollbackTransaction() override { return 10; }
    int hasStagedChanges(bool&) override { return 10; }
    int getConfig(DBStorageConfig&) const override { return 10; }
    int setConfig(DBStorageConfig const&) override { return 10; }
    int moveContentTo(std::shared_ptr<IDBStorage>&, int) override { return 10; }
    int writeCapabilities(std::vector<std::pair<std::string, int>> const&) override { return 10; }
    int readCapabilities(std::vector<std::pair<std::string, int>>&) override { return 10; }
    int getFragmentIdsOfKind(int, std::vector<std::string>&) override { return 10; }
    int search(int, std::vector<SearchTerm> const&, unsigned, std::vector<std::string>&) override {
        return 10;
    }
    int createIndex(std::shared_ptr<IIndexIdentifier> const&) override { return 10; }
    int readIndex(std::shared_ptr<IIndexIdentifier> const&,
                  std::vector<std::pair<std::string, std::string>>&) override {
        return 10;
    }
    int insertIndexEntries(std::shared_ptr<IIndexIdentifier> const&,
                           std::vector<std::pair<std::string, std::string>> const&) override {
        return 10;
    }
    int deleteIndexEntries(std::shared_ptr<IIndexIdentifier> const&,
                           std::vector<std::string> const&) override {
        return 10;
    }
    int getIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>&) override { return 10; }
    int getIndexesInNamespace(std::string const&,
                              std::vector<std::shared_ptr<IIndexIdentifier>>&) override {
        return 10;
    }
    int dropIndex(std::shared_ptr<IIndexIdentifier> const&) override { return 10; }
    int getFragment(char const*, std::shared_ptr<IFragment>&, bool&) override { return 10; }

    // Appends the format capabilities that a store's content needs: ("db.schema", 1).
    static void getReservedNames(std::vector<std::pair<std::string, int>>& names);

  private:
    void loadNoteIndex();
    // The note index file's bytes for `ids`; false when the writer fails.
    bool encodeNoteIndex(std::set<std::string> const& ids, std::string& bytes) const;
    // After a save that wrote `saved`: the changes it carried are done, and the index is what
    // it wrote with the changes made meanwhile.
    void settleSave(std::set<std::string> const& saved, std::set<std::string> const& added,
                    std::set<std::string> const& deleted);
    // The file of an id, or empty when the id would leave the directory.
    boost::filesystem::path fileOf(char const* id) const;

    boost::filesystem::path directory_;
    std::string name_;
    std::mutex mutex_;
    std::set<std::string> notes_;
    // The ids put and deleted since the last save, which the next save carries to the file.
    std::set<std::string> added_;
    std::set<std::string> deleted_;
    ISymbolTable* symbols_ = nullptr;
    qzds::IStringTable* strings_ = nullptr;
};

// Opens a database storage by directory and name. SDK codes: 12 for a storage path or
// database file that is missing, 19 for an unknown type or flags the type refuses, 28 when
// the directory cannot be examined or made, or the opened storage's code.
class StorageFactory {
  public:
    static int getInstance(std::shared_ptr<IDBStorage>& storage, std::string const& directory,
                           char const* name, eStorageType type, DBStorageConfig const& config,
                           unsigned flags);
};

}  // namespace qzsdk
