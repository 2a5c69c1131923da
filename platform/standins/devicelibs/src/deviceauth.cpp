// Authentication headers signed with HMAC-SHA256 under the device key from the auth settings.
#include "deviceauth.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <time.h>

#include <cstring>
#include <string>

#include "keyfile_store.h"

namespace {

constexpr const char* kAuthFile = "/var/local/deviceauth.conf";

std::string setting(const char* key) {
    GKeyFile* kf = standins::loadKeyFile(kAuthFile);
    gchar* v = g_key_file_get_string(kf, "auth", key, nullptr);
    std::string out = v ? v : "";
    g_free(v);
    g_key_file_unref(kf);
    return out;
}

std::string hex(const unsigned char* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace

extern "C" {

int libdeviceauth_getProxyHeaders(GHashTable** headers, const char* path, const char* method,
                                  const char* body, size_t length, const char* customerId) {
    if (!headers || !path || !method || (!body && length > 0)) return 1;
    std::string key = setting("key");
    if (key.empty()) return 2;  // the device has no key
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(body ? body : ""), length, digest);
    std::string when = std::to_string(static_cast<long long>(time(nullptr)));
    std::string customer = customerId ? customerId : "";
    std::string message = std::string(method) + "\n" + path + "\n" + when + "\n" + customer + "\n" +
                          hex(digest, sizeof digest);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac,
              &macLength))
        return 3;
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("X-Device-Auth-Time"), g_strdup(when.c_str()));
    if (!customer.empty())
        g_hash_table_insert(table, g_strdup("X-Device-Auth-Customer"), g_strdup(customer.c_str()));
    g_hash_table_insert(table, g_strdup("X-Device-Auth-Signature"),
                        g_strdup(hex(mac, macLength).c_str()));
    *headers = table;
    return 0;
}

char* libdeviceauth_getActiveCustomerID(void) {
    std::string id = setting("customer_id");
    return id.empty() ? nullptr : strdup(id.c_str());
}

}  // extern "C"
