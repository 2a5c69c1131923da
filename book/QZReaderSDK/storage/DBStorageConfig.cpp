// The SQLite settings of a local database storage and the PRAGMA statements that apply them.
#include "storage/DBStorageConfig.h"

namespace qzsdk {

namespace {
// The values are storage codes as listed for IDBStorage; dbStorageResultToError turns 3 into 25
// and 10 into 15.
constexpr int kError = 3;
constexpr int kDBStorageConfigNotSupported = 10;
}  // namespace

int DBStorageConfig::setSynchronousMode(eSynchronousMode mode) {
    synchronous_ = mode;
    return 0;
}
int DBStorageConfig::setJournalMode(eJournalMode mode) {
    journal_ = mode;
    return 0;
}
int DBStorageConfig::setLockingMode(eLockingMode mode) {
    locking_ = mode;
    return 0;
}
// The threshold is in pages of the log, and it only takes effect in write-ahead-log mode. SQLite
// turns automatic checkpoints off for zero or a negative number.
int DBStorageConfig::setAutoWalCheckpoint(int pages) {
    walAutoCheckpoint_ = pages;
    return 0;
}
int DBStorageConfig::getSynchronousMode(eSynchronousMode& mode) const {
    mode = synchronous_;
    return 0;
}
int DBStorageConfig::getJournalMode(eJournalMode& mode) const {
    mode = journal_;
    return 0;
}
int DBStorageConfig::getLockingMode(eLockingMode& mode) const {
    mode = locking_;
    return 0;
}
int DBStorageConfig::getAutoWalCheckpoint(int& pages) const {
    pages = walAutoCheckpoint_;
    return 0;
}

int DBStorageConfigQueryGenerator::getSynchronousQuery(std::string& query) const {
    eSynchronousMode mode{};
    config_.getSynchronousMode(mode);
    if (mode < kSynchronousOff || mode > kSynchronousFull) return kDBStorageConfigNotSupported;
    query = "PRAGMA synchronous = " + std::to_string(static_cast<int>(mode));
    return 0;
}

int DBStorageConfigQueryGenerator::getJournalModeQuery(std::string& query) const {
    eJournalMode mode{};
    config_.getJournalMode(mode);
    if (mode == kJournalTruncate) {
        query = "PRAGMA journal_mode = TRUNCATE";
    } else if (mode == kJournalWal) {
        query = "PRAGMA journal_mode = WAL";
    } else {
        // Only these two journal modes have a text; any other stored value ends here with `query`
        // unchanged.
        return kDBStorageConfigNotSupported;
    }
    return 0;
}

int DBStorageConfigQueryGenerator::getLockingModeQuery(std::string& query) const {
    eLockingMode mode{};
    config_.getLockingMode(mode);
    if (mode == kLockingNormal) {
        query = "PRAGMA locking_mode=NORMAL";
    } else if (mode == kLockingExclusive) {
        query = "PRAGMA locking_mode=EXCLUSIVE";
    } else {
        return kDBStorageConfigNotSupported;
    }
    return 0;
}

int DBStorageConfigQueryGenerator::getWalAutoCheckpointQuery(std::string& query) const {
    eJournalMode mode{};
    config_.getJournalMode(mode);
    // Asking for the threshold in another journal mode is an error, so getQueries checks the mode
    // before it calls this.
    if (mode != kJournalWal) return kError;
    int pages = 0;
    config_.getAutoWalCheckpoint(pages);
    query = "PRAGMA wal_autocheckpoint=" + std::to_string(pages);
    return 0;
}

// Works on the copy of the settings taken at construction, so later changes to the caller's object
// do not show. Default settings give three texts: synchronous = 2, journal_mode = TRUNCATE and
// locking_mode=NORMAL.
int DBStorageConfigQueryGenerator::getQueries(std::vector<std::string>& queries) const {
    using Getter = int (DBStorageConfigQueryGenerator::*)(std::string&) const;
    // The table order is the order of the statements in the result.
    static constexpr Getter kGetters[] = {&DBStorageConfigQueryGenerator::getSynchronousQuery,
                                          &DBStorageConfigQueryGenerator::getJournalModeQuery,
                                          &DBStorageConfigQueryGenerator::getLockingModeQuery};
    for (Getter getter : kGetters) {
        std::string query;
        // The first failure ends the run: a bad journal mode returns 10 with the synchronous text
        // already in `queries`.
        if (int rc = (this->*getter)(query); rc != 0) return rc;
        queries.push_back(std::move(query));
    }
    eJournalMode mode{};
    config_.getJournalMode(mode);
    // Leaving here with 0 keeps a non-WAL configuration from failing with kError.
    if (mode != kJournalWal) return 0;
    std::string query;
    if (int rc = getWalAutoCheckpointQuery(query); rc != 0) return rc;
    queries.push_back(std::move(query));
    return 0;
}

}  // namespace qzsdk
