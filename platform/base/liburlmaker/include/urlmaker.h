/* Service URLs built from the dynamic configuration values, the device-wide global query
 * parameters, and the standard request headers. Text results are freed by the caller. */
#ifndef URLMAKER_H
#define URLMAKER_H

#include <glib.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    URL_OK = 0,
    URL_NULL_PARAM = -1,
    URL_REG_OPEN_FAILED = -2,
    URL_NO_MEMORY = -3,
    URL_CONFIG_FAILED = -4,
    URL_MISSING_PARAM = -5,
    URL_NO_GLOBAL_PARAMS = -6,
    URL_NO_STANDARD_HEADERS = -7,
    URL_STORE_FAILED = -8,
    URL_HANDLERS_FAILED = -9,
    URL_REMOVE_FAILED = -10
};

#define URL_GLOBAL_PARAMS_HANDLER "urlbuilder.gparams"
#define URL_HEADERS_HANDLER "urlbuilder.headers"

/* params maps parameter names to values (a null value is skipped). */
int getUrl(const char* serviceKey, GHashTable* params, char** url);
int appendGlobalParamsToUrl(const char* url, char** out);
/* A null value removes the stored value. */
int updateGlobalParam(const char* name, const char* value);
/* A null value removes the header; a value holding CR or LF is refused. */
int updateHeader(const char* name, const char* value);
/* Inserts copies of each named header with a stored value; the table owns them. */
int getHeaders(GList* names, GHashTable* table);
int getAllQuorinHeaders(GHashTable* table);
/* "name:value\n" per header; null on failure. */
char* getAllQuorinHeadersAsString(void);

#ifdef __cplusplus
}
#endif

#endif /* URLMAKER_H */
