/* Dynamic configuration values: server-tunable texts kept in the application registry, the
 * current values under handler "dcc" overriding the defaults under "dcd". */
#ifndef CONFIGVALUES_H
#define CONFIGVALUES_H

#include <registry.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DYNCONFIG_OK = 0,
    DYNCONFIG_NULL_PARAM = -1,
    DYNCONFIG_NO_VALUE = -2,
    DYNCONFIG_STORE_FAILED = -3,
    DYNCONFIG_REMOVE_FAILED = -4,
    DYNCONFIG_OPEN_FAILED = -5
};

#define DYNCONFIG_CURRENT "dcc"
#define DYNCONFIG_DEFAULTS "dcd"

/* mode 1 matches the exact key, any other mode takes the key as a LIKE pattern; with
 * `defaults`, a missing current value falls back to the default. The value is a string list
 * (first string the value) freed by the caller. */
int getDynConfigValue(const char* key, RegStringList* value, int mode, int defaults);
int getDynamicConfigValue(const char* key, RegStringList* value);
int getOverrideDynamicConfigValue(const char* key, RegStringList* value);
int getDynamicConfigValueV2(const char* key, RegStringList* value, int mode);
/* Stores the current value; a null value removes it. */
int setDynamicConfigValue(const char* key, const char* value);

#ifdef __cplusplus
}
#endif

#endif /* CONFIGVALUES_H */
