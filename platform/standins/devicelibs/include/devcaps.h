/* Device capability queries by group and key. */
#ifndef DEVCAPS_H
#define DEVCAPS_H

#ifdef __cplusplus
extern "C" {
#endif

enum { DEVCAP_OK = 0, DEVCAP_NOT_INITIALIZED = 1, DEVCAP_NO_SUCH_KEY = 2, DEVCAP_BAD_VALUE = 3 };

/* Loads the capability table once; 0 on success. */
int devcap_initialize(void);
/* The value; *status (when given) is 0 when the capability exists as an integer, else the
   failure (DEVCAP_NOT_INITIALIZED, DEVCAP_NO_SUCH_KEY, DEVCAP_BAD_VALUE) and the value is 0. */
int devcap_get_int(const char* group, const char* key, int* status);
/* A new text (free it), or null when there is none. */
char* devcap_get_string(const char* group, const char* key);
/* Non-zero when the feature is available. */
int devcap_is_available(const char* feature);
/* Device classes. */
int isLowRamDevice(void);
int isLowVarLocalDevice(void);

#ifdef __cplusplus
}
#endif

#endif
