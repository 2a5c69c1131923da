// The SQLite settings of a local database storage and the PRAGMA statements that apply them.
#pragma once

#include <string>
#include <vector>

namespace qzsdk {

enum eSynchronousMode : int { kSynchronousOff = 0, kSynchronousNormal = 1, kSynchronousFull = 2 };
enum eJournalMode : int { kJournalTruncate = 0, kJournalWal = 1 };
enum eLockingMode : int { kLockingNormal = 0, kLockingExclusive = 1 };

class DBStorageConfig {
  public:
    DBStorageConfig() = default;
    DBStorageConfig(DBStorageConfig const&) = default;
    DBStorageConfig& operator=(DBStorageConfig const&) = default;
    virtual ~DBStorageConfig() = default;

    // The setters store the value unchecked; every accessor returns 0.
    int setSynchronousMode(eSynchronousMode mode);
    int setJournalMode(eJournalMode mode);
    int setLockingMode(eLockingMode mode);
    int setAutoWalCheckpoint(int pages);
    int getSynchronousMode(eSynchronousMode& mode) const;
    int getJournalMode(eJournalMode& mode) const;
    int getLockingMode(eLockingMode& mode) const;
    int getAutoWalCheckpoint(int& pages) const;

  private:
    eSynchronousMode synchronous_ = kSynchronousFull;
    eJournalMode journal_ = kJournalTruncate;
    eLockingMode locking_ = kLockingNormal;
    int walAutoCheckpoint_ = 16384;
};

// Results are storage codes: 10 for a value outside the defined ones, 3 for a checkpoint
// threshold outside write-ahead-log mode.
class DBStorageConfigQueryGenerator {
  public:
    explicit DBStorageConfigQueryGenerator(DBStorageConfig const& config) : config_(config) {}
    virtual ~DBStorageConfigQueryGenerator() = default;

    int getSynchronousQuery(std::string& query) const;
    int getJournalModeQuery(std::string& query) const;
    int getLockingModeQuery(std::string& query) const;
    int getWalAutoCheckpointQuery(std::string& query) const;
    // Synchronous, journal and locking texts, then the checkpoint text in WAL mode only. The
    // texts appended before a failure stay.
    int getQueries(std::vector<std::string>& queries) const;

  private:
    DBStorageConfig config_;
};

}  // namespace qzsdk
