// The revocation decision: whitelist, the daemon's database, and DER certificates.
#include <limits.h>
#include <metricrec.h>
#include <openssl/sha.h>
#include <plog.h>
#include <string.h>

#include <string>

#include "certman.h"
#include "certman_internal.h"

namespace certman_detail {

// Decides whether a certificate is revoked, from the SHA-256 digest of its issuer's key and its
// serial. CertmanCheckCertValidity derives these from DER and passes them to CertmanCheckStatus,
// which asks the whitelist first and the database second, then whitelists a serial that was not
// revoked so later checks skip the database. Both stores sit in the shared CertmanState, each
// under its own mutex, and neither mutex is held while the other is taken. Database failures come
// to handleDbError with dbMutex held, and it then takes subscriptionMutex, so code that needs both
// must lock in that order.
void handleDbError(int code) {
    plog_error("certman:CertmanHandleDbError:DB error:Need to be recovered - %d", code);
    // The listed codes lead to a recovery request to the daemon. Others, such as SQLITE_BUSY, are
    // only logged.
    switch (code) {
        case SQLITE_ERROR:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_EMPTY:
        case SQLITE_SCHEMA:
        case SQLITE_FORMAT:
        case SQLITE_NOTADB:
            break;
        default:
            plog_error("certman:CertmanHandleDbError:Unrecoverable error:");
            return;
    }
    CertmanState& s = state();
    // Held across the request: the handle is not let go, and then closed, while it is in use.
    pthread_mutex_lock(&s.subscriptionMutex);
    SipcStatus st = SipcSetStringProperty(s.handle, kDaemonService, "recoverDb", "true");
    pthread_mutex_unlock(&s.subscriptionMutex);
    // A failed request is only logged; the lookup that hit the database error returns the same
    // result either way.
    if (st != sipcErrNone)
        plog_error("certman:CertmanHandleDbError:Unable to set Sipc prop on certmand:");
}

}  // namespace certman_detail

namespace {

using certman_detail::CertmanState;
using certman_detail::state;

// Limits both the serials of one issuer and the number of issuers. It is compared with > before
// the append, so a list of 50 still grows to 51, and the next addition resets the whitelist.
constexpr int kMaxWhitelistEntries = 50;

// A row of invalid_issuer for the digest: its id and standAlone flag. False: no row.
bool findInvalidIssuer(const unsigned char* digest, sqlite3_int64* id, int* standAlone) {
    plog_debug(0, "certman:CertmanIsSpkiRevoked:Checking if spki is in DB:");
    if (!digest) {
        plog_error("certman:CertmanIsSpkiRevoked:No cspki:");
        return false;
    }
    // Serves two lookups: the issuer's key digest and, when given, the certificate's own key
    // digest.
    static const char kQuery[] =
        "SELECT id,standAlone FROM invalid_issuer WHERE invalid_issuer.issuerId = ?";
    CertmanState& s = state();
    // Held from the test of s.db until the statement is finalised, so the connection is not used
    // outside the lock.
    pthread_mutex_lock(&s.dbMutex);
    bool found = false;
    sqlite3_stmt* stmt = nullptr;
    if (!s.db) {
        plog_error("certman:CertmanCheckSpkitInDb:No db:");
    } else if (int rc = sqlite3_prepare_v2(s.db, kQuery, -1, &stmt, nullptr); rc != SQLITE_OK) {
        certman_detail::handleDbError(rc);
        plog_error("certman:CertmanCheckSpkiInDb::Unable to prepare statement - %s, failed with %d",
                   kQuery, rc);
    } else {
        // Reads exactly 32 bytes, so the caller must supply a full digest. SQLITE_STATIC means
        // SQLite makes no copy; the digest only has to last until the finalize below.
        sqlite3_bind_blob(stmt, 1, digest, SHA256_DIGEST_LENGTH, SQLITE_STATIC);
        int step = sqlite3_step(stmt);
        if (step == SQLITE_ROW) {
            *id = sqlite3_column_int64(stmt, 0);
            *standAlone = sqlite3_column_int(stmt, 1);
            found = true;
        } else if (step != SQLITE_DONE) {
            // SQLITE_DONE is the ordinary outcome for an unlisted digest, so it must not trigger
            // recovery.
            certman_detail::handleDbError(step);
        }
    }
    // Finalizing a null statement does nothing, so the paths that never prepared one can pass
    // through here too.
    sqlite3_finalize(stmt);
    pthread_mutex_unlock(&s.dbMutex);
    return found;
}

// The number of invalid_cert rows of the issuer row and serial; -1 when it cannot be asked.
int countRevokedSerial(sqlite3_int64 issuerRow, const unsigned char* serial, unsigned length) {
    static const char kQuery[] = "SELECT COUNT(*) FROM invalid_cert WHERE id = ? AND certId = ?";
    CertmanState& s = state();
    pthread_mutex_lock(&s.dbMutex);
    // Stays -1 on every failure path, which keeps "could not ask" apart from a true count of 0.
    int count = -1;
    sqlite3_stmt* stmt = nullptr;
    // A missing connection is treated as SQLITE_CANTOPEN, one of the codes that make handleDbError
    // ask for recovery.
    int rc = s.db ? sqlite3_prepare_v2(s.db, kQuery, -1, &stmt, nullptr) : SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        certman_detail::handleDbError(rc);
        plog_error("certman:CertmanCheckSerialInDb::Failed to prepare statement - %s with %d",
                   kQuery, rc);
    } else {
        sqlite3_bind_int64(stmt, 1, issuerRow);
        // Blobs compare byte for byte, so the serial must be in the same form as the stored one.
        // The cast fits because CertmanCheckStatus bounds the length.
        sqlite3_bind_blob(stmt, 2, serial, static_cast<int>(length), SQLITE_STATIC);
        // COUNT(*) yields one row even when nothing matches, so any other step result is an error.
        int step = sqlite3_step(stmt);
        if (step == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        else
            certman_detail::handleDbError(step);
    }
    sqlite3_finalize(stmt);
    pthread_mutex_unlock(&s.dbMutex);
    return count;
}

// True when the issuer's list holds exactly this serial.
bool isCertInKeyFile(const char* issuerKey, const char* serialText) {
    plog_debug(0, "certman:CertmanIsCertInKeyFile:check cert in key file:");
    if (!issuerKey || !serialText) {
        plog_error("certman:CertmanIsCertInKeyFile:reason=invalid input:");
        return false;
    }
    CertmanState& s = state();
    pthread_mutex_lock(&s.whitelistMutex);
    bool hit = false;
    if (!s.whitelist) {
        plog_error("certman:CertmanIsCertInKeyFile:reason=No key:");
    } else {
        gsize n = 0;
        gchar** serials = g_key_file_get_string_list(s.whitelist, certman_detail::kWhitelistGroup,
                                                     issuerKey, &n, nullptr);
        // An issuer without an entry gives a null list, which the loop condition and g_strfreev
        // both accept.
        for (gsize i = 0; serials && i < n && !hit; ++i) hit = strcmp(serials[i], serialText) == 0;
        g_strfreev(serials);
    }
    pthread_mutex_unlock(&s.whitelistMutex);
    return hit;
}

// Rewrites the issuer's list with one more serial. It does not look for duplicates itself;
// CertmanCheckStatus calls it only after the whitelist lookup missed.
void addSerialToKey(const char* issuerKey, const char* serialText) {
    plog_debug(0, "certman:CertmanAddSerialToKey:Adding serial to certificate:");
    CertmanState& s = state();
    pthread_mutex_lock(&s.whitelistMutex);
    if (!s.whitelist) {
        plog_error("certman:CertmanAddSerialToKey:unable to write to file:");
        pthread_mutex_unlock(&s.whitelistMutex);
        return;
    }
    GError* error = nullptr;
    gsize n = 0;
    gchar** serials = g_key_file_get_string_list(s.whitelist, certman_detail::kWhitelistGroup,
                                                 issuerKey, &n, &error);
    // Expected for an issuer's first serial: n stays 0 and the list starts empty. The error must
    // be cleared because GLib needs a null pointer for the next call.
    if (error) {
        plog_info("certman:CertmanAddSerialToKey::unable to get values - %s", error->message);
        g_clear_error(&error);
    }
    gsize keys = 0;
    gchar** names =
        g_key_file_get_keys(s.whitelist, certman_detail::kWhitelistGroup, &keys, &error);
    if (error) {
        plog_info("certman:CertmanAddSerialToKey::unable to get keys - %s", error->message);
        g_clear_error(&error);
    }
    // Only the number of keys is needed, so the names go at once.
    g_strfreev(names);
    if (n > kMaxWhitelistEntries || keys > kMaxWhitelistEntries) {
        plog_error("certman:CertmanAddSerialToKey::max len reached, dont write");
        // Runs with whitelistMutex already held. The new serial is not added on this path.
        certman_detail::resetWhitelist();
    } else {
        // The array only borrows its strings. Freeing it releases the pointer block alone; the old
        // serials go with g_strfreev below, and serialText stays with the caller.
        GPtrArray* list = g_ptr_array_new();
        for (gsize i = 0; i < n; ++i) g_ptr_array_add(list, serials[i]);
        g_ptr_array_add(list, const_cast<char*>(serialText));
        g_key_file_set_string_list(s.whitelist, certman_detail::kWhitelistGroup, issuerKey,
                                   reinterpret_cast<const gchar* const*>(list->pdata), list->len);
        g_ptr_array_free(list, TRUE);
    }
    g_strfreev(serials);
    pthread_mutex_unlock(&s.whitelistMutex);
}

// Logs and counts a revocation, then returns the code, so the caller can assign the result in one
// step.
int revoked(const char* metric) {
    plog_error("certman:CertmanCheckStatus:revoked certificate:");
    record_device_metric("certman", "CertmanCheckStatus", metric, 1, nullptr, 0, 0);
    return CERTMAN_REVOKED;
}

// The database's answer for the serial: 0 or 1 valid, 2 revoked, 3 no answer.
int checkSerialInDb(const unsigned char* issuerDigest, const unsigned char* serial,
                    unsigned length) {
    plog_debug(0, "certman:CertmanCheckSerialInDb::checking if cert is revoked");
    sqlite3_int64 row = 0;
    int standAlone = 0;
    // For example, with an issuer row of id 2 and standAlone 0 that lists serial 01 02, that
    // serial counts 1 and is revoked, while 01 03 counts 0 and is valid. With standAlone 1, every
    // serial of the issuer is revoked without being looked up.
    if (!findInvalidIssuer(issuerDigest, &row, &standAlone)) return CERTMAN_VALID_ISSUER_UNKNOWN;
    if (standAlone == 1) return CERTMAN_REVOKED;
    int count = countRevokedSerial(row, serial, length);
    if (count < 0) return CERTMAN_NO_ANSWER;
    return count > 0 ? CERTMAN_REVOKED : CERTMAN_VALID;
}

// Either store is enough, so the whitelist can still answer when there is no database. The mutexes
// are taken one after the other, never nested.
bool initialised() {
    CertmanState& s = state();
    pthread_mutex_lock(&s.dbMutex);
    bool db = s.db != nullptr;
    pthread_mutex_unlock(&s.dbMutex);
    pthread_mutex_lock(&s.whitelistMutex);
    bool list = s.whitelist != nullptr;
    pthread_mutex_unlock(&s.whitelistMutex);
    return db || list;
}

}  // namespace

extern "C" {

// Takes raw bytes, not hex; both digests must be 32 bytes long. A null certKeyDigest skips the
// check of the certificate's own key.
int CertmanCheckStatus(const unsigned char* issuerKeyDigest, const unsigned char* serial,
                       unsigned serialLength, const unsigned char* certKeyDigest) {
    plog_debug(0, "certman:CertmanCheckStatus:Checking if cert is valid:");
    if (!initialised()) {
        plog_error("certman:CertmanCheckStatus:Cannot validate cert:lib not initialized");
        return CERTMAN_NO_ANSWER;
    }
    // Hex text needs two characters per byte, so the upper bound keeps the doubled length within
    // an int.
    if (!issuerKeyDigest || !serial || serialLength == 0 || serialLength > INT_MAX / 2) {
        plog_error("certman:CertmanCheckStatus:Invalid input params:");
        return CERTMAN_NO_ANSWER;
    }
    // DER puts a zero byte before a positive integer whose top bit is set, so 00 9A 01 becomes 9A
    // 01. A serial of just 00 is kept. Whitelist and database both see the shortened form.
    if (serialLength > 1 && serial[0] == 0) {
        ++serial;
        --serialLength;
    }
    char* issuerKey = CertmanUtilsHexEncode(issuerKeyDigest, SHA256_DIGEST_LENGTH);
    char* serialText = CertmanUtilsHexEncode(serial, static_cast<int>(serialLength));
    int result;
    if (isCertInKeyFile(issuerKey, serialText)) {
        plog_info("certman:CertmanCheckStatus:valid cert in keyfile:cache hit");
        result = CERTMAN_VALID;
    } else {
        sqlite3_int64 row = 0;
        int standAlone = 0;
        if (certKeyDigest) {
            plog_debug(0, "certman:CertmanCheckSpkiInDb:Checking if cert public key in db:");
        }
        // The certificate's own key counts only if its row has standAlone 1. With any other row,
        // the decision falls to the issuer and serial.
        if (certKeyDigest && findInvalidIssuer(certKeyDigest, &row, &standAlone) &&
            standAlone == 1) {
            plog_error("certman:CertmanCheckStatus:revoked public key certificate:");
            record_device_metric("certman", "CertmanCheckStatus", "certificate-revoked", 1, nullptr,
                                 0, 0);
            result = CERTMAN_REVOKED;
        } else {
            result = checkSerialInDb(issuerKeyDigest, serial, serialLength);
            if (result == CERTMAN_REVOKED) {
                // CERTMAN_VALID and CERTMAN_VALID_ISSUER_UNKNOWN are both whitelisted, so a serial
                // that first returned 1 returns 0 from the whitelist next time. CERTMAN_NO_ANSWER
                // is not stored, and the next call asks the database again.
                result = revoked("certificate-serial-revoked");
            } else if (result != CERTMAN_NO_ANSWER) {
                plog_debug(0, "certman:CertmanCheckStatus:certificate not in DB:");
                addSerialToKey(issuerKey, serialText);
            }
        }
    }
    g_free(issuerKey);
    g_free(serialText);
    return result;
}

// Each step runs only if the one before it succeeded, and a failure at any of them leaves the
// result at CERTMAN_NO_ANSWER.
int CertmanCheckCertValidity(const unsigned char* issuerDer, long issuerSize,
                             const unsigned char* certDer, long certSize, int checkCertKey) {
    plog_debug(0, "certman:CertmanCheckCertValidity:Checking if cert is valid:");
    if (!issuerDer || !certDer || issuerSize <= 0 || certSize <= 0) {
        plog_error("certman:CertmanCheckCertValidity::invalid input params");
        return CERTMAN_NO_ANSWER;
    }
    // d2i_X509 moves the pointer it is given past the parsed bytes. That changes only this
    // function's copy, but certDer no longer points to the start afterwards.
    X509* cert = d2i_X509(nullptr, &certDer, certSize);
    X509* issuer = nullptr;
    // All start null so that the shared cleanup can run from any stage; g_free and X509_free
    // ignore null.
    unsigned char *issuerKey = nullptr, *issuerDigest = nullptr, *serial = nullptr;
    unsigned char *certKey = nullptr, *certDigest = nullptr;
    int issuerKeyLength = 0, serialLength = 0, certKeyLength = 0;
    int result = CERTMAN_NO_ANSWER;
    if (!cert) {
        plog_error("certman:CertmanCheckCertValidity::unable to load certificate from raw format");
    } else if (!(issuer = d2i_X509(nullptr, &issuerDer, issuerSize))) {
        plog_error(
            "certman:CertmanCheckCertValidity::unable to load issuer certificate from raw format");
    } else if (!(issuerKey = CertmanUtilsGetSubjectPublicKey(issuer, &issuerKeyLength))) {
        plog_error("certman:CertmanCheckCertValidity::unable to get spki for issuer");
    } else if (!(issuerDigest = CertmanUtilsGetSHA256(issuerKey, issuerKeyLength))) {
        plog_error("certman:CertmanCheckCertValidity::No sha256 for issuer");
    } else if (!(serial = CertmanUtilsGetSerial(cert, &serialLength))) {
        plog_error("certman:CertmanCheckCertValidity::unable to get serial");
    } else if (checkCertKey && !(certKey = CertmanUtilsGetSubjectPublicKey(cert, &certKeyLength))) {
        plog_error("certman:CertmanCheckCertValidity::cert is NULL");
    } else if (checkCertKey && !(certDigest = CertmanUtilsGetSHA256(certKey, certKeyLength))) {
        plog_error("certman:CertmanCheckCertValidity::cert sha is NULL");
    } else {
        // Without checkCertKey, certDigest is still null here, which turns the key lookup off.
        result = CertmanCheckStatus(issuerDigest, serial, static_cast<unsigned>(serialLength),
                                    certDigest);
    }
    g_free(certDigest);
    g_free(certKey);
    g_free(serial);
    g_free(issuerDigest);
    g_free(issuerKey);
    X509_free(issuer);
    X509_free(cert);
    return result;
}

}  // extern "C"
