// Prepared SQL statements of one database connection, kept by statement number and handed
// out as handles that put the statement back when they go out of scope.
#include "storage/StatementCache.h"

#include <sqlite3.h>

#include <array>

namespace qzsdk {

namespace {

constexpr int kStatementCacheError = 3;
constexpr int kStatementCacheNotFound = 14;

// Built once; read-only afterwards.
std::array<char const*, 51> const& statementTable() {
    static std::array<char const*, 51> const table = [] {
        // Entries not assigned below stay null: 3, 7, 20 and 47. For such a number acquire answers
        // 3, unless it is kDynamicQuery, whose text comes from dynamicText_.
        std::array<char const*, 51> t{};
        t[0] = "select key, version from capabilities";
        // SQLite changes this value when another connection commits, so two readings taken on one
        // connection tell whether outside writes happened in between.
        t[1] = "pragma data_version";
        t[2] = "select f.payload_type, f.payload_value from fragments f where f.id = ?";
        t[4] = "select id from fragments f where f.payload_type = ?";
        t[5] = "select id from fragment_properties where key = ? and value = ?";
        t[6] = "select value from fragment_properties where id = ? and key = ?";
        t[8] = "insert or replace into capabilities(key, version) values(?, ?)";
        t[9] = "insert or replace into fragments(id, payload_type, payload_value) values(?, ?, ?)";
        t[10] = "insert or replace into fragment_properties(id, key, value) values(?, ?, ?)";
        t[11] = "insert or replace into gc_fragment_properties(id, key, value) values(?, ?, ?)";
        t[12] = "delete from fragments";
        t[13] = "delete from fragment_properties";
        t[14] = "delete from fragments where id = ?";
        t[15] = "delete from fragment_properties where id = ?";
        t[16] =
            "select id from fragments where (id != 'max_id' AND id != '$ion_symbol_table' AND id "
            "!= 'max_eid_in_sections')";
        // Binds the start id, the key to follow and the id to leave out, in that order. `union`
        // drops ids already found, so a cycle of references ends the walk.
        t[17] =
            "with recursive dependencies(n) as ( values(?) union select fp.value from "
            "fragment_properties fp, dependencies d where fp.id = d.n and fp.key=? ) select "
            "distinct n from dependencies where n != ?";
        // Binds a key for each of the two property tables, then the start id, which is part of the
        // result. An id with any row in gc_fragment_properties is read only from there: if A leads
        // to B in fragment_properties and to C in the gc table, the walk goes from A to C and not
        // to B. 19 is the same walk, stored in gc_reachable.
        t[18] =
            "with recursive           latest(id,key,value) as(            select fp.id, fp.key, "
            "fp.value from fragment_properties fp where fp.id not in (select id from "
            "gc_fragment_properties) and fp.key=?            union            select op.id, "
            "op.key, op.value from gc_fragment_properties op where op.key = ?           ),       "
            "    dependencies(n) as (            values(?)             union            select "
            "latest.value from latest , dependencies d where  latest.id = d.n           )        "
            "  select n from dependencies";
        t[19] =
            "with recursive           latest(id,key,value) as(            select fp.id, fp.key, "
            "fp.value from fragment_properties fp where fp.id not in (select id from "
            "gc_fragment_properties) and fp.key=?            union            select op.id, "
            "op.key, op.value from gc_fragment_properties op where op.key = ?           ),       "
            "    dependencies(n) as (            values(?)             union            select "
            "latest.value from latest , dependencies d where  latest.id = d.n           )        "
            "   insert or replace into gc_reachable select n from dependencies";
        t[21] =
            "delete from fragments where id in (select id from tmp_fragments where deleted = 1)";
        t[22] =
            "with deleted_fragments(id) as (select id from tmp_fragments where deleted = 1) "
            "delete from fragment_properties where (id in (select id from deleted_fragments)) or "
            "(value in (select id from deleted_fragments))";
        t[23] = "insert or replace into tmp_fragments(id, deleted) values(?, 1)";
        t[24] =
            "insert or replace into tmp_fragments(id, payload_type, payload_value, deleted) "
            "values(?, ?, ?, 0)";
        t[25] = "insert or replace into tmp_fragment_properties(id, key, value) values(?, ?, ?)";
        t[26] = "delete from tmp_fragment_properties where id = ?";
        t[27] =
            "insert or replace into fragments(id, payload_type, payload_value) select id, "
            "payload_type, payload_value from tmp_fragments where deleted = 0";
        // Has to run before 29: it clears the stored properties of each id that has temporary
        // ones, so dropped values do not linger. Run after 29, it would delete the rows just
        // copied.
        t[28] =
            "delete from fragment_properties where id in (select id from "
            "tmp_fragment_properties)";
        t[29] =
            "insert or replace into fragment_properties(id, key, value) select id, key, value "
            "from tmp_fragment_properties where id in (select id from tmp_fragments where deleted "
            "= 0)";
        // SQLite refuses to vacuum inside an open transaction, so this cannot run between 33 and
        // its commit or rollback.
        t[30] = "vacuum";
        t[31] = "drop table if exists tmp_fragments";
        t[32] = "drop table if exists tmp_fragment_properties";
        // A plain begin takes no lock until the first read or write, so a busy database shows up
        // as 8 at a later statement.
        t[33] = "begin transaction";
        t[34] = "rollback transaction";
        t[35] = "commit transaction";
        t[36] = "select exists(select 1 from tmp_fragments limit 1)";
        t[37] = "select name from sqlite_master where type='table' and name = ?";
        t[38] = "select id from tmp_fragments where not(deleted = 1)";
        // 38 lists the temporary ids not marked deleted, 39 the stored ids without a temporary
        // row. An id in both tables comes from 38 alone, or from neither when it is marked
        // deleted. 44 and 45 divide a property lookup along the same line.
        t[39] = "select id from fragments where id not in (select id from tmp_fragments)";
        t[40] = "select namespace, index_name, property from index_info";
        t[41] = "select namespace, index_name, property from index_info where namespace = ?";
        t[42] =
            "insert or replace into index_info(namespace, index_name, property) values (?, ?, ?)";
        t[43] = "delete from index_info where namespace = ? and index_name = ?";
        t[44] =
            "select id from tmp_fragment_properties where key = ? and value = ? and id not in "
            "(select id from tmp_fragments where deleted = 1)";
        t[45] =
            "select id from fragment_properties where key = ? and value = ? and id not in (select "
            "id from tmp_fragments)";
        t[46] = "select id from fragment_properties where key = ? and value = ?";
        t[48] = "select f.eid from vztid_translation f where f.vztid = ?";
        t[49] = "select f.vztid from vztid_translation f where f.eid = ?";
        t[50] = "insert or replace into vztid_translation(eid, vztid) values(?, ?)";
        return t;
    }();
    return table;
}

}  // namespace

char const* statementText(int number) {
    auto const& table = statementTable();
    if (number < 0 || number >= static_cast<int>(table.size())) return nullptr;
    return table[static_cast<std::size_t>(number)];
}

int sqliteToStorageCode(int rc) {
    // The low byte holds the primary code, extended codes add detail above it: SQLITE_IOERR_READ
    // is 266, 266 & 0xff is 10, which is SQLITE_IOERR, so the result is 7.
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
            return 0;
        // From step, 1 means a row is ready and 0 that the statement has finished; callers loop
        // while they get 1.
        case SQLITE_ROW:
            return 1;
        case SQLITE_NOMEM:
            return 4;
        case SQLITE_FULL:
            return 6;
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
            return 7;
        case SQLITE_BUSY:
            return 8;
        case SQLITE_INTERRUPT:
            return 9;
        default:
            return kStatementCacheError;
    }
}

Statement::~Statement() {
    release();
}

Statement::Statement(Statement&& other) noexcept
    : cache_(other.cache_), number_(other.number_), statement_(other.statement_) {
    // One handle owns the statement at a time; without this, both destructors would release it and
    // the idle list could hold it twice.
    other.statement_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far goes back first, since overwriting the pointer would leak it.
        release();
        cache_ = other.cache_;
        number_ = other.number_;
        statement_ = other.statement_;
        other.statement_ = nullptr;
    }
    return *this;
}

void Statement::release() {
    if (statement_ == nullptr) return;
    if (cache_) {
        cache_->giveBack(number_, statement_);
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
}

int Statement::bindText(int position, char const* text) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
    // unchanged until it is rebound or the statement is reset and cleared. The std::string
    // overload and bindBlob follow the same rule. Positions count from 1, result columns from 0.
    return sqliteToStorageCode(sqlite3_bind_text(statement_, position, text, -1, SQLITE_STATIC));
}
int Statement::bindText(int position, std::string const& text) {
    return sqliteToStorageCode(sqlite3_bind_text(statement_, position, text.data(),
                                                 static_cast<int>(text.size()), SQLITE_STATIC));
}
int Statement::bindInt(int position, int value) {
    return sqliteToStorageCode(sqlite3_bind_int(statement_, position, value));
}
int Statement::bindBlob(int position, void const* data, int size) {
    // A null pointer would bind NULL; an empty payload is stored as an empty blob.
    static char const kEmpty = 0;
    return sqliteToStorageCode(
        sqlite3_bind_blob(statement_, position, data ? data : &kEmpty, size, SQLITE_STATIC));
}
int Statement::step() {
    return sqliteToStorageCode(sqlite3_step(statement_));
}
void Statement::reset() {
    // sqlite3_reset keeps the bindings, so they are cleared separately; a parameter not bound
    // again then reads as NULL instead of its earlier value.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}
std::string Statement::columnText(int column) const {
    auto const* text = sqlite3_column_text(statement_, column);
    // Asked for after the text, because sqlite3_column_text may convert the value to UTF-8 and the
    // size must be that of the converted bytes. The text is copied since SQLite's pointer dies
    // with the next step or reset.
    int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<char const*>(text), static_cast<std::size_t>(size))
                : std::string();
}
int Statement::columnInt(int column) const {
    return sqlite3_column_int(statement_, column);
}

int StatementCache::acquire(int number, Statement& out) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (connection_ == nullptr) return kStatementCacheError;
        // The statement returned last is lent first. When none is idle a further one is prepared,
        // so several handles of one number can be out at once.
        if (number >= 0 && number < kNumbers &&
            idle_[static_cast<std::size_t>(number)].count != 0) {
            Idle& idle = idle_[static_cast<std::size_t>(number)];
            out = Statement(this, number, idle.statements[--idle.count]);
            return 0;
        }
        if (number == kDynamicQuery) {
            if (dynamicText_.empty()) return kStatementCacheError;
            // Copied under the lock, as setDynamicText may replace the member while the text is
            // being prepared below.
            text = dynamicText_;
        } else {
            if (number < 0 || number >= kNumbers) return kStatementCacheNotFound;
            char const* fixed = statementText(number);
            if (fixed == nullptr) return kStatementCacheError;
            text = fixed;
        }
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection_, text.c_str(), -1, &statement, nullptr);
    // A text of only spaces or comments prepares with SQLITE_OK but no statement, which is
    // answered with 3. sqlite3_finalize accepts null.
    if (rc != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return rc == SQLITE_OK ? kStatementCacheError : sqliteToStorageCode(rc);
    }
    out = Statement(this, number, statement);
    return 0;
}

void StatementCache::giveBack(int number, sqlite3_stmt* statement) {
    std::lock_guard lock(mutex_);
    // A statement left in the middle of its rows would hold its read transaction open while idle,
    // and the next borrower would inherit old bindings.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // A dynamic statement prepared from an older text, or one of a connection closed since,
    // is not kept.
    bool stale = (number == kDynamicQuery && dynamicText_ != sqlite3_sql(statement)) ||
                 sqlite3_db_handle(statement) != connection_;
    // At most kIdleLimit statements are kept per number; one returned beyond that is finalized.
    if (!stale && connection_ != nullptr && number >= 0 && number < kNumbers &&
        idle_[static_cast<std::size_t>(number)].count < kIdleLimit) {
        Idle& idle = idle_[static_cast<std::size_t>(number)];
        idle.statements[idle.count++] = statement;
    } else {
        sqlite3_finalize(statement);
    }
}

void StatementCache::setDynamicText(std::string text) {
    std::lock_guard lock(mutex_);
    dynamicText_ = std::move(text);
    // Only idle statements can be dropped here; those lent out with the old text are caught by
    // giveBack, which compares their SQL with dynamicText_.
    Idle& idle = idle_[kDynamicQuery];
    while (idle.count != 0) sqlite3_finalize(idle.statements[--idle.count]);
}

void StatementCache::finalizeAll() {
    std::lock_guard lock(mutex_);
    for (Idle& idle : idle_) {
        while (idle.count != 0) sqlite3_finalize(idle.statements[--idle.count]);
    }
}

void StatementCache::detach() {
    // finalizeAll takes mutex_ itself, so it runs before this method locks. Afterwards acquire
    // answers 3 until attach, and handles still out are finalized on return because their
    // connection no longer matches.
    finalizeAll();
    std::lock_guard lock(mutex_);
    connection_ = nullptr;
}

void StatementCache::attach(sqlite3* connection) {
    std::lock_guard lock(mutex_);
    // Call detach before switching to another connection: acquire lends idle statements without
    // checking which connection prepared them.
    connection_ = connection;
}

}  // namespace qzsdk
