/* Certificate revocation checks against the certificate daemon's database, with a per-process
 * whitelist of certificates found valid, and small certificate utilities. Buffers handed out
 * are freed with g_free. */
#ifndef CERTMAN_H
#define CERTMAN_H

#include <openssl/x509.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decisions of CertmanCheckStatus and CertmanCheckCertValidity. */
enum {
    CERTMAN_VALID = 0,
    CERTMAN_VALID_ISSUER_UNKNOWN = 1,
    CERTMAN_REVOKED = 2,
    CERTMAN_NO_ANSWER = 3
};

/* Once set up, a later call changes nothing and keeps the first handle and directory; after
 * CertmanDeinit, it sets the library up again on the handle given. */
int CertmanInit(SipcHandleStruct* handle, const char* dataDir);
int CertmanCheckStatus(const unsigned char* issuerKeyDigest, const unsigned char* serial,
                       unsigned serialLength, const unsigned char* certKeyDigest);
int CertmanCheckCertValidity(const unsigned char* issuerDer, long issuerSize,
                             const unsigned char* certDer, long certSize, int checkCertKey);
int CertmanWriteToKeyFile(void);
/* Writes the whitelist and lets everything go, the handle first: called before the handle given
 * to CertmanInit closes. */
void CertmanDeinit(void);

char* CertmanUtilsHexEncode(const unsigned char* data, int length);
unsigned char* CertmanUtilsGetSerial(X509* cert, int* length);
unsigned char* CertmanUtilsGetSHA256(const unsigned char* data, int length);
unsigned char* CertmanUtilsGetSubjectPublicKey(X509* cert, int* length);

#ifdef __cplusplus
}
#endif

#endif /* CERTMAN_H */
