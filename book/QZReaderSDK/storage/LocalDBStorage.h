// A database storage kept in one SQLite file: fragments, their properties, staging,
// transactions, id translations, capabilities, dependencies, garbage collection, property
// indexes and searches, all through a cache of prepared statements.
#pragma once

#include <atomic>
#include <boost/filesystem/path.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "storage/CustomVfs.h"
#include "storage/DBStorageConfig.h"
#include "storage/IDBStorage.h"
#include "storage/SearchTerm.h"
#include "storage/StatementCache.h"

struct sqlite3;

namespace qzsdk {

class CarriedFiles;
class IndexIdentifier;
class MoveNames;

// Open flags: read-write, create, read-only.
inline constexpr unsigned kOpenReadWrite = 1;
inline constexpr unsigned kOpenCreate = 2;
inline constexpr unsigned kOpenReadOnly = 4;

// The format capabilities this software reads: ("db.schema", 1).
void getSupportedDBCapabilities(std::vector<std::pair<std::string, int>>& out);
// True when the key is supported at the capability's version or newer.
bool isSupportedDBCapability(std::pair<std::string, int> const& capability);

class LocalDBStorage : public IDBStorage {
  public:
    // Opens (with kOpenCreate, creates) the database at `path` and hands out the storage; a
    // storage code. `fileSystemName` null uses SQLite's default file system, else a file
    // system of this storage's own under that name and a unique id. A storage handed out
    // whose settings or schema could not be applied is closed and answers 3.
    static int open(std::shared_ptr<IDBStorage>& storage, char const* path, std::string const& name,
                    DBStorageConfig const& config, unsigned flags, char const* fileSystemName);
    static int open(std::shared_ptr<IDBStorage>& storage, boost::filesystem::path const& path,
                    std::string const& name, DBStorageConfig const& config, unsigned flags,
                    char const* fileSystemName);
    // Finishes a move of content into the folder of the database file at `path` that a run
    // left there unfinished (moveContentTo), as every open of a database does first: the
    // folder is put back as it was before the move's commit point, and holds the new content
    // after it; then the move's record and what it set aside are removed. 0 when no move was
    // left or it is finished; 7 when its record cannot be read or is not one, or the folder
    // cannot be put back.
    static int finishMoveInto(boost::filesystem::path const& path);
    ~LocalDBStorage() override;

    char const* getName() const override { return name_.c_str(); }
    int getFragment(char const* id, std::shared_ptr<IFragment>& fragment) override;
    int putFragment(std::shared_ptr<IFragment> const& fragment) override;
    int deleteFragment(char const* id) override;
    int getFragmentIds(std::vector<std::string>& ids) override;
    int getStorageInfo(std::unordered_map<std::string, std::list<std::string>>& info) override;
    int findFragmentsByProperty(std::shared_ptr<IFragmentProperty> const& property,
                                std::vector<std::string>& ids) override;
    int getPropertyValues(char const* id, int keyKind, std::vector<std::string>& values) override;
    int hasIdTranslationTable(bool& exists) override;
    int createIdTranslationTable() override;
    int getVztIdForEid(int eid, std::string& vztId) override;
    int getEidForVztId(char const* vztId, int& eid) override;
    int putIdTranslation(int eid, char const* vztId) override;
    int beginGarbageCollection() override;
    int collectGarbage() override;
    int addGarbageCollectionEdges(
        std::unordered_map<std::string, std::vector<std::string>> const& edges) override;
    int getDependencies(char const* id, int keyKind, std::vector<std::string>& ids) override;
    int markReachable(char const* id, int keyKind, std::vector<std::string>& ids) override;
    boost::filesystem::path getDirectory() const override;
    int vacuum() override;
    int beginStaging() override;
    int isStaging(bool& staging) override;
    int commitStaging() override;
    int dropStaging() override;
    int beginTransaction() override;
    int commitTransaction() override;
    int checkpoint() override;
    int rollbackTransaction() override;
    int hasStagedChanges(bool& changes) override;
    int getConfig(DBStorageConfig& config) const override;
    int setConfig(DBStorageConfig const& config) override;
    // Replaces the target's content by this one's (mode 0: this database file renamed over the
    // target's, with its logs; else copied into it), with the files beside the database. The
    // target holds all of it before the source loses any, and what it held before is set
    // aside until the target opens again over the new content. Before it changes anything in
    // the target folder the move records there what it will do (MoveRecord.h), so that a move
    // cut short is finished by the target's next open or the next move into it; a move into
    // the target that an earlier run left unfinished is finished first. A failure answers its
    // code and leaves both storages open over their folders as they were; mode 0 answers 8
    // before anything moves while another connection has this database open (7 when its log
    // cannot be written into it). On success `target` is the target opened again and this
    // storage is closed.
    int moveContentTo(std::shared_ptr<IDBStorage>& target, int mode) override;
    eStorageType getStorageType() const override { return kLocalDBStorage; }
    int writeCapabilities(std::vector<std::pair<std::string, int>> const& capabilities) override;
    int readCapabilities(std::vector<std::pair<std::string, int>>& capabilities) override;
    int saveNoteIndex() override { return 10; }
    int getFragmentIdsOfKind(int kind, std::vector<std::string>& ids) override;
    int search(int view, std::vector<SearchTerm> const& terms, unsigned limit,
               std::vector<std::string>& ids) override;
    int createIndex(std::shared_ptr<IIndexIdentifier> const& index) override;
    int readIndex(std::shared_ptr<IIndexIdentifier> const& index,
                  std::vector<std::pair<std::string, std::string>>& entries) override;
    int insertIndexEntries(
        std::shared_ptr<IIndexIdentifier> const& index,
        std::vector<std::pair<std::string, std::string>> const& entries) override;
    int deleteIndexEntries(std::shared_ptr<IIndexIdentifier> const& index,
                           std::vector<std::string> const& ids) override;
    int getIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) override;
    int getIndexesInNamespace(std::string const& nameSpace,
                              std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) override;
    int dropIndex(std::shared_ptr<IIndexIdentifier> const& index) override;
    int getFragment(char const* id, std::shared_ptr<IFragment>& fragment, bool& flag) override;
    // On a store opened read-only, the outermost scope holds one read transaction (unless
    // one is open already, or the connection keeps its lock and needs none); a store opened
    // for writing answers each read on its own.
    void beginReadScope() override;
    void endReadScope() override;
    // Keeps one fragment query of the connection until the reader goes.
    std::unique_ptr<FragmentPayloadReader> openPayloadReader() override;
    // Keeps the single-term query of a property index (not the built-in type index) until the
    // reader goes.
    std::unique_ptr<IndexIdReader> openIndexReader(std::shared_ptr<IIndexIdentifier> const& index,
                                                   int matchKind) override;
    unsigned getOpenFlags() const override { return flags_; }
    unsigned getStorageFlags() const override { return flags_; }

    // The path of the database file and the name of its file system ("" for the default).
    boost::filesystem::path const& getPath() const { return path_; }
    std::string getFileSystemName() const { return vfs_ ? vfs_->name : std::string(); }

  private:
    LocalDBStorage(std::string name, boost::filesystem::path path, sqlite3* connection,
                   DBStorageConfig const& config, unsigned flags);
    // Opens as open does, finishing a move left in the database's folder first when
    // `finishingMoves`; a move opens its target and its source again without.
    static int openAt(std::shared_ptr<IDBStorage>& storage, char const* path,
                      std::string const& name, DBStorageConfig const& config, unsigned flags,
                      char const* fileSystemName, bool finishingMoves);
    static int openAt(std::shared_ptr<LocalDBStorage>& storage, char const* path,
                      std::string const& name, DBStorageConfig const& config, unsigned flags,
                      char const* fileSystemName, bool finishingMoves);
    // Finishes the move left in the folder of `names`, whose lock the caller holds; sets
    // `finished` when there was one. A storage code as finishMoveInto's.
    static int finishLeftMove(MoveNames const& names, bool& finished);
    int applySettings();
    // Runs the configuration's statements and notes whether the connection keeps its lock.
    int applyConfig();
    int createSchema();
    void close();
    // Opens the connection again after close(), over the same file (never creating it), with
    // the same file system and settings; a storage code.
    int reopen();
    // Whether this database, its connection closed, can be renamed alone: no other connection
    // has it open and no log of it is left; 0 or the code that stops the move.
    int checkAlone();
    // The two halves of a move's database step, each ending with the other storage's database
    // opened again into `opened`: the content copied into it (the other's content put back and
    // its storage left open when it cannot open again), or this database file, closed, renamed
    // over the other's with their logs, through `files` (a failure leaves the other closed, for
    // `files` to take back).
    int copyDatabaseInto(LocalDBStorage& other, CarriedFiles& files,
                         std::shared_ptr<IDBStorage>& opened);
    int renameDatabaseInto(LocalDBStorage& other, CarriedFiles& files,
                           std::shared_ptr<IDBStorage>& opened);
    // A new storage over the other's database, with its name and settings; a storage code.
    static int openAgain(LocalDBStorage const& other, std::shared_ptr<LocalDBStorage>& opened);
    int exec(std::string const& sql);
    // Runs a statement once with text values; a storage code (0 done).
    int runOnce(int number, std::vector<std::string> const& values);
    // Runs a statement with text values and appends column 0 of every row.
    int collect(int number, std::vector<std::string> const& values, std::vector<std::string>& out);
    int tableExists(char const* table, bool& exists);
    std::string const& keyName(int keyKind) const;
    int putFragmentLocked(IFragment& fragment, bool staging);
    // Every recorded index, or those of one namespace: on a read-only store inside a read
    // transaction, from the list read before while the file is unchanged.
    int listIndexes(std::string const* nameSpace,
                    std::vector<std::shared_ptr<IIndexIdentifier>>& indexes);
    // The same, read from the file.
    int readIndexes(std::string const* nameSpace,
                    std::vector<std::shared_ptr<IIndexIdentifier>>& indexes);
    // The file's data version, when this read-only store is inside a transaction.
    bool knownFileVersion(unsigned& version);
    int searchOne(int view, SearchTerm const& term, unsigned limit, std::vector<std::string>& ids);
    int searchMany(int view, std::vector<SearchTerm> const& terms, unsigned limit,
                   std::vector<std::string>& ids);
    // One term through a property index, by the kept dynamic query.
    int searchIndex(int view, SearchTerm const& term, unsigned limit,
                    std::vector<std::string>& ids);
    // Every column of every row the statement gives, appended.
    static int collectIds(Statement& statement, std::vector<std::string>& ids);

    std::shared_ptr<qz_custom_vfs> vfs_;
    std::string name_;
    boost::filesystem::path path_;
    sqlite3* connection_;
    DBStorageConfig config_;
    unsigned flags_;
    std::unique_ptr<StatementCache> statements_;
    // Held by every operation of several statements while its savepoint is open.
    std::recursive_mutex writeMutex_;
    // The read scopes open on the connection and whether the outermost began a transaction
    // (kept open after the scopes while the connection keeps its lock), guarded by readMutex_.
    std::mutex readMutex_;
    // A read-only connection in exclusive locking mode: after its first read it keeps its
    // shared lock until it closes, so no other connection can change the file meanwhile.
    std::atomic<bool> keepsLock_{false};
    unsigned readDepth_ = 0;
    bool readOpen_ = false;
    // Ends the read scopes' transaction, if one is open; the caller holds readMutex_.
    void endReadTransaction();
    // The dynamic query's index (and its quoted table), match kind and limit, guarded by
    // dynamicMutex_.
    std::mutex dynamicMutex_;
    std::string dynamicTable_;
    std::string dynamicNamespace_;
    std::string dynamicIndexName_;
    std::string dynamicProperty_;
    std::shared_ptr<IIndexIdentifier> dynamicIndex_;
    int dynamicKind_ = 0;
    unsigned dynamicLimit_ = 0;
    bool dynamicValid_ = false;
    // The indexes a read-only store read last and the file's data version then, guarded by
    // indexMutex_.
    std::mutex indexMutex_;
    bool indexesKnown_ = false;
    unsigned indexesVersion_ = 0;
    std::vector<std::shared_ptr<IIndexIdentifier>> knownIndexes_;
};

// The SQL-safe form of an index's names: 22 unless it is an IndexIdentifier whose namespace,
// index name and property follow the naming rules. `table` and `column` come out quoted.
int indexSqlNames(std::shared_ptr<IIndexIdentifier> const& index, std::string& table,
                  std::string& column);
// An identifier between double quotes, inner double quotes doubled.
std::string quoteIdentifier(std::string const& name);

}  // namespace qzsdk
