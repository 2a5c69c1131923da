/* The application registry: handlers, interfaces, content associations, handler properties and
 * mimetypes in one shared SQLite database. Every function returns a code of the table below. */
#ifndef REGISTRY_H
#define REGISTRY_H

#include <sqlite3.h>
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    REG_OK = 0,
    REG_NULL_PARAM = 1,
    REG_NULL_HANDLE = 2,
    REG_OPEN_FAILED = 3,
    REG_SQL_FAILED = 4,
    REG_NO_MEMORY = 5,
    REG_BAD_DOCUMENT = 6,
    REG_BAD_URL = 7
};

#define REG_SCHEMA_VERSION 2
#define REG_LIST_LIMIT 8192
#define REG_DEFAULT_PATH "/var/local/appreg.db"

typedef struct RegHandle {
    char* path;
    sqlite3* db;
} RegHandle;

/* Texts of the first result column, each followed by NUL, then one more NUL. Freed by the
 * caller with free(). */
typedef char* RegStringList;

int RegOpenRegistry(RegHandle** handle);
int RegOpenAltRegistry(const char* path, RegHandle** handle);
int RegOpenLegacyAltRegistry(const char* path, RegHandle** handle);
void RegCloseRegistry(RegHandle* handle);

int RegGetContentIds(RegHandle* handle, RegStringList* list);
int RegGetHandlerIds(RegHandle* handle, RegStringList* list);
int RegGetInterfaces(RegHandle* handle, const char* contentId, RegStringList* list);
int RegGetMimeType(RegHandle* handle, const char* url, RegStringList* list);
int RegGetExtension(RegHandle* handle, const char* mimetype, RegStringList* list);
int RegGetDefaultHandlerIdFor(RegHandle* handle, const char* contentId, const char* interface,
                              RegStringList* list);
int RegGetAllHandlerIdsFor(RegHandle* handle, const char* contentId, const char* interface,
                           RegStringList* list);
int RegGetStartupApp(RegHandle* handle, RegStringList* list);
/* mode 1: exact name; any other mode: the name is a LIKE pattern, values greatest first. */
int RegGetPropertyValueV2(RegHandle* handle, const char* handlerId, const char* name,
                          RegStringList* list, int mode);
int RegGetPropertyValue(RegHandle* handle, const char* handlerId, const char* name,
                        RegStringList* list);
int RegGetAllPropertyKeysByHandler(RegHandle* handle, const char* handlerId, RegStringList* list);

int RegRegister(RegHandle* handle, const char* json);
int RegUnregisterHandlerId(RegHandle* handle, const char* handlerId);
int RegUnregisterInterface(RegHandle* handle, const char* interface, const char* handlerId);
int RegSetDefaultHandlerId(RegHandle* handle, const char* contentId, const char* interface,
                           const char* handlerId);
int RegSetPropertyValue(RegHandle* handle, const char* handlerId, const char* name,
                        const char* value);
int RegRemoveProperty(RegHandle* handle, const char* handlerId, const char* name);
int RegChangeHandlerForProperties(RegHandle* handle, const char* oldHandlerId,
                                  const char* newHandlerId);
int RegDeletePropertiesByHandler(RegHandle* handle, const char* handlerId);
int RegCloneHandlerProperties(RegHandle* handle, const char* sourceHandlerId,
                              const char* targetHandlerId);
int PrvRegMergeDB(RegHandle* handle, RegHandle* source, int replace);

/* Internal steps, exported for the library's own use. */
int PrvRegUtilOpenDB(const char* path, RegHandle** handle, int legacy);
int PrvRegUtilProcessSqlCmd(sqlite3* db, const char* sql);
/* Binds `count` texts (a null text binds NULL); with a list, collects the first column. */
int PrvRegUtilExecBind(sqlite3* db, const char* sql, int count, RegStringList* list, ...);
int PrvRegUtilExecBindV(sqlite3* db, const char* sql, int count, RegStringList* list, va_list args);
struct cJSON;
int PrvRegParseRegItem(RegHandle* handle, const struct cJSON* item);
int PrvRegMergeTable(RegHandle* handle, RegHandle* source, const char* select, const char* insert,
                     int columns);

#ifdef __cplusplus
}
#endif

#endif /* REGISTRY_H */
