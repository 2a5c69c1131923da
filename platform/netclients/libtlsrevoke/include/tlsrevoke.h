/* Transfer statistics for the log and a TLS-context callback that adds the certificate
 * manager's revocation decision to every handshake of a libcurl transfer. */
#ifndef TLSREVOKE_H
#define TLSREVOKE_H

#include <curl/curl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes "label=value," entries of the finished transfer's timings and sizes; the text is cut
 * at the buffer size and always terminated. */
int get_curl_stats(CURL* transfer, char* buffer, int size);

/* The callback for CURLOPT_SSL_CTX_FUNCTION. */
curl_ssl_ctx_callback getRevocationSslCxtCb(void);

#ifdef __cplusplus
}
#endif

#endif /* TLSREVOKE_H */
