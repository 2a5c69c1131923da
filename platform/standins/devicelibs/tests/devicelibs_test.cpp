// The device library stand-ins over files below a temporary test root.
#include <devcaps.h>
#include <deviceauth.h>
#include <devmodules.h>
#include <gtest/gtest.h>
#include <keyset.h>
#include <metricrec.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <policy.h>
#include <proctools.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class DeviceLibs : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/standinroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        std::string cmd = "mkdir -p '" + root_ + "/var/local' '" + root_ + "/var/log'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    void write(const std::string& path, const std::string& text) {
        std::ofstream(root_ + path) << text;
    }
    std::string read(const std::string& path) {
        std::ifstream in(root_ + path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root_;
};

// The line without its header and timestamp.
std::string body(const std::string& line) {
    size_t first = line.find(',');
    size_t second = line.find(',', first + 1);
    return line.substr(second + 1);
}

}  // namespace

TEST_F(DeviceLibs, MetricsAreWrittenInTheMetricLogFormat) {
    EXPECT_EQ(init_metrics(nullptr), 0);
    EXPECT_EQ(record_device_metric("certman", "CertmanCheckStatus", "certificate-revoked", 1,
                                   nullptr, 0, METRIC_TYPE_COUNTER),
              0);
    GHashTable* meta = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(meta, (gpointer) "reason", (gpointer) "a,b");
    EXPECT_EQ(record_device_metric("dmld", "outbox", "sent", 3, meta, 1, METRIC_TYPE_TIMER), 0);
    EXPECT_EQ(
        record_device_metric_with_extras("conutils", "ensure", "counter", 1, nullptr, 0, 0, 4), 0);
    EXPECT_EQ(record_device_metric("", "x", "y", 1, nullptr, 0, 0), 1);
    EXPECT_EQ(record_clickstream_metric_user_opt("EMP", "AppUsageReporter", meta, nullptr), 0);
    g_hash_table_destroy(meta);
    GHashTable* payload = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    EXPECT_EQ(add_string_to_fm_payload(payload, "error", "none"), 0);
    EXPECT_EQ(emit_fast_metric("ereader_screensaver_error_metric", 0, payload), 0);
    g_hash_table_destroy(payload);

    std::istringstream generic(read("/var/log/metrics_generic"));
    std::string l1, l2;
    std::getline(generic, l1);
    std::getline(generic, l2);
    EXPECT_EQ(body(l1), "counter,certman,CertmanCheckStatus,certificate-revoked,1");
    EXPECT_EQ(body(l2), "counter,conutils,ensure,counter,1,count=4");
    EXPECT_EQ(body(read("/var/log/metrics_high_priority")),
              "timer,dmld,outbox,sent,3,reason=a_b\n");
    EXPECT_EQ(body(read("/var/log/non_anonymous_clickstream_metrics")),
              "clickstream,EMP,AppUsageReporter,reason=a_b\n");
    EXPECT_EQ(body(read("/var/log/fast_metrics")),
              "ereader_screensaver_error_metric,0,error=none\n");
}

TEST_F(DeviceLibs, CapabilitiesPolicyAndModuleOptions) {
    int status = -1;
    EXPECT_EQ(devcap_get_int("framebuffer", "stride", &status), 0);
    EXPECT_EQ(status, DEVCAP_NOT_INITIALIZED);
    EXPECT_EQ(devcap_get_int("framebuffer", "stride", nullptr), 0);
    write("/var/local/devcaps.conf",
          "[framebuffer]\nstride=1072\nname=panel\nbad=12x\n[features]\nwifi=true\n"
          "[device]\nlow_ram=1\n");
    ASSERT_EQ(devcap_initialize(), 0);
    struct Case {
        const char *group, *key;
        int value, status;
    };
    for (const Case& c : {Case{"framebuffer", "stride", 1072, DEVCAP_OK},
                          Case{"framebuffer", "bad", 0, DEVCAP_BAD_VALUE},
                          Case{"nogroup", "stride", 0, DEVCAP_NO_SUCH_KEY}}) {
        status = -1;
        EXPECT_EQ(devcap_get_int(c.group, c.key, &status), c.value) << c.key;
        EXPECT_EQ(status, c.status) << c.group << "/" << c.key;
    }
    char* s = devcap_get_string("framebuffer", "name");
    EXPECT_STREQ(s, "panel");
    free(s);
    EXPECT_EQ(devcap_get_string("framebuffer", "none"), nullptr);
    EXPECT_NE(devcap_is_available("wifi"), 0);
    EXPECT_EQ(devcap_is_available("3g"), 0);
    EXPECT_EQ(isLowRamDevice(), 1);
    EXPECT_EQ(isLowVarLocalDevice(), 0);

    EXPECT_EQ(get_control_status(), 0);
    EXPECT_EQ(get_control_status_for_action(22, 1), 0);
    write("/var/local/policy.conf", "[policy]\ncontrol_status=3\nrestricted_actions=22;\n");
    EXPECT_EQ(get_control_status(), 3);
    EXPECT_EQ(get_control_status_for_action(22, 1), 1);
    EXPECT_EQ(get_control_status_for_action(11, 1), 0);
    EXPECT_EQ(is_device_bricked(), 0);

    int v = -1;
    EXPECT_EQ(getConfigOption("touch", "enable", &v), -1);
    EXPECT_EQ(registerConfigOption("touch", "enable", 1), 0);
    EXPECT_EQ(updateConfigOption("touch", "enable", 0), 0);
    EXPECT_EQ(registerConfigOption("touch", "enable", 1), 0);  // keeps the stored value
    ASSERT_EQ(getConfigOption("touch", "enable", &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_GE(release_freed_memory(), 0);
}

TEST_F(DeviceLibs, AuthenticationHeadersAreSignedWithTheDeviceKey) {
    GHashTable* headers = nullptr;
    EXPECT_EQ(libdeviceauth_getProxyHeaders(&headers, "/todo", "GET", nullptr, 0, "c1"), 2);
    EXPECT_EQ(libdeviceauth_getActiveCustomerID(), nullptr);
    write("/var/local/deviceauth.conf", "[auth]\nkey=test key\ncustomer_id=A1B2\n");
    char* id = libdeviceauth_getActiveCustomerID();
    EXPECT_STREQ(id, "A1B2");
    free(id);
    EXPECT_EQ(libdeviceauth_getProxyHeaders(&headers, "/todo", "POST", nullptr, 4, "c1"), 1);
    ASSERT_EQ(libdeviceauth_getProxyHeaders(&headers, "/todo", "POST", "body", 4, "A1B2"), 0);
    auto header = [&](const char* name) {
        auto* v = static_cast<const char*>(g_hash_table_lookup(headers, name));
        return std::string(v ? v : "");
    };
    // Recompute the signature independently.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>("body"), 4, digest);
    std::string hexDigest;
    char b[3];
    for (unsigned char c : digest) {
        snprintf(b, sizeof b, "%02x", c);
        hexDigest += b;
    }
    std::string message = "POST\n/todo\n" + header("X-Device-Auth-Time") + "\nA1B2\n" + hexDigest;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), "test key", 8, reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &n);
    std::string expected;
    for (unsigned int i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", mac[i]);
        expected += b;
    }
    EXPECT_EQ(header("X-Device-Auth-Signature"), expected);
    EXPECT_EQ(header("X-Device-Auth-Customer"), "A1B2");
    g_hash_table_destroy(headers);
}

TEST_F(DeviceLibs, KeySetsReadKeysBelowAParent) {
    write("/var/local/keydb.conf",
          "[system/daemon/powerd]\nlogsync=sync\nempty=\n[system/daemon/powerd/dev]\n"
          "light=/sys/x\n[system/daemon/powerdx]\nother=1\n");
    KrDB* db = krOpen();
    KrKeySet* set = krKeySetNew();
    EXPECT_EQ(krGet(db, set, "system/daemon/powerd/"), 3);
    EXPECT_EQ(krKeySetSize(set), 3u);
    const KrKey* k = krLookupByName(set, "system/daemon/powerd/logsync");
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(krKeyString(k), "sync");
    EXPECT_EQ(krKeyValueSize(k), 5u);
    EXPECT_EQ(krKeyValueSize(krLookupByName(set, "system/daemon/powerd/empty")), 1u);
    EXPECT_STREQ(krKeyString(krLookupByName(set, "system/daemon/powerd/dev/light")), "/sys/x");
    EXPECT_EQ(krLookupByName(set, "system/daemon/powerdx/other"), nullptr);
    krKeySetDel(set);
    krClose(db);
}
