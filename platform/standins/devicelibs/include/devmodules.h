/* Saved configuration options of device-daemon modules, one set per module name. */
#ifndef DEVMODULES_H
#define DEVMODULES_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0 with the value when the option exists, -1 otherwise. */
int getConfigOption(const char* name, const char* key, int* value);
/* Creates the option with a default (an existing value stays); 0 on success. */
int registerConfigOption(const char* name, const char* key, int value);
/* Stores a new value; 0 on success. */
int updateConfigOption(const char* name, const char* key, int value);

#ifdef __cplusplus
}
#endif

#endif
