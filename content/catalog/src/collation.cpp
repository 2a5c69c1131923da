// The catalog's "icu" collation: the collator of the device locale with its script order, the
// user's preference collation, re-indexing when either changes, the process locale that follows
// the device's (numbers kept in the C form), and the Chinese sort-key functions.
#include <cjson/cJSON.h>
#include <sqlite3.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>
#include <clocale>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ccat_internal.h"
#include "sipc_caller.h"

extern "C" const LocaleMapping localeMappings[] = {
    {"en_US_POSIX", "Lroot"}, {"zh", "Lzh:Hani"}, {"ja", "Lja_S4_HO:Hira,Kana,Hani"},
    {"ru", "Lru:y.Cyrl"},     {"", nullptr},
};

namespace {

constexpr int kMaxReorderCodes = 10;

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// A new connection to the catalog that waits for locks; null when it could not be opened (logged
// under `tag`).
sqlite3* openOwnConnection(const char* tag) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(ccat::devicePath(ccat::kCatalogDb).c_str(), &db);
    if (rc != SQLITE_OK) {
        plog_error("%s:opendb:err=%d:sqlite3_open() failed", tag, rc);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, ccat::kBusyTimeoutMs);
    return db;
}

// Closes a connection of the catalog's own, logging a failure under `tag`.
void closeOwnConnection(sqlite3* db, const char* tag) {
    const int rc = sqlite3_close(db);
    if (rc != SQLITE_OK) plog_error("%s:closedb:err=%d:sqlite3_close() failed", tag, rc);
}

// Reads the first column of the first row of `sql` on the connection (or on a new one).
std::string firstValue(sqlite3* connection, const char* sql, const char* tag) {
    sqlite3* db = connection ? connection : openOwnConnection(tag);
    if (!db) return {};
    std::string value;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        plog_error("%s:prepare:err=%d:sqlite3_prepare() failed", tag, rc);
    } else if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
        value.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (value.size() >= CCAT_LOCALE_SIZE) value.resize(CCAT_LOCALE_SIZE - 1);
    }
    sqlite3_finalize(stmt);
    if (!connection) closeOwnConnection(db, tag);
    return value;
}

// Applies a reorder list: an optional flag character and ".", then script codes; "y" puts the
// digits first, otherwise they follow the scripts.
void applyReorder(UCollator* collator, const char* list) {
    bool digitsFirst = false;
    if (list[0] && list[1] == '.') {
        digitsFirst = list[0] == 'y';
        list += 2;
    }
    std::vector<int32_t> codes;
    if (digitsFirst) codes.push_back(UCOL_REORDER_CODE_DIGIT);
    std::stringstream names(list);
    for (std::string name; std::getline(names, name, ',') && codes.size() < kMaxReorderCodes;) {
        UScriptCode script[1];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = uscript_getCode(name.c_str(), script, 1, &status);
        if (U_FAILURE(status) || n < 1) {
            plog_error("uicuc:uscript_getCode:err=%d:uscript_getCode() failed", status);
            continue;
        }
        // Scripts of one reorder group (Hiragana and Katakana) count once.
        int32_t group[16];
        UErrorCode groupStatus = U_ZERO_ERROR;
        int32_t members = ucol_getEquivalentReorderCodes(script[0], group, 16, &groupStatus);
        bool known = false;
        for (int32_t i = 0; U_SUCCESS(groupStatus) && i < members; ++i)
            known |= std::find(codes.begin(), codes.end(), group[i]) != codes.end();
        if (!known) codes.push_back(script[0]);
    }
    if (!digitsFirst && codes.size() < kMaxReorderCodes) codes.push_back(UCOL_REORDER_CODE_DIGIT);
    UErrorCode status = U_ZERO_ERROR;
    ucol_setReorderCodes(collator, codes.data(), static_cast<int32_t>(codes.size()), &status);
    if (U_FAILURE(status))
        plog_error("update_icu_collator:ucol_setReorderCodes:err=%d:ucol_setReorderCodes() failed",
                   status);
}

UCollator* collatorFromMappings(const std::string& current, char* validLocale) {
    for (const LocaleMapping* m = localeMappings; m->prefix && *m->prefix; ++m) {
        if (current.compare(0, strlen(m->prefix), m->prefix) != 0) continue;
        std::string rule = m->collatorRule;
        const size_t colon = rule.find(':');
        const std::string shortString = rule.substr(0, colon);
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        // The short collator strings of the table are what ICU's short-string opener reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        UCollator* collator =
            ucol_openFromShortString(shortString.c_str(), false, &parseError, &status);
#pragma GCC diagnostic pop
        if (U_FAILURE(status) || !collator) continue;
        const char* valid = ucol_getLocaleByType(collator, ULOC_VALID_LOCALE, &status);
        snprintf(validLocale, CCAT_LOCALE_SIZE, "%s", U_SUCCESS(status) && valid ? valid : "");
        if (colon != std::string::npos) applyReorder(collator, rule.c_str() + colon + 1);
        return collator;
    }
    return nullptr;
}

int appendPreference(UCollator** collator, const char* preference);

// The collator of a locale with the catalog's settings: the mapping's collator or the locale's
// own, numeric digits, and the rules of the preference collation appended; validLocale gets its
// valid locale. Null when no collator could be opened.
UCollator* collatorFor(const std::string& locale, const char* preference, char* validLocale) {
    validLocale[0] = '\0';
    UCollator* collator = collatorFromMappings(locale, validLocale);
    UErrorCode status = U_ZERO_ERROR;
    if (!collator) {
        collator = ucol_open(locale.c_str(), &status);
        if (U_FAILURE(status)) {
            plog_error("update_icu_collator:ucol_open:err=%d:ucol_open() failed", status);
            return nullptr;
        }
        const char* valid = ucol_getLocaleByType(collator, ULOC_VALID_LOCALE, &status);
        snprintf(validLocale, CCAT_LOCALE_SIZE, "%s", valid ? valid : "");
    }
    status = U_ZERO_ERROR;
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status))
        plog_error("update_icu_collator:ucol_setAttribute:err=%d:UCOL_NUMERIC_COLLATION failed",
                   status);
    appendPreference(&collator, preference);
    return collator;
}

// What the collator in use of each context was built for: a locale and a preference collation.
// The collator in use is the one the catalog in place is indexed with, which after a failed
// change (following a profile switch) need not be the one of the process locale.
class CollatorsInUse {
  public:
    // Makes `collator` the context's, built for `locale` and `preference`; gives the one it
    // replaces.
    static UCollator* replace(CatalogContext* context, UCollator* collator,
                              const std::string& locale, const std::string& preference) {
        std::lock_guard<std::mutex> lock(mutex_);
        UCollator* old = context->collator;
        context->collator = collator;
        built_[context] = {collator, locale, preference};
        return old;
    }
    // Whether the context's collator in use was built for `locale` and `preference`.
    static bool builtFor(const CatalogContext* context, const std::string& locale,
                         const std::string& preference) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = built_.find(context);
        return context->collator && found != built_.end() &&
               found->second.collator == context->collator && found->second.locale == locale &&
               found->second.preference == preference;
    }

  private:
    struct Built {
        const UCollator* collator;
        std::string locale;
        std::string preference;
    };
    static inline std::mutex mutex_;
    static inline std::map<const CatalogContext*, Built> built_;
};

// A collator built aside for a locale and a preference collation. Until it is put in use, the
// connection that re-indexes the catalog for it compares with it through a context of its own,
// while every other connection goes on with the collator in use.
class AsideCollator {
  public:
    AsideCollator(const std::string& locale, const std::string& preference)
        : locale_(locale), preference_(preference) {
        pthread_rwlock_init(&comparing_.collatorLock, nullptr);
        comparing_.collator = collatorFor(locale, preference.c_str(), comparing_.collatorLocale);
    }
    ~AsideCollator() {
        if (comparing_.collator) ucol_close(comparing_.collator);
        pthread_rwlock_destroy(&comparing_.collatorLock);
    }
    AsideCollator(const AsideCollator&) = delete;
    AsideCollator& operator=(const AsideCollator&) = delete;

    // The data of an "icu" collation that compares with this collator.
    CatalogContext* comparing() { return &comparing_; }

    // Makes this collator the context's, closing the one it replaces; the caller holds the
    // context's collator lock for writing.
    void putInUse(CatalogContext* context) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(locale_.c_str(), &status);
        if (U_FAILURE(status))
            plog_error("update_icu_collator:setdefault:err=%d:uloc_setDefault() failed", status);
        if (UCollator* old =
                CollatorsInUse::replace(context, comparing_.collator, locale_, preference_))
            ucol_close(old);
        comparing_.collator = nullptr;
        memcpy(context->collatorLocale, comparing_.collatorLocale, CCAT_LOCALE_SIZE);
    }

  private:
    std::string locale_;
    std::string preference_;
    CatalogContext comparing_{};
};

// Holds the context's collator lock for writing while it lives; held() is false when taking it
// failed (logged).
class CollatorWriteLock {
  public:
    explicit CollatorWriteLock(CatalogContext* context) : context_(context) {
        const int err = pthread_rwlock_wrlock(&context->collatorLock);
        held_ = err == 0;
        if (!held_)
            plog_error("update_icu_collator:lock:err=%d:pthread_rwlock_wrlock() failed", err);
    }
    ~CollatorWriteLock() {
        if (!held_) return;
        const int err = pthread_rwlock_unlock(&context_->collatorLock);
        if (err != 0)
            plog_error("update_icu_collator:lock:err=%d:pthread_rwlock_wrlock() failed", err);
    }
    CollatorWriteLock(const CollatorWriteLock&) = delete;
    CollatorWriteLock& operator=(const CollatorWriteLock&) = delete;
    bool held() const { return held_; }

  private:
    CatalogContext* context_;
    bool held_ = false;
};

std::u16string rulesOf(const UCollator* collator) {
    int32_t length = 0;
    const UChar* rules = ucol_getRules(collator, &length);
    return std::u16string(rules ? rules : u"", rules ? length : 0);
}

const char* textField(const cJSON* object, const char* name) {
    return cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, name));
}

constexpr const char* kChineseKeyPrefix = "\xE9\x98\xBF\xE9\x98\xBF\xE9\x98\xBF";

// The sort-friendly form of a Chinese text, or the text itself when there is none.
std::string chineseForm(SortFormatSet* formats, const char* display) {
    char* formatted = nullptr;
    if (formats && sortFriendlyFormat(formats, "zh", SORT_FORMAT_PUNCTUATION, display,
                                      strlen(display), &formatted) != 0)
        formatted = nullptr;
    std::string form = formatted ? formatted : display;
    free(formatted);
    return form;
}

// Sets the sort key of a Chinese title or name; 0 when it set the result, 1 when not handled.
int formatChineseCollation(sqlite3_context* sql, const cJSON* object, const char* preference,
                           SortFormatSet* formats) {
    const char* language = textField(object, "language");
    if (!language || strncmp(language, "zh", 2) != 0) return 1;
    const char* display = textField(object, "display");
    if (!*preference) {
        const char* collation = textField(object, "collation");
        if (!collation) return 1;
        // Catalogs written while the worker kept the prefixed key in the entry hold it as the
        // form: exactly that key goes back to its plain form.
        std::string key = collation;
        if (display && key.rfind(kChineseKeyPrefix, 0) == 0) {
            const std::string form = chineseForm(formats, display);
            if (key.compare(strlen(kChineseKeyPrefix), std::string::npos, form) == 0) key = form;
        }
        sqlite3_result_text(sql, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return 0;
    }
    if (strncmp(preference, "zh", 2) != 0 || !display) return 1;
    const std::string key = kChineseKeyPrefix + chineseForm(formats, display);
    sqlite3_result_text(sql, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return 0;
}

// The object that decides: the first element of the array, or its "name" for credits.
const cJSON* firstObject(const cJSON* array, bool credits) {
    const cJSON* first = cJSON_GetArrayItem(array, 0);
    if (first && credits) first = cJSON_GetObjectItemCaseSensitive(first, "name");
    return first;
}

void buildCollation(sqlite3_context* sql, sqlite3_value** argv, bool credits) {
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_TEXT) {
            sqlite3_result_text(sql, "", 0, SQLITE_STATIC);
            return;
        }
    auto* context = static_cast<CatalogContext*>(sqlite3_user_data(sql));
    Json json(cJSON_Parse(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
    const cJSON* object = firstObject(json.get(), credits);
    if (!object) return;
    const char* preference = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    SortFormatSet* formats = credits ? context->creditFormats : context->titleFormats;
    if (formatChineseCollation(sql, object, preference, formats) != 0)
        sqlite3_result_value(sql, argv[2]);
}

void shouldRebuild(sqlite3_context* sql, sqlite3_value** argv, bool credits) {
    int result = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        Json json(cJSON_Parse(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
        const cJSON* object = firstObject(json.get(), credits);
        const char* language = object ? textField(object, "language") : nullptr;
        result = language && strncmp(language, "zh", 2) == 0;
    }
    sqlite3_result_int(sql, result);
}

// Runs each statement of sql in turn; a statement with a parameter gets boundValue. Returns
// SQLITE_OK, or the code of the first statement that failed (logged).
int stepStatements(sqlite3* db, const char* sql, const char* boundValue) {
    for (const char* next = sql; next && *next;) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, next, -1, &stmt, &tail);
        if (rc == SQLITE_OK && stmt) {
            if (sqlite3_bind_parameter_count(stmt) > 0)
                rc = sqlite3_bind_text(stmt, 1, boundValue ? boundValue : "", -1, SQLITE_TRANSIENT);
            if (rc == SQLITE_OK) {
                while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                }
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            plog_error("sdbl:exec:err=%s:sqlite_exec() failed", sqlite3_errmsg(db));
            return rc;
        }
        next = tail;
    }
    return SQLITE_OK;
}

}  // namespace

extern "C" void build_title_collation(sqlite3_context* c, int, sqlite3_value** v) {
    buildCollation(c, v, false);
}
extern "C" void build_credit_collation(sqlite3_context* c, int, sqlite3_value** v) {
    buildCollation(c, v, true);
}
extern "C" void should_rebuild_title_collation(sqlite3_context* c, int, sqlite3_value** v) {
    shouldRebuild(c, v, false);
}
extern "C" void should_rebuild_credit_collation(sqlite3_context* c, int, sqlite3_value** v) {
    shouldRebuild(c, v, true);
}

namespace ccat {

int registerCollationFunctions(sqlite3* connection, CatalogContext* context) {
    struct {
        const char* name;
        int args;
        void* data;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } const functions[] = {
        {"build_title_collation", 3, context, build_title_collation},
        {"build_credit_collation", 3, context, build_credit_collation},
        {"should_rebuild_title_collation", 1, nullptr, should_rebuild_title_collation},
        {"should_rebuild_credit_collation", 1, nullptr, should_rebuild_credit_collation},
    };
    for (const auto& f : functions) {
        if (sqlite3_create_function(connection, f.name, f.args, SQLITE_UTF8, f.data, f.fn, nullptr,
                                    nullptr) != SQLITE_OK) {
            plog_error("sdbl:createfunc::sqlite3_create_function() failed");
            return 1;
        }
    }
    return 0;
}

// Runs the statements of sql as one transaction: a change and the re-indexing that follows it
// are stored together or not at all, so a failure or a kill midway leaves the old value with
// the old order, and the next update finds the change again. Inside a transaction of the
// caller's, the statements run in a savepoint of it.
void execCatalogSql(sqlite3* connection, CatalogContext* context, const char* sql,
                    bool withFunctions, const char* boundValue) {
    sqlite3* db = connection ? connection : openOwnConnection("sdbl");
    if (!db) return;
    if (!connection) installICUCollator(db, context);
    if (withFunctions) registerCollationFunctions(db, context);
    // Inside a transaction of the caller's, a savepoint of it; else a transaction of our own,
    // which takes the write lock at once.
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (stepStatements(db, own ? "BEGIN IMMEDIATE" : "SAVEPOINT catalog_sql", nullptr) ==
        SQLITE_OK) {
        const bool stored =
            stepStatements(db, sql, boundValue) == SQLITE_OK &&
            stepStatements(db, own ? "COMMIT" : "RELEASE catalog_sql", nullptr) == SQLITE_OK;
        // Some failures end the transaction themselves; one still open is rolled back here.
        if (!stored && !sqlite3_get_autocommit(db))
            stepStatements(db, own ? "ROLLBACK" : "ROLLBACK TO catalog_sql ; RELEASE catalog_sql",
                           nullptr);
    }
    if (!connection) closeOwnConnection(db, "sdbl");
}

std::string followLocale(const char* locale) {
    if (locale_t known = newlocale(LC_ALL_MASK, locale, nullptr))
        freelocale(known);
    else
        return {};
    // Every category but LC_NUMERIC, which stays "C".
    static const int kFollowing[] = {
        LC_CTYPE, LC_COLLATE, LC_TIME,    LC_MONETARY,  LC_MESSAGES,
#ifdef LC_PAPER
        LC_PAPER, LC_NAME,    LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION,
#endif
    };
    for (const int category : kFollowing) setlocale(category, locale);
    setlocale(LC_NUMERIC, "C");
    const char* collate = setlocale(LC_COLLATE, nullptr);
    return collate ? collate : "";
}

}  // namespace ccat

namespace {

// The connection a change of the collator runs on: the caller's, or one of the catalog's own
// that waits for locks. While it lives, "icu" on it compares through `comparing`, the collator
// built aside; afterwards the caller's compares with the context's collator again.
class ChangeConnection {
  public:
    ChangeConnection(sqlite3* given, CatalogContext* context, CatalogContext* comparing)
        : db_(given ? given : openOwnConnection("sdbl")), own_(!given), context_(context) {
        if (db_ && installICUCollator(db_, comparing) != SQLITE_OK) {
            plog_error("sdbl:createcoll:err=%s:sqlite3_create_collation() failed",
                       sqlite3_errmsg(db_));
            release();
        }
    }
    ~ChangeConnection() { release(); }
    ChangeConnection(const ChangeConnection&) = delete;
    ChangeConnection& operator=(const ChangeConnection&) = delete;
    // Null when there is none to run on.
    sqlite3* get() const { return db_; }

  private:
    void release() {
        if (!db_) return;
        if (own_)
            closeOwnConnection(db_, "sdbl");
        else
            installICUCollator(db_, context_);
        db_ = nullptr;
    }
    sqlite3* db_;
    bool own_;
    CatalogContext* context_;
};

// One part of a change: its statements, whether they need the SQL functions, the bound value.
struct ChangeStep {
    const char* sql;
    bool withFunctions;
    std::string value;
};

constexpr const char* kLocaleSql =
    "CREATE TABLE IF NOT EXISTS Locale ( locale ) ; DELETE FROM Locale ; "
    "INSERT INTO Locale VALUES ( ? ) ; REINDEX icu";
constexpr const char* kPreferenceSql =
    "DELETE FROM Collation ; INSERT INTO Collation VALUES ( ? ); REINDEX icu";

// Stores the steps in one transaction, re-indexing under the collator built aside, and puts that
// collator in use with the commit; true when it did. A transaction of its own takes the catalog
// whole as it begins (waiting for the readers as long as a request thread would), so no other
// connection reads or writes the catalog from then until the new collator is in use; only then is
// the collator lock taken for writing, when no comparison on the catalog can be under way or wait
// for this connection. Inside a transaction of the caller's the steps run in a savepoint of it,
// and the savepoint's release puts the collator in use: the caller's commit stores the steps.
// A failure keeps the tables, the order and the collator in use as they were.
bool storeChange(CatalogContext* context, sqlite3* connection, AsideCollator& next,
                 const std::vector<ChangeStep>& steps) {
    ChangeConnection change(connection, context, next.comparing());
    sqlite3* db = change.get();
    if (!db) return false;
    if (std::any_of(steps.begin(), steps.end(),
                    [](const ChangeStep& s) { return s.withFunctions; }))
        ccat::registerCollationFunctions(db, context);
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (stepStatements(db, own ? "BEGIN EXCLUSIVE" : "SAVEPOINT catalog_sql", nullptr) != SQLITE_OK)
        return false;
    bool stored = std::all_of(steps.begin(), steps.end(), [db](const ChangeStep& s) {
        return stepStatements(db, s.sql, s.value.c_str()) == SQLITE_OK;
    });
    if (stored) {
        CollatorWriteLock lock(context);
        stored = lock.held() &&
                 stepStatements(db, own ? "COMMIT" : "RELEASE catalog_sql", nullptr) == SQLITE_OK;
        if (stored) next.putInUse(context);
    }
    // Some failures end the transaction themselves; one still open is rolled back here.
    if (!stored && !sqlite3_get_autocommit(db))
        stepStatements(db, own ? "ROLLBACK" : "ROLLBACK TO catalog_sql ; RELEASE catalog_sql",
                       nullptr);
    return stored;
}

// Puts in use the collator of a locale and a preference collation, unless it is in use already.
void useCollatorFor(CatalogContext* context, const std::string& locale,
                    const std::string& preference) {
    if (CollatorsInUse::builtFor(context, locale, preference)) return;
    AsideCollator collator(locale, preference);
    CollatorWriteLock lock(context);
    if (lock.held()) collator.putInUse(context);
}

}  // namespace

extern "C" int icuCompare(void* data, int length1, const void* text1, int length2,
                          const void* text2) {
    auto* context = static_cast<CatalogContext*>(data);
    int err = pthread_rwlock_rdlock(&context->collatorLock);
    if (err != 0) {
        plog_error("icucmp:lock:err=%d:pthread_rwlock_rdlock() failed", err);
        return 0;
    }
    int result = 0;
    if (length1 == 0 || length2 == 0)
        result = (length1 != 0 ? -1 : 0) + (length2 != 0 ? 1 : 0);
    else if (context->collator)
        result = ucol_strcoll(context->collator, static_cast<const UChar*>(text1), length1 / 2,
                              static_cast<const UChar*>(text2), length2 / 2);
    else
        result = memcmp(text1, text2, std::min(length1, length2)) ?: (length1 - length2);
    pthread_rwlock_unlock(&context->collatorLock);
    return result;
}

extern "C" int installICUCollator(sqlite3* connection, CatalogContext* context) {
    return sqlite3_create_collation(connection, "icu", SQLITE_UTF16, context, icuCompare);
}

extern "C" void reindex_icu(CatalogContext* context) {
    plog_info("reindex icu:::");
    ccat::execCatalogSql(nullptr, context, "REINDEX icu", false, nullptr);
}

extern "C" const char* get_preference_collation(void) {
    static char preference[CCAT_LOCALE_SIZE];
    static std::once_flag once;
    std::call_once(once, [] {
        std::ifstream in(ccat::devicePath(ccat::kCollationPrefs), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        Json json(cJSON_Parse(s.str().c_str()));
        const char* locale = textField(json.get(), "locale");
        if (locale && strlen(locale) < CCAT_LOCALE_SIZE)
            snprintf(preference, sizeof preference, "%s", locale);
    });
    return preference;
}

extern "C" int append_collation_preference(UCollator** collator) {
    return appendPreference(collator, get_preference_collation());
}

namespace {

// Appends the rules of the preference collation to the collator: 1 when it was replaced, 0 for
// no preference, -1 when that failed (the collator stays).
int appendPreference(UCollator** collator, const char* preference) {
    if (!*preference) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t codes[kMaxReorderCodes];
    int32_t codeCount = ucol_getReorderCodes(*collator, codes, kMaxReorderCodes, &status);
    if (U_FAILURE(status)) {
        plog_error(
            "append_collation_preference:ucol_getReorderCodes:err=%d:ucol_getReorderCodes() failed",
            status);
        return -1;
    }
    const UColAttributeValue strength = ucol_getAttribute(*collator, UCOL_STRENGTH, &status);
    const UColAttributeValue numeric =
        ucol_getAttribute(*collator, UCOL_NUMERIC_COLLATION, &status);
    if (U_FAILURE(status)) {
        plog_error(
            "append_collation_preference:ucol_getAttribute:err=%d:ucol_getAttribute() failed",
            status);
        return -1;
    }
    UCollator* preferred = ucol_open(preference, &status);
    if (U_FAILURE(status)) {
        plog_error("append_collation_preference:ucol_open:err=%d:ucol_open() failed", status);
        return -1;
    }
    std::u16string extra = rulesOf(preferred);
    ucol_close(preferred);
    char language[ULOC_LANG_CAPACITY] = "";
    uloc_getLanguage(preference, language, sizeof language, &status);
    const std::u16string marker = u"[import zh-u-co-private-pinyin]";
    const size_t at = extra.find(marker);
    if (strcmp(language, "zh") == 0 && at != std::u16string::npos)
        extra = extra.substr(at + marker.size());
    const std::u16string joined = rulesOf(*collator) + extra;
    UParseError parseError;
    status = U_ZERO_ERROR;
    UCollator* combined = ucol_openRules(joined.data(), static_cast<int32_t>(joined.size()),
                                         UCOL_DEFAULT, strength, &parseError, &status);
    if (U_FAILURE(status)) {
        plog_error("append_collation_preference:ucol_openRules:err=%d:ucol_openRules() failed",
                   status);
        return -1;
    }
    ucol_setReorderCodes(combined, codes, codeCount, &status);
    if (U_FAILURE(status)) {
        plog_error(
            "append_collation_preference:ucol_setReorderCodes:err=%d:ucol_setReorderCodes() failed",
            status);
        ucol_close(combined);
        return -1;
    }
    ucol_setAttribute(combined, UCOL_NUMERIC_COLLATION, numeric, &status);
    if (U_FAILURE(status)) {
        plog_error(
            "append_collation_preference:ucol_setAttribute:err=%d:ucol_setAttribute() failed",
            status);
        ucol_close(combined);
        return -1;
    }
    ucol_close(*collator);
    *collator = combined;
    return 1;
}

}  // namespace

extern "C" void update_icu_collator(CatalogContext* context, sqlite3* connection) {
    const std::string stored = firstValue(connection, "SELECT locale FROM Locale", "gdbl");
    const char* collate = setlocale(LC_COLLATE, nullptr);
    const std::string current = collate ? collate : "C";
    const std::string storedPreference =
        firstValue(connection, "SELECT collation FROM Collation", "gdbc");
    const std::string preference = get_preference_collation();
    const bool preferenceChanged = preference != storedPreference;
    // The catalog is indexed for both already: its collator goes in use unless it is there.
    if (stored == current && !preferenceChanged) {
        useCollatorFor(context, current, preference);
        return;
    }
    AsideCollator next(current, preference);
    std::vector<ChangeStep> steps;
    if (stored != current) steps.push_back({kLocaleSql, false, current});
    if (preferenceChanged) steps.push_back({kPreferenceSql, true, preference});
    if (storeChange(context, connection, next, steps)) return;
    // The catalog keeps its order, and the collator in use is the one it is indexed with: after a
    // profile switch, the one in use until then may be the other catalog's. The next change or
    // start meets the change again. A catalog that names no locale keeps the collator in use; a
    // start, which has none yet, takes the new one.
    if (stored.empty() && context->collator) return;
    useCollatorFor(context, stored.empty() ? current : stored,
                   stored.empty() ? preference : storedPreference);
}

extern "C" void handleLocaleChange(SipcHandleStruct* handle, const char* eventName,
                                   SipcEventHandleStruct* event, void* data) {
    auto* context = static_cast<CatalogContext*>(data);
    if (!eventName || strcmp(eventName, "localeChange") != 0) {
        plog_error(
            "handleLocaleChange:handleLocaleChange:eventName=%s:handleLocaleChange() called with "
            "something other than localeChange",
            eventName ? eventName : "NULL");
        return;
    }
    const char* source = SipcGetEventSource(event);
    if (!source || strcmp(source, "com.vexo33.locale") != 0) return;
    if (!sipccaller::isService(handle, "com.vexo33.locale")) {
        plog_error("handleLocaleChange:callerRefused::the sender is not the locale service");
        return;
    }
    const char* first = nullptr;
    const char* locale = nullptr;
    SipcStatus status = SipcGetStringParam(event, &first);
    if (status == 0) status = SipcGetStringParam(event, &locale);
    if (status != 0 || !locale) {
        plog_error(
            "handleLocaleChange:handleLocaleChange:%s:Couldn't get locale-id parameter out of "
            "event",
            SipcGetErrorString(status));
        return;
    }
    plog_info("handleLocaleChange:handleLocaleChange:locale=%s:localeChange event received",
              locale);
    const std::string now = ccat::followLocale(locale);
    if (now != locale)
        plog_error(
            "handleLocaleChange:handleLocaleChange:newLocale=%s, setlocale() returned %s:Call to "
            "setlocale() didn't change the locale",
            locale, now.empty() ? "NULL" : now.c_str());
    update_icu_collator(context, nullptr);
    if (write(context->notifyFd, "X", 1) != 1)
        plog_error("handleLocaleChange:handleLocaleChange:errno=%s (%d):write() failed",
                   plog_errno_name(errno), errno);
}

extern "C" void registerLocaleChangeListener(SipcHandleStruct* handle, CatalogContext* context) {
    SipcStatus status =
        SipcSubscribeExt(handle, "com.vexo33.locale", "localeChange", handleLocaleChange, context);
    if (status != 0)
        plog_error("registerLocaleChangeListener:SipcSubscribeExt:%s:SipcSubscribeExt() failed",
                   SipcGetErrorString(status));
}
