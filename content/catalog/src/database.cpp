// Validation of the catalog databases, the swap of the catalog when the user profile changes,
// the active profile id and the sync token.
#include <metricrec.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "ccat_internal.h"
#include "sipc_caller.h"

namespace {

// g_profileMutex guards both g_profile and g_profileSet, so a reader gets a value and a flag that
// belong together. Take it for every access; activeProfile hands out a copy so that no caller
// keeps a reference past the lock.
std::mutex g_profileMutex;
std::string g_profile;
// Tells a profile that was set to an empty string from one that was never set. Handlers receive ""
// in the first case and nil in the second.
bool g_profileSet = false;

constexpr int kExpectedEntryIndexes = 8;

// What a check of a database found: sound, bad, or nothing, because another connection held the
// database past the wait.
enum class Verdict { Sound, Bad, InUse };

// Whether SQLite failed for another connection's lock (primary or extended code).
bool lockedOut(int rc) {
    // An extended SQLite code carries its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xff gives 5, which is SQLITE_BUSY. Comparing the whole code would miss such
    // variants and let a locked database be judged bad.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Verdict quickCheck(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        plog_crit("checkdbcorrupt:prepare:sqlite3error=%s(%d):sqlite3_prepare_v2 failed",
                  sqlite3_errmsg(db), rc);
        return lockedOut(rc) ? Verdict::InUse : Verdict::Bad;
    }
    // Starting from Bad means that a step ending with no row, or with an error other than a lock,
    // counts as bad without a branch of its own.
    Verdict verdict = Verdict::Bad;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (text && strcmp(text, "ok") == 0)
            verdict = Verdict::Sound;
        else
            plog_crit("checkdbcorrupt:corrupt:errors=%s:PRAGMA quick_check failed.",
                      text ? text : "");
    } else if (lockedOut(rc)) {
        verdict = Verdict::InUse;
    }
    sqlite3_finalize(stmt);
    return verdict;
}

// Reads the mark the database carries about itself: the first row of DBOK must hold x_ok = 1. A
// missing table already fails in the prepare and gives Bad, as do an empty table and any other
// value. The name serves only the log line.
Verdict dbokCheck(sqlite3* db, const char* name) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT x_ok from DBOK", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        plog_crit("checkdbok:prepare:sqlite3error=%s(%d):sqlite3_prepare_v2 failed",
                  sqlite3_errmsg(db), rc);
        return lockedOut(rc) ? Verdict::InUse : Verdict::Bad;
    }
    Verdict verdict = Verdict::Bad;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const int value = sqlite3_column_int(stmt, 0);
        if (value == 1)
            verdict = Verdict::Sound;
        else
            plog_crit("checkdbok:dbbad:x_ok=%d:invalid value in DBOK.", value);
    } else {
        plog_crit(
            "checkdbok:nodbok::DBOK table is emtpy. Content catalog was not created properly.");
        if (lockedOut(rc)) verdict = Verdict::InUse;
    }
    sqlite3_finalize(stmt);
    if (verdict == Verdict::Sound)
        plog_info("validdb:success:db=%s:content catalog database is healthy", name);
    return verdict;
}

void checkDBIndexHealthy(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA index_list(Entries)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        plog_crit("checkDBIndexHealthy:prepare:sqlite3error=%s(%d):sqlite3_prepare_v2 failed",
                  sqlite3_errmsg(db), rc);
        return;
    }
    int count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++count;
    sqlite3_finalize(stmt);
    if (count != kExpectedEntryIndexes)
        plog_crit("checkDBIndexHealthy:INCORRECT_INDEXES_ON_ENTRIES:expected=%d,got=%d:",
                  kExpectedEntryIndexes, count);
}

// A bad device content manager database takes the catalog with it, while a bad catalog leaves the
// other file alone. The sync token goes in both cases, so it does not outlive the catalog it was
// stored beside. Callers must have closed their own connection first.
void onBadDB(ccat::Database which, const char* name) {
    record_device_metric("ccat", "onBadDB", "ContentCatalogDBCorrupt", 1, nullptr, 0, 0);
    if (which == ccat::Database::DeviceContentManager) {
        plog_crit("baddb:onBadDB:db=%s:deleting device content manager database", name);
        unlink(ccat::devicePath(ccat::kDcmDb).c_str());
    }
    plog_crit("baddb:onBadDB:db=%s:deleting content catalog database", name);
    unlink(ccat::devicePath(ccat::kCatalogDb).c_str());
    clearSyncToken();
}

int renameDevice(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str());
}

}  // namespace

namespace ccat {

// Raised for the length of a catalog swap. request_callback turns requests away while it is set,
// and db_changed_lua saves its event with the value 2.
std::atomic<int> g_switching{0};

// isSet may be null when the caller needs only the text. The flag is read under the same lock as
// the copy.
std::string activeProfile(bool* isSet) {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    if (isSet) *isSet = g_profileSet;
    return g_profile;
}

// The id must not be null, since it is assigned to a std::string; both callers in this program
// replace or refuse a null first. "abc\r\n" is stored as "abc", and "\n" becomes an empty id that
// still counts as set.
void setActiveProfileId(const char* id) {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    g_profile = id;
    // A profile id written with its line end names the same profile.
    while (!g_profile.empty() && (g_profile.back() == '\n' || g_profile.back() == '\r'))
        g_profile.pop_back();
    g_profileSet = true;
}

// Runs the cheap structural check first, then the DBOK mark, and deletes only on a Bad verdict.
// sqlite3_open creates a database that is absent, so a missing catalog passes quick_check as an
// empty one, fails in dbokCheck for want of the table, and ends in onBadDB.
void validateDatabase(CatalogContext* context, Database which) {
    const char* name = which == Database::Catalog ? kCatalogDb : kDcmDb;
    plog_info("ccat:open:dbPath=%s:DB being Validated", name);
    sqlite3* db = nullptr;
    int rc = sqlite3_open(devicePath(name).c_str(), &db);
    if (rc != SQLITE_OK) {
        plog_crit("validdb:open:sqlite3error=%s(%d):sqlite3_open failed", sqlite3_errmsg(db), rc);
        // SQLite wants the handle closed even after a failed open. The message is read before
        // this, because it belongs to the handle.
        sqlite3_close(db);
        onBadDB(which, name);
        return;
    }
    // Another process may hold the database a moment: the checks wait for it as the catalog's
    // other connections do, and a check it keeps from running proves nothing bad.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite fails a statement that needs a collation the connection has not registered, so the
    // collator goes in before any check runs on the catalog.
    if (which == Database::Catalog) installICUCollator(db, context);
    Verdict verdict = quickCheck(db);
    if (verdict == Verdict::Sound) verdict = dbokCheck(db, name);
    if (which == Database::Catalog) checkDBIndexHealthy(db);
    // Closed before the verdict is acted on, so that onBadDB does not unlink a file this
    // connection still has open.
    sqlite3_close(db);
    if (verdict == Verdict::InUse)
        plog_warn("validdb:busy:db=%s:database in use by another connection; not deleted", name);
    else if (verdict == Verdict::Bad)
        onBadDB(which, name);
}

}  // namespace ccat

extern "C" void clearSyncToken(void) {
    const std::string path = ccat::devicePath(ccat::kSyncToken);
    if (unlink(path.c_str()) != 0)
        plog_warn("ccat:clearSyncToken:reason=failedToRemoveSyncFile,file=%s:", ccat::kSyncToken);
    else
        plog_info("ccat:successfully cleared sync token::");
}

// Moves the live catalog to asidePath and then newPath, if it exists, into its place. Returns 0
// also when newPath is missing, and then no catalog is left at the live path. On failure the live
// catalog is moved back where possible, but the result is still nonzero.
extern "C" int renameDatabases(const char* asidePath, const char* newPath) {
    const std::string live = ccat::devicePath(ccat::kCatalogDb);
    // The result is ignored because usually nothing need be there; whatever an earlier swap left
    // aside is given up at this point.
    unlink(asidePath);
    int rc = renameDevice(live, asidePath);
    if (rc != 0) {
        plog_error("ccat:renameDatabasesFAiled::rename_result:%d", rc);
        return rc;
    }
    plog_info("ccat:renameDatabases::Current DB moved");
    if (access(newPath, F_OK) == 0) {
        if (renameDevice(newPath, live) != 0) {
            plog_error("ccat:renameDatabases::rename");
            // The live path is empty here, since the first rename worked and the second did not,
            // so the old catalog is put back before the failure is reported.
            int back = renameDevice(asidePath, live);
            if (back != 0)
                plog_error("ccat:renameDatabases:result=%d:rename failed", back);
            else
                plog_info("ccat:renameDatabases:result=%d:rename success", back);
            return -1;
        }
        plog_info("ccat:renameDatabases::DB swapped");
        return 0;
    }
    plog_info("ccat:renameDatabases:rv=%d:New DB doesn't exist; Recreate", -1);
    return 0;
}

// Returns 0 only when the swap and the init script both worked, and 1 otherwise. The steps depend
// on their order: lock, raise the flag, swap, validate, run the script, then record the profile. A
// null profileId is stored as an empty id.
extern "C" int re_init_db_data(CatalogContext* context, const char* asidePath, const char* newPath,
                               const char* profileId) {
    if (!context || !asidePath || !newPath) return 1;
    int result = 1;
    // Waits until the requests holding the read side have finished, so no handler served by the
    // endpoint has its catalog renamed while it runs.
    int err = pthread_rwlock_wrlock(&context->switchLock);
    if (err != 0) {
        plog_error("ccat:re_init_db_data:err=%d:pthread_rwlock_wrlock() failed", err);
        return 1;
    }
    ccat::g_switching.store(1);
    if (renameDatabases(asidePath, newPath) != 0) {
        plog_error("ccat:re_init_db_data::renamingDatabasesFailed");
    } else {
        plog_info("ccat:re_init_db_data::DB Swap success");
        ccat::validateDatabase(context, ccat::Database::Catalog);
        update_icu_collator(context, nullptr);
        if (run_init_lua_script(context, ccat::kInitScript) != 0) {
            // The arguments are exchanged to undo the swap: the catalog now live goes back to
            // newPath, and the one set aside returns to the live path.
            if (renameDatabases(newPath, asidePath) == 0)
                plog_info("ccat:re_init_db_data:Restored to old state:DB Swap success");
            else
                plog_info("ccat:re_init_db_data:Restored to old state:DB Swap failed");
            // The collator follows the catalog now in place, which need not be indexed with the
            // one the new profile's catalog left in use.
            update_icu_collator(context, nullptr);
        } else {
            // Set only after the script succeeded, so a failed switch leaves the former profile
            // active beside the restored catalog.
            ccat::setActiveProfileId(profileId ? profileId : "");
            plog_info(
                "ccat:re_init_db_data:profileId = <private>:Successfully re-initialized data");
            plog_debug(0, "profileId = %s:::", profileId ? profileId : "");
            result = 0;
        }
    }
    if ((err = pthread_rwlock_unlock(&context->switchLock)) != 0)
        plog_error("ccat:re_init_db_data:err=%d:pthread_rwlock_unlock() failed", err);
    // Lowered after the unlock, so a request that gets the lock in between still sees the flag and
    // is answered with 503 instead of being served.
    ccat::g_switching.store(0);
    return result;
}

// Returns 0 once the id is stored and 12 when the caller is refused or the value is null. An empty
// value is accepted and stored as a set profile.
extern "C" SipcStatus setActiveProfile(SipcHandleStruct* handle, const char* name,
                                       const char* value, void*) {
    sipccaller::Caller caller;
    if (!sipccaller::isRootOrOwnUser(handle)) {
        // The lookup serves only the log line; the refusal is already decided. A caller without a
        // name is logged with uid -1.
        sipccaller::lookup(handle, &caller);
        plog_error("setActiveProfile:callerRefused:uid=%d:caller may not set the profile",
                   caller.named ? static_cast<int>(caller.uid) : -1);
        return 12;
    }
    if (!value) {
        plog_error("setActiveProfile:emptyActiveProfile:name=%s:active profile not set",
                   name ? name : "NULL");
        return 12;
    }
    ccat::setActiveProfileId(value);
    plog_info("ccat:setActiveProfile:active_profile_id=<private>:");
    plog_debug(0, "active_profile_id=%s:::", value);
    return 0;
}
