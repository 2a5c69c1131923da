// Device identity and session values of the batches, kept across restarts in the dynamic
// configuration; identifiers are drawn from the kernel's random source.
#include <configvalues.h>
#include <deviceutil.h>
#include <errno.h>
#include <plog.h>
#include <sys/random.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dmld.h"
#include "dmld_paths.h"

char* g_device_type = nullptr;
char* g_device_id = nullptr;
char* g_device_dsn = nullptr;
char* g_marketplace_id = nullptr;
char* g_country_of_residence = nullptr;
char* g_anonymous_customerid = nullptr;
char* g_non_anonymous_random_sessionid = nullptr;
char* g_anonymous_random_sessionid = nullptr;
char* g_software_version = nullptr;
char* g_user_agent = nullptr;
char* g_request_id = nullptr;

namespace {

constexpr const char* kCustomerIdKey = "com.vexo33.devicemetrics.random.customerid";
constexpr const char* kAnonymousSessionKey = "com.vexo33.devicemetrics.anonymous.random.sessionid";
constexpr const char* kNonAnonymousSessionKey =
    "com.vexo33.devicemetrics.nonanonymous.random.sessionid";

uint64_t randomNumber() {
    uint64_t value = 0;
    size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = getrandom(reinterpret_cast<char*>(&value) + got, sizeof value - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            abort();  // no random source: identifiers must not be guessable
        }
        got += static_cast<size_t>(n);
    }
    return value;
}

void replaceText(char** slot, char* value) {
    free(*slot);
    *slot = value;
}

// A configuration value as a new text, or null with the status in *status.
char* readIdentityConfig(const char* key, int* status) {
    RegStringList value = nullptr;
    *status = getDynamicConfigValue(key, &value);
    if (*status == DYNCONFIG_OK && value) return value;  // first string of the list
    free(value);
    if (*status == DYNCONFIG_OK) *status = DYNCONFIG_NO_VALUE;
    return nullptr;
}

}  // namespace

extern "C" {

int get_device_type(void) {
    char* type = nullptr;
    int rc = getDeviceType(&type);
    if (rc == 0)
        replaceText(&g_device_type, type);
    else
        free(type);
    return rc == 0 ? 0 : -1;
}

int get_GUID(void) {
    char* value = nullptr;
    SipcStatus st = sipc_handle ? SipcGetStringProperty(sipc_handle, "com.vexo33.PruvetIdentity",
                                                        "GUID", &value)
                                : static_cast<SipcStatus>(sipcErrInvalidHandle);
    if (st != sipcErrNone || !value) {
        plog_error("dmld:get_GUID_failed:reason=SipcGetStringPropertyFailed:");
        if (value) SipcFreeString(value);
        return -1;
    }
    replaceText(&g_device_id, strdup(value));
    SipcFreeString(value);
    return 0;
}

int get_DSN(void) {
    std::string path = dmld::devicePath(dmld::kSerialFile);
    FILE* f = fopen(path.c_str(), "re");
    if (!f) {
        plog_error("dmld:get_DSN_failed:errorno=%d:", errno);
        return -1;
    }
    replaceText(&g_device_dsn, nullptr);
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&line, &cap, f);
    int err = errno;
    fclose(f);
    if (n <= 0) {
        free(line);
        plog_error("dmld:get_DSN_failed:errorno=%d:", err);
        return -1;
    }
    g_device_dsn = line;
    return 0;
}

int get_marketplace_id(void) {
    int status = 0;
    replaceText(&g_marketplace_id, readIdentityConfig("marketplace.obfuscated.id", &status));
    return g_marketplace_id ? 0 : -1;
}

int get_cor(void) {
    int status = 0;
    replaceText(&g_country_of_residence, readIdentityConfig("qrn.cor", &status));
    if (!g_country_of_residence) {
        plog_warn("dmld:initialize_dmld_warning:reason=getDynamicConfigValue for COR failed:");
        return -1;
    }
    return 0;
}

int get_anonymous_customerid(void) {
    int status = 0;
    replaceText(&g_anonymous_customerid, readIdentityConfig(kCustomerIdKey, &status));
    if (g_anonymous_customerid) return 0;
    plog_warn(
        "dmld:getRefreshIntervalSeconds:key %s status %d:Unable to obtain dynamic configuration",
        kCustomerIdKey, status);
    char value[32];
    snprintf(value, sizeof value, "%" PRIu64,
             static_cast<uint64_t>(randomNumber() % 900000000ULL + 100000000ULL));
    plog_info("def:dmld:customer id generated %s:", "");
    if (setDynamicConfigValue(kCustomerIdKey, value) != DYNCONFIG_OK) {
        plog_error("dmld:setrandomcustomerid:key %s value %s:Unable to set dynamic configuration",
                   kCustomerIdKey, "");
        return -1;
    }
    g_anonymous_customerid = strdup(value);
    return 0;
}

int compute_random_sessionid(const char* key, char** out) {
    int status = 0;
    replaceText(out, readIdentityConfig(key, &status));
    if (*out) return 0;
    plog_warn(
        "dmld:compute_random_sessionid:key %s status %d:Unable to obtain dynamic configuration",
        key, status);
    unsigned long long a = randomNumber() % 900 + 100;
    unsigned long long b = randomNumber() % 9000000 + 1000000;
    unsigned long long c = randomNumber() % 9000000 + 1000000;
    char value[64];
    snprintf(value, sizeof value, "%d-%llu-%llu", static_cast<int>(a), b, c);
    *out = strdup(value);
    if (setDynamicConfigValue(key, value) != DYNCONFIG_OK) {
        plog_error("dmld:setrandomcustomerid:key %s value %s:Unable to set dynamic configuration",
                   key, "");
        return -1;
    }
    return 0;
}

int get_sessionid(void) {
    int a = compute_random_sessionid(kNonAnonymousSessionKey, &g_non_anonymous_random_sessionid);
    int b = compute_random_sessionid(kAnonymousSessionKey, &g_anonymous_random_sessionid);
    return (a == -1 || b == -1) ? -1 : 0;
}

int generate_request_id(void) {
    static const char kHex[] = "0123456789ABCDEF";
    char* id = static_cast<char*>(malloc(21));
    if (!id) {
        plog_error("dmld:GenerateUUIDFailed:reason=outOfMemory:");
        return 0;
    }
    uint64_t a = randomNumber(), b = randomNumber();
    for (int i = 0; i < 20; ++i) {
        uint64_t& word = i < 16 ? a : b;
        id[i] = kHex[word & 0xf];
        word >>= 4;
    }
    id[20] = '\0';
    replaceText(&g_request_id, id);
    plog_debug(0, "dmld:get_request_id: :%s:uuid_buffer: %s \n ", g_request_id, g_request_id);
    return 0;
}

bool is_preGM_build(void) {
    return access(dmld::devicePath(dmld::kPreGmMarker).c_str(), F_OK) == 0;
}

int dmld_build_software_version_and_user_agent(void) {
    int64_t version = 0;
    getSoftwareVersion(&version);
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(version));
    replaceText(&g_software_version, strdup(text));
    char* package = nullptr;
    getSoftwarePackageName(&package);
    char* agent = nullptr;
    if (asprintf(&agent, "QUOR(Ziza/%s/%s,Tirro/%s,//,TQV)", package ? package : "",
                 g_device_type ? g_device_type : "", g_software_version) < 0)
        agent = nullptr;
    replaceText(&g_user_agent, agent);
    free(package);
    return 0;
}

void dmld_free_identity(void) {
    replaceText(&g_user_agent, nullptr);
    replaceText(&g_marketplace_id, nullptr);
    replaceText(&g_anonymous_random_sessionid, nullptr);
    replaceText(&g_non_anonymous_random_sessionid, nullptr);
}

}  // extern "C"
