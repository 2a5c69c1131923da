/* Screen-reader message catalogue: translated texts by domain and id, formatted with ICU. */
#ifndef SRMESSAGES_H
#define SRMESSAGES_H

#include <unicode/umachine.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The translation (owned by the catalogue) or null when the id has none. */
const char* getMessage(const char* domain, const char* id);
/* A new UTF-8 text (free it) or null; text arguments are UTF-16 texts from CharToUChar. */
char* formatMessage(const char* domain, const char* id, ...);
UChar* CharToUChar(const char* utf8);
char* UCharToChar(const UChar* utf16);

#ifdef __cplusplus
}
#endif

#endif /* SRMESSAGES_H */
