/* Signed authentication headers for server requests and the active account. */
#ifndef DEVICEAUTH_H
#define DEVICEAUTH_H

#include <glib.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills *headers with a new table of header names to values (g_hash_table_destroy it) signing
 * the method, path and body for the customer; 0 on success. */
int libdeviceauth_getProxyHeaders(GHashTable** headers, const char* path, const char* method,
                                  const char* body, size_t length, const char* customerId);
/* The active customer id as a new text (free it), or null when no account is registered. */
char* libdeviceauth_getActiveCustomerID(void);

#ifdef __cplusplus
}
#endif

#endif
