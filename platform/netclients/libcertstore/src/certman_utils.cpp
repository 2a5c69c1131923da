// Certificate utilities: hexadecimal text, serial bytes, SHA-256 and the public key's DER form.
#include <glib.h>
#include <openssl/bn.h>
#include <openssl/sha.h>
#include <plog.h>

#include "certman.h"

extern "C" {

char* CertmanUtilsHexEncode(const unsigned char* data, int length) {
    if (!data || length < 0) {
        plog_error("certman:CertmanUtilsHexEncode:input param NULL:");
        return nullptr;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(g_malloc(static_cast<size_t>(length) * 2 + 1));
    for (int i = 0; i < length; ++i) {
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 0xf];
    }
    text[static_cast<size_t>(length) * 2] = '\0';
    return text;
}

unsigned char* CertmanUtilsGetSerial(X509* cert, int* length) {
    if (!cert || !length) {
        plog_error("certman:CertmanUtilsGetSerial:input param NULL:");
        return nullptr;
    }
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    if (!serial) {
        plog_error("certman:CertmanUtilsGetSerial:unable to get serial:");
        return nullptr;
    }
    BIGNUM* number = ASN1_INTEGER_to_BN(serial, nullptr);
    if (!number) {
        plog_error("certman:CertmanUtilsGetSerial:cannot convert to BIGNUM:");
        return nullptr;
    }
    int size = BN_num_bytes(number);
    bool negative = BN_is_negative(number) != 0;
    if (size <= 0) {
        plog_error("certman:CertmanUtilsGetSerial:Size is 0:");
        BN_free(number);
        return nullptr;
    }
    int offset = negative ? 1 : 0;
    auto* bytes = static_cast<unsigned char*>(g_malloc(static_cast<size_t>(size + offset)));
    if (negative) bytes[0] = 0x80;
    BN_bn2bin(number, bytes + offset);
    BN_free(number);
    *length = size + offset;
    return bytes;
}

unsigned char* CertmanUtilsGetSHA256(const unsigned char* data, int length) {
    if (!data || length < 1) {
        plog_error("certman:CertmanUtilsGetSHA256:input is NULL:");
        return nullptr;
    }
    auto* digest = static_cast<unsigned char*>(g_malloc(SHA256_DIGEST_LENGTH));
    SHA256(data, static_cast<size_t>(length), digest);
    return digest;
}

unsigned char* CertmanUtilsGetSubjectPublicKey(X509* cert, int* length) {
    if (!cert || !length) {
        plog_error("certman:CertmanUtilsGetSubjectPublicKey:cert is NULL:");
        return nullptr;
    }
    X509_PUBKEY* key = X509_get_X509_PUBKEY(cert);
    if (!key) {
        plog_error("certman:CertmanUtilsGetSubjectPublicKey:key is NULL:");
        return nullptr;
    }
    int size = i2d_X509_PUBKEY(key, nullptr);
    if (size <= 0) {
        plog_error("certman:CertmanUtilsGetSubjectPublicKey:len is 0:");
        return nullptr;
    }
    auto* der = static_cast<unsigned char*>(g_malloc0(static_cast<size_t>(size) + 1));
    unsigned char* cursor = der;
    i2d_X509_PUBKEY(key, &cursor);
    *length = size;
    return der;
}

}  // extern "C"
