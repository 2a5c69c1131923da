/* The content catalog service: start-up, worker records and transactions, database swap on
 * profile changes, ICU collation and sort-friendly title and credit forms. */
#ifndef CONTENTCATALOG_H
#define CONTENTCATALOG_H

#include <pthread.h>
#include <sipc.h>
#include <stddef.h>
#include <stdint.h>
#include <unicode/ucol.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lua_State lua_State;
typedef struct sqlite3 sqlite3;
typedef struct sqlite3_context sqlite3_context;
typedef struct sqlite3_value sqlite3_value;
typedef struct SortFormatSet SortFormatSet;
typedef struct SortFormatData SortFormatData;

#define CCAT_LOCALE_SIZE 157

/* The service's context, made once by run_ccat and kept for the life of the process. */
typedef struct CatalogContext {
    int notifyFd;
    UCollator* collator;
    char collatorLocale[CCAT_LOCALE_SIZE];
    pthread_rwlock_t collatorLock;
    pthread_rwlock_t switchLock;
    SortFormatSet* titleFormats;
    SortFormatSet* creditFormats;
    SipcHandleStruct* handle;
} CatalogContext;

/* One per thread that runs requests; the two codes stay for the caller after a transaction. */
typedef struct CatalogWorker {
    int32_t scriptMtime;
    lua_State* vm;
    int32_t sqlite3Code;
    int32_t httpStatusCode;
} CatalogWorker;

/* One entry of the locale-to-collator table; the table ends with an empty prefix. */
typedef struct LocaleMapping {
    const char* prefix;
    const char* collatorRule; /* ICU short string, then ":" and a reorder list */
} LocaleMapping;
extern const LocaleMapping localeMappings[];

/* The host's search-index bridge (resolved by name at start-up). */
typedef struct SearchBridgeMatch {
    char* key;
    int32_t matchCount;
    char** matchTexts;
    int32_t metadataMatches;
} SearchBridgeMatch;

typedef struct SearchBridgeRequest {
    const char* term;
    const char** filters;
    void** listA;
    void* reserved;
    char** listB;
    SearchBridgeMatch** matches;
} SearchBridgeRequest;

typedef void (*SiSearchFn)(SearchBridgeRequest* request, unsigned char* result);
typedef void (*SiFreeSearchFn)(SearchBridgeRequest* request);
typedef void (*SiIndexTitleFn)(const char* vuvi, const char* cdeType, const char* a, const char* b,
                               const char* c, const char* language, int contentType,
                               unsigned char* result);
typedef void (*SiDeleteTitleFn)(const char* vuvi, unsigned char* result);
typedef char* (*SiNormalizedMetadataFn)(const char* a, const char* b);
typedef char* (*SiNormalizedWordsFn)(const char* term);
typedef void (*SiDeleteDownloadedFn)(const char* a, const char* cdeKey, const char* cdeType,
                                     const char* title, const char* e, const char* f);

extern SiSearchFn si_bridge_search;
extern SiFreeSearchFn si_bridge_free_search_jni_content;
extern SiIndexTitleFn si_bridge_index_title;
extern SiDeleteTitleFn si_bridge_delete_title;
extern SiNormalizedMetadataFn si_bridge_get_unicode_normalized_metadata;
extern SiNormalizedWordsFn si_bridge_unicode_normalized_words_for_search_term;
extern SiDeleteDownloadedFn si_bridge_delete_downloaded_item;

/* Service (start-up). */
CatalogContext* run_ccat(void);

/* Requests. */
char* transaction(CatalogWorker* worker, const char* path, const char* request);
CatalogWorker* init_new_perm_callback_thread(CatalogContext* context);
int close_new_perm_callback_thread(CatalogWorker* worker);

/* Scripts. */
int run_init_lua_script(CatalogContext* context, const char* script);
sqlite3* get_db_ptr_from_lua_stack(lua_State* vm);
char* safeStrdup(const char* text);
int perf_clock_lua(lua_State* vm);
int title_format_lua(lua_State* vm);
int credit_format_lua(lua_State* vm);
int hani_to_pinyin_lua(lua_State* vm);
int install_icu_collator_lua(lua_State* vm);
int get_preference_collation_lua(lua_State* vm);
int set_locale_lua(lua_State* vm);
int delete_test_objects_lua(lua_State* vm);
int install_test_functions_lua(lua_State* vm);

/* Databases and profiles. */
int re_init_db_data(CatalogContext* context, const char* asidePath, const char* newPath,
                    const char* profileId);
int renameDatabases(const char* asidePath, const char* newPath);
void clearSyncToken(void);
SipcStatus setActiveProfile(SipcHandleStruct* handle, const char* name, const char* value,
                            void* data);

/* Collation. */
int icuCompare(void* context, int length1, const void* text1, int length2, const void* text2);
int installICUCollator(sqlite3* connection, CatalogContext* context);
void update_icu_collator(CatalogContext* context, sqlite3* connection);
void reindex_icu(CatalogContext* context);
int append_collation_preference(UCollator** collator);
const char* get_preference_collation(void);
void handleLocaleChange(SipcHandleStruct* handle, const char* eventName,
                        SipcEventHandleStruct* event, void* context);
void registerLocaleChangeListener(SipcHandleStruct* handle, CatalogContext* context);
/* The SQL functions installICUCollator registers on a connection (UTF-8 texts; titles and
 * credits are JSON arrays). build_title_collation(titles, preference, fallback) and
 * build_credit_collation(credits, preference, fallback) take the context as their function
 * data; should_rebuild_title_collation(titles) and should_rebuild_credit_collation(credits)
 * take none. */
void build_title_collation(sqlite3_context* sql, int count, sqlite3_value** values);
void build_credit_collation(sqlite3_context* sql, int count, sqlite3_value** values);
void should_rebuild_title_collation(sqlite3_context* sql, int count, sqlite3_value** values);
void should_rebuild_credit_collation(sqlite3_context* sql, int count, sqlite3_value** values);

/* Sort-friendly forms. flags bit 0: punctuation becomes blanks. */
#define SORT_FORMAT_PUNCTUATION 1
SortFormatSet* sortFriendlyFormatCreate(const char* name);
void sortFriendlyFormatDestroy(SortFormatSet* set);
int sortFriendlyFormat(SortFormatSet* set, const char* language, int flags, const char* text,
                       size_t textLength, char** out);

#ifdef __cplusplus
}
#endif

#endif /* CONTENTCATALOG_H */
