// The TLS-context callback: revocation lists are asked for and answered by the certificate
// manager instead.
#include <certman.h>
#include <glib.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <plog.h>

#include "tlsrevoke.h"

namespace {

// Accepts the certificate after logging why no decision could be made.
int acceptUndecided(X509_STORE_CTX* store, const char* line) {
    plog_error("%s", line);
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

// The certificate manager's decision for the chain's certificate at `index`.
int decide(X509_STORE_CTX* store, STACK_OF(X509) * chain, int index) {
    X509* issuer = sk_X509_value(chain, index + 1);
    if (!issuer) return acceptUndecided(store, "isRevoked:cannot find issuer cert::");
    X509* cert = sk_X509_value(chain, index);
    int keyLength = 0, serialLength = 0, ownLength = 0;
    unsigned char* key = CertmanUtilsGetSubjectPublicKey(issuer, &keyLength);
    unsigned char* digest = key ? CertmanUtilsGetSHA256(key, keyLength) : nullptr;
    unsigned char* serial = digest ? CertmanUtilsGetSerial(cert, &serialLength) : nullptr;
    unsigned char* own = nullptr;
    unsigned char* ownDigest = nullptr;
    int result = -1;
    if (!key) {
        result = acceptUndecided(store, "isRevoked:cannot find issuer cert's spki::");
    } else if (!digest) {
        result = acceptUndecided(store, "isRevoked:cannot find issuer cert's sha256::");
    } else if (!serial) {
        result = acceptUndecided(store, "isRevoked:cannot get serial num ::");
    } else if (index == 0) {
        own = CertmanUtilsGetSubjectPublicKey(cert, &ownLength);
        ownDigest = own ? CertmanUtilsGetSHA256(own, ownLength) : nullptr;
        if (!ownDigest) result = acceptUndecided(store, "isRevoked:unable get cert sha256 ::");
    }
    if (result == -1) {
        if (CertmanCheckStatus(digest, serial, static_cast<unsigned>(serialLength), ownDigest) ==
            CERTMAN_REVOKED) {
            X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REVOKED);
            plog_info("opensslVerifyCb:X509_V_ERR_CERT_REVOKED::");
            result = 0;
        } else {
            X509_STORE_CTX_set_error(store, X509_V_OK);
            result = 1;
        }
    }
    g_free(ownDigest);
    g_free(own);
    g_free(serial);
    g_free(digest);
    g_free(key);
    return result;
}

int revocationVerify(int preverified, X509_STORE_CTX* store) {
    if (preverified || X509_STORE_CTX_get_error(store) != X509_V_ERR_UNABLE_TO_GET_CRL)
        return preverified;
    plog_debug(0, "isRevoked:Checking if cert is revoked::");
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
    int count = chain ? sk_X509_num(chain) : 0;
    if (count <= 0) return acceptUndecided(store, "isRevoked:There is no chain::");
    X509* current = X509_STORE_CTX_get_current_cert(store);
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
        if (sk_X509_value(chain, i) == current) index = i;
    if (index < 0) return acceptUndecided(store, "isRevoked:cannot find current cert::");
    if (index == count - 1) {
        plog_debug(0, "isRevoked:its root cert::");
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    return decide(store, chain, index);
}

CURLcode revocationContext(CURL*, void* context, void*) {
    auto* ctx = static_cast<SSL_CTX*>(context);
    if (!ctx) return CURLE_FAILED_INIT;
    X509_VERIFY_PARAM* param = X509_VERIFY_PARAM_new();
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    SSL_CTX_set1_param(ctx, param);
    X509_VERIFY_PARAM_free(param);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, revocationVerify);
    return CURLE_OK;
}

}  // namespace

extern "C" curl_ssl_ctx_callback getRevocationSslCxtCb(void) {
    return revocationContext;
}
