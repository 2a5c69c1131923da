// Registry changes: registration documents, properties, defaults, cloning and merging.
#include <cjson/cJSON.h>
#include <stdlib.h>
#include <string.h>

#include "reg_log.h"
#include "registry.h"

// Writes to the registry's tables, either from JSON documents or through direct calls that change
// one kind of row. A document's items are dispatched on their "def" to a store function, which
// checks the item's fields before running its statements. Changes of several statements run
// between begin and finish, so they take effect together or not at all; single-statement changes
// open no transaction themselves and can be called inside one. Merging copies row by row from a
// second open registry into the first, again as one transaction.
#define REG_CHECK_HANDLE(h) \
    if (!(h)) return REG_NULL_HANDLE

namespace {

// Takes the interface first, then the content id. It has to run before a new default is written:
// run afterwards, it would clear that one too.
const char kClearDefault[] =
    "UPDATE associations SET defaultAssoc = 'false' WHERE interface = ? AND contentId = ? AND "
    "defaultAssoc = 'true';";
// A property is identified by handler and name, so writing an existing one overwrites its value.
const char kInsertProperty[] =
    "INSERT OR REPLACE INTO properties (handlerId, name, value) VALUES (?,?,?);";

// SQLite does not nest BEGIN, so a function that calls this must not be called while the same
// handle has a transaction open.
int begin(sqlite3* db) {
    return PrvRegUtilProcessSqlCmd(db, "BEGIN;");
}

// Commits after success, rolls back after a failure; answers the first failing code. A commit
// that fails (another process held the file past the busy wait) leaves the transaction open: it
// is rolled back too, so that the handle's next write begins a transaction of its own.
int finish(sqlite3* db, int rc) {
    if (rc == REG_OK) {
        rc = PrvRegUtilProcessSqlCmd(db, "COMMIT;");
        // Autocommit being on again means that SQLite already ended the transaction itself, which
        // leaves nothing to roll back.
        if (rc == REG_OK || sqlite3_get_autocommit(db)) return rc;
    }
    // The rollback's own result is dropped so that the caller sees the code that caused it.
    PrvRegUtilProcessSqlCmd(db, "ROLLBACK TRANSACTION;");
    return rc;
}

// Answers null both for a missing member and for one that is not a string, so one test covers
// both. The text belongs to the parsed tree and is valid only until cJSON_Delete.
const char* text(const cJSON* object, const char* name) {
    return cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, name));
}

// Adds to what a handler already has rather than replacing it: registering props a=1, b=2 and
// later b=3 leaves a=1, b=3. An item with empty props is refused.
int storeHandler(sqlite3* db, const cJSON* assoc) {
    const char* handlerId = text(assoc, "handlerId");
    const cJSON* props = cJSON_GetObjectItemCaseSensitive(assoc, "props");
    if (!handlerId || !cJSON_IsObject(props) || !props->child) return REG_BAD_DOCUMENT;
    // The handler row goes in first because properties reference it, which matters on a connection
    // that enforces references. IGNORE lets a known handler be registered again.
    int rc = PrvRegUtilExecBind(db, "INSERT OR IGNORE INTO handlerIds VALUES (?);", 1, nullptr,
                                handlerId);
    for (const cJSON* p = props->child; p && rc == REG_OK; p = p->next)
        rc = PrvRegUtilExecBind(db, kInsertProperty, 3, nullptr, handlerId, p->string,
                                cJSON_GetStringValue(p));
    return rc;
}

int storeInterface(sqlite3* db, const cJSON* assoc) {
    const char* interface = text(assoc, "interface");
    if (!interface) return REG_BAD_DOCUMENT;
    return PrvRegUtilExecBind(db, "INSERT OR IGNORE INTO interfaces VALUES (?);", 1, nullptr,
                              interface);
}

// Every element of a non-empty array must be a string.
bool stringArray(const cJSON* array) {
    // An empty array is refused as well, so callers may read child->valuestring without a further
    // check.
    if (!cJSON_IsArray(array) || !array->child) return false;
    for (const cJSON* e = array->child; e; e = e->next)
        if (!cJSON_IsString(e)) return false;
    return true;
}

// Writes one row per content id, all with the same handler, interface and flag. Registering the
// same triple again replaces its row and thereby its flag.
int storeAssociation(sqlite3* db, const cJSON* assoc) {
    const char* interface = text(assoc, "interface");
    const char* handlerId = text(assoc, "handlerId");
    const cJSON* contentIds = cJSON_GetObjectItemCaseSensitive(assoc, "contentIds");
    if (!interface || !handlerId || !stringArray(contentIds)) return REG_BAD_DOCUMENT;
    const char* isDefault = text(assoc, "default");
    // A missing "default" is stored as "false"; other text is stored as written, but only exactly
    // "true" displaces an earlier default.
    const char* flag = isDefault ? isDefault : "false";
    int rc = REG_OK;
    for (const cJSON* c = contentIds->child; c && rc == REG_OK; c = c->next) {
        // If handler A is the default for this interface and content id and B now registers as
        // default, A's row turns "false" here before B's is inserted as "true".
        if (isDefault && strcmp(isDefault, "true") == 0)
            rc = PrvRegUtilExecBind(db, kClearDefault, 2, nullptr, interface, c->valuestring);
        if (rc == REG_OK)
            rc = PrvRegUtilExecBind(db, "INSERT OR REPLACE INTO associations VALUES (?,?,?,?);", 4,
                                    nullptr, handlerId, interface, c->valuestring, flag);
    }
    return rc;
}

// Fills both directions. With extensions ["jpg","jpeg"], only "jpg" is stored as the type's
// extension, while both map to the type. The type is stored as written, and RegGetExtension looks
// up keys starting with "MT:", so a document has to include that prefix for the type to be found
// there.
int storeMimetype(sqlite3* db, const cJSON* assoc) {
    const char* mimetype = text(assoc, "mimetype");
    const cJSON* extensions = cJSON_GetObjectItemCaseSensitive(assoc, "extensions");
    if (!mimetype || !stringArray(extensions)) return REG_BAD_DOCUMENT;
    int rc = PrvRegUtilExecBind(db, "INSERT OR REPLACE INTO extenstions VALUES (?,?);", 2, nullptr,
                                extensions->child->valuestring, mimetype);
    for (const cJSON* e = extensions->child; e && rc == REG_OK; e = e->next)
        rc = PrvRegUtilExecBind(db, "INSERT OR REPLACE INTO mimetypes VALUES (?,?);", 2, nullptr,
                                e->valuestring, mimetype);
    return rc;
}

}  // namespace

// Opens no transaction, so an item that fails partway keeps its earlier statements unless the
// caller rolls back, as RegRegister does. An unknown "def" is an error, not skipped.
extern "C" int PrvRegParseRegItem(RegHandle* handle, const cJSON* item) {
    REG_CHECK_HANDLE(handle);
    const char* def = text(item, "def");
    const cJSON* assoc = cJSON_GetObjectItemCaseSensitive(item, "assoc");
    if (!def || !cJSON_IsObject(assoc)) return REG_BAD_DOCUMENT;
    if (strcmp(def, "handlerId") == 0) return storeHandler(handle->db, assoc);
    if (strcmp(def, "interface") == 0) return storeInterface(handle->db, assoc);
    if (strcmp(def, "association") == 0) return storeAssociation(handle->db, assoc);
    if (strcmp(def, "mimetype") == 0) return storeMimetype(handle->db, assoc);
    return REG_BAD_DOCUMENT;
}

// Applies the items in document order and stops at the first failure, which undoes the whole
// document. Where references are enforced, handlers and interfaces must come before the
// associations that name them. An empty array succeeds and changes nothing.
extern "C" int RegRegister(RegHandle* handle, const char* json) {
    REG_CHECK_HANDLE(handle);
    if (!json) return REG_NULL_PARAM;
    cJSON* root = cJSON_Parse(json);
    if (!root) {
        plog_error("appreg:parseJSON:json=%s:Cannot parse registration JSON", json);
        return REG_BAD_DOCUMENT;
    }
    int rc = begin(handle->db);
    if (rc != REG_OK) {
        // No transaction was started, so only the tree needs releasing and finish must not be
        // called.
        cJSON_Delete(root);
        return rc;
    }
    for (const cJSON* item = root->child; item && rc == REG_OK; item = item->next)
        rc = PrvRegParseRegItem(handle, item);
    cJSON_Delete(root);
    return finish(handle->db, rc);
}

extern "C" int RegUnregisterHandlerId(RegHandle* handle, const char* handlerId) {
    REG_CHECK_HANDLE(handle);
    if (!handlerId) return REG_NULL_PARAM;
    int rc = begin(handle->db);
    if (rc != REG_OK) return rc;
    // Associations and properties reference handlerIds, so the handler's own row goes last;
    // deleting it earlier would fail where references are enforced.
    const char* const steps[] = {"DELETE FROM associations WHERE handlerId = ?;",
                                 "DELETE FROM properties WHERE handlerId = ?;",
                                 "DELETE FROM handlerIds WHERE handlerId = ?;"};
    for (const char* sql : steps)
        if (rc == REG_OK) rc = PrvRegUtilExecBind(handle->db, sql, 1, nullptr, handlerId);
    return finish(handle->db, rc);
}

// Removes the handler's associations with the interface for all content ids; the row in interfaces
// stays.
extern "C" int RegUnregisterInterface(RegHandle* handle, const char* interface,
                                      const char* handlerId) {
    REG_CHECK_HANDLE(handle);
    if (!interface || !handlerId) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db,
                              "DELETE FROM associations WHERE handlerId = ? AND interface = ?;", 2,
                              nullptr, handlerId, interface);
}

extern "C" int RegSetDefaultHandlerId(RegHandle* handle, const char* contentId,
                                      const char* interface, const char* handlerId) {
    REG_CHECK_HANDLE(handle);
    if (!contentId || !interface || !handlerId) return REG_NULL_PARAM;
    int rc = begin(handle->db);
    if (rc != REG_OK) return rc;
    // The two updates share a transaction, so if the second fails the previous default is
    // restored. The second only changes an existing association and does not create one. Both bind
    // the interface before the content id, unlike this function's parameters.
    rc = PrvRegUtilExecBind(handle->db, kClearDefault, 2, nullptr, interface, contentId);
    if (rc == REG_OK)
        rc = PrvRegUtilExecBind(handle->db,
                                "UPDATE associations SET defaultAssoc = 'true' WHERE interface = ? "
                                "AND contentId = ? AND handlerId = ?;",
                                3, nullptr, interface, contentId, handlerId);
    return finish(handle->db, rc);
}

// Adds no row to handlerIds, so on a connection that enforces references the handler must already
// be registered.
extern "C" int RegSetPropertyValue(RegHandle* handle, const char* handlerId, const char* name,
                                   const char* value) {
    REG_CHECK_HANDLE(handle);
    if (!handlerId || !name || !value) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db, kInsertProperty, 3, nullptr, handlerId, name, value);
}

extern "C" int RegRemoveProperty(RegHandle* handle, const char* handlerId, const char* name) {
    REG_CHECK_HANDLE(handle);
    if (!handlerId || !name) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db,
                              "DELETE FROM properties WHERE handlerId = ? AND name = ?;", 2,
                              nullptr, handlerId, name);
}

// The new id is bound first, the old one second. Properties are keyed by handler and name with
// REPLACE on conflict, so a moved property overwrites one of the same name that the new handler
// already has.
extern "C" int RegChangeHandlerForProperties(RegHandle* handle, const char* oldHandlerId,
                                             const char* newHandlerId) {
    REG_CHECK_HANDLE(handle);
    if (!oldHandlerId || !newHandlerId) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db,
                              "UPDATE properties SET handlerId = ? WHERE handlerId = ?;", 2,
                              nullptr, newHandlerId, oldHandlerId);
}

// Has no transaction of its own, which lets RegCloneHandlerProperties call it inside the one it
// opened.
extern "C" int RegDeletePropertiesByHandler(RegHandle* handle, const char* handlerId) {
    REG_CHECK_HANDLE(handle);
    if (!handlerId) return REG_NULL_PARAM;
    return PrvRegUtilExecBind(handle->db, "DELETE FROM properties WHERE handlerId = ?;", 1, nullptr,
                              handlerId);
}

// Makes the target's properties an exact copy rather than a blend: source a=1, b=2 over target
// b=9, c=3 gives a=1, b=2. Deleting first also keeps the plain INSERT from meeting old rows of the
// target.
extern "C" int RegCloneHandlerProperties(RegHandle* handle, const char* source,
                                         const char* target) {
    REG_CHECK_HANDLE(handle);
    if (!source || !target) return REG_NULL_PARAM;
    int rc = begin(handle->db);
    if (rc != REG_OK) {
        plog_error("appreg:cloneHandlerPropertiesFailed:reason=unableToStartTransaction,err=%d:",
                   rc);
        return rc;
    }
    // Set before each step, so the single log line below names the step that failed.
    const char* reason = "unableToDeleteOldProperties";
    rc = RegDeletePropertiesByHandler(handle, target);
    if (rc == REG_OK) {
        reason = "unableToCloneProperties";
        // The first placeholder is a constant in the SELECT, giving each copied row the target's
        // id; the second picks the source's rows.
        rc = PrvRegUtilExecBind(handle->db,
                                "INSERT INTO properties (handlerId, name, value) SELECT ?, name, "
                                "value FROM properties WHERE handlerId = ?;",
                                2, nullptr, target, source);
    }
    if (rc == REG_OK) {
        reason = "unableToCommit";
        // Commits directly instead of through finish so that a failed commit is logged with its
        // reason.
        rc = PrvRegUtilProcessSqlCmd(handle->db, "COMMIT;");
        if (rc == REG_OK) return REG_OK;
    }
    plog_error("appreg:cloneHandlerPropertiesFailed:reason=%s,err=%d:", reason, rc);
    int rollback = PrvRegUtilProcessSqlCmd(handle->db, "ROLLBACK TRANSACTION;");
    if (rollback != REG_OK) {
        plog_error("appreg:cloneHandlerPropertiesFailed:reason=unableToRollback,err=%d:", rollback);
        // A failed rollback takes precedence over the code of the step that led to it.
        return rollback;
    }
    return rc;
}

namespace {

// On failure SQLite sets *stmt to null, so the caller can finalize it either way.
int prepare(sqlite3* db, const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v2(db, sql, -1, stmt, nullptr) == SQLITE_OK) return REG_OK;
    plog_error("dbutil:prepsql:err=%s,stmt=%s:cannot prepare sql cmd", sqlite3_errmsg(db), sql);
    return REG_SQL_FAILED;
}

// Copies one source row into the bound target statement and runs it.
int copyRow(RegHandle* handle, sqlite3_stmt* from, sqlite3_stmt* to, const char* insert,
            int columns) {
    sqlite3* db = handle->db;
    // Among the merged tables only associations has four columns: handler, interface, content id,
    // default flag. A row flagged "true" first clears the target's current default for its
    // interface and content id, so that the defaults of both registries do not stand side by side.
    if (columns == 4) {
        const char* flag = reinterpret_cast<const char*>(sqlite3_column_text(from, 3));
        if (flag && strcmp(flag, "true") == 0) {
            int rc =
                PrvRegUtilExecBind(db, kClearDefault, 2, nullptr,
                                   reinterpret_cast<const char*>(sqlite3_column_text(from, 1)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(from, 2)));
            if (rc != REG_OK) return rc;
        }
    }
    for (int i = 0; i < columns; ++i) {
        const char* value = reinterpret_cast<const char*>(sqlite3_column_text(from, i));
        // Columns count from 0 and parameters from 1. SQLITE_TRANSIENT makes SQLite copy the text,
        // which the source statement may discard at its next step. A NULL column gives a null
        // pointer and is bound as NULL.
        if (sqlite3_bind_text(to, i + 1, value, -1, SQLITE_TRANSIENT) != SQLITE_OK) {
            // The two messages differ only in a space before "stmt=", which matters to anything
            // that matches log lines. The logged index counts from 0.
            if (i == 3)
                plog_error("dbutil:bindsql:err=%s, stmt=%s,index=%d:cannot bind sql value",
                           sqlite3_errmsg(db), insert, i);
            else
                plog_error("dbutil:bindsql:err=%s,stmt=%s,index=%d:cannot bind sql value",
                           sqlite3_errmsg(db), insert, i);
            return REG_SQL_FAILED;
        }
    }
    int rc = REG_OK;
    // An insert yields no rows, so SQLITE_DONE is its only successful result. The error text is
    // read before the reset below.
    if (sqlite3_step(to) != SQLITE_DONE) {
        plog_error("dbutil:procsql:err=%s,stmt=%s:cannot perform sql cmd", sqlite3_errmsg(db),
                   insert);
        rc = REG_SQL_FAILED;
    }
    // A stepped statement must be reset before it accepts new bindings for the next row.
    sqlite3_reset(to);
    sqlite3_clear_bindings(to);
    return rc;
}

}  // namespace

// Reads from one database and writes to the other a row at a time, reusing both statements. The
// column count must equal the columns selected and the placeholders of the insert. Starts no
// transaction; PrvRegMergeDB supplies it.
extern "C" int PrvRegMergeTable(RegHandle* handle, RegHandle* source, const char* select,
                                const char* insert, int columns) {
    sqlite3_stmt* from = nullptr;
    sqlite3_stmt* to = nullptr;
    int rc = prepare(source->db, select, &from);
    if (rc == REG_OK) rc = prepare(handle->db, insert, &to);
    while (rc == REG_OK && sqlite3_step(from) == SQLITE_ROW)
        rc = copyRow(handle, from, to, insert, columns);
    // Finalizing a null statement does nothing, so this also covers a failed prepare.
    sqlite3_finalize(from);
    sqlite3_finalize(to);
    return rc;
}

extern "C" int PrvRegMergeDB(RegHandle* handle, RegHandle* source, int replace) {
    REG_CHECK_HANDLE(handle);
    if (!source) return REG_NULL_PARAM;
    struct Table {
        const char* select;
        const char* replacing;
        const char* keeping;
        int columns;
    };
    // Interfaces and handlerIds come before the properties and associations that reference them.
    // If both registries map "jpg", the replacing statement takes the source's type and the
    // keeping one leaves the target's. Single-column tables have nothing to overwrite, so their
    // two statements are the same.
    static const Table tables[] = {
        {"SELECT interface FROM interfaces;", "INSERT OR IGNORE INTO interfaces VALUES (?);",
         "INSERT OR IGNORE INTO interfaces VALUES (?);", 1},
        {"SELECT ext,mimetype FROM mimetypes;", "INSERT OR REPLACE INTO mimetypes VALUES (?,?);",
         "INSERT OR IGNORE INTO mimetypes VALUES (?,?);", 2},
        {"SELECT ext,mimetype FROM extenstions;",
         "INSERT OR REPLACE INTO extenstions VALUES (?,?);",
         "INSERT OR IGNORE INTO extenstions VALUES (?,?);", 2},
        {"SELECT handlerId FROM handlerIds;", "INSERT OR IGNORE INTO handlerIds VALUES (?);",
         "INSERT OR IGNORE INTO handlerIds VALUES (?);", 1},
        {"SELECT handlerId,name,value FROM properties;", kInsertProperty,
         "INSERT OR IGNORE INTO properties (handlerId, name, value) VALUES (?,?,?);", 3},
        {"SELECT handlerId,interface,contentId,defaultAssoc FROM associations;",
         "INSERT OR REPLACE INTO associations VALUES (?,?,?,?);",
         "INSERT OR IGNORE INTO associations VALUES (?,?,?,?);", 4},
    };
    int rc = begin(handle->db);
    if (rc != REG_OK) return rc;
    for (const Table& t : tables) {
        if (rc != REG_OK) break;
        rc = PrvRegMergeTable(handle, source, t.select, replace ? t.replacing : t.keeping,
                              t.columns);
    }
    // The transaction covers only the target; the source is merely read.
    return finish(handle->db, rc);
}

#undef REG_CHECK_HANDLE
