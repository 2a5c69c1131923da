// Revocation decisions against database fixtures, the whitelist and its invalidation, and the
// certificate utilities.
#include <certman.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestWait.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string g_root;
std::string g_dataDir;
SipcHandleStruct* g_client = nullptr;
SipcHandleStruct* g_daemon = nullptr;
std::atomic<int> g_recoverRequests{0};

SipcStatus onRecover(SipcHandleStruct*, const char*, const char* value, void*) {
    if (value && std::string(value) == "true") ++g_recoverRequests;
    return sipcErrNone;
}

void runSql(const std::string& sql, const std::vector<Bytes>& blobs = {}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((g_root + "/var/local/certman/revoked.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    for (size_t i = 0; i < blobs.size(); ++i)
        sqlite3_bind_blob(stmt, static_cast<int>(i + 1), blobs[i].data(),
                          static_cast<int>(blobs[i].size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

class CertmanEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        unsetenv("SIPC_BUS_ADDRESS");
        char dir[] = "/tmp/certmanXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_root = dir;
        std::filesystem::create_directories(g_root + "/var/local/certman");
        setenv("QZ_TEST_ROOT", g_root.c_str(), 1);
        runSql(
            "CREATE TABLE invalid_issuer (id INTEGER PRIMARY KEY, standAlone INTEGER, "
            "issuerId BLOB)");
        runSql("CREATE TABLE invalid_cert (id INTEGER, certId BLOB)");
        g_daemon = SipcOpen("com.vexo33.certmand");
        SipcRegisterStringProperty(g_daemon, "recoverDb", nullptr, onRecover, nullptr);
        g_client = SipcOpen("com.test.certclient");
        g_dataDir = g_root + "/data/certs";
        ASSERT_EQ(CertmanInit(g_client, g_dataDir.c_str()), 1);
    }
    void TearDown() override {
        CertmanDeinit();
        SipcClose(g_client);
        SipcClose(g_daemon);
        std::filesystem::remove_all(g_root);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CertmanEnvironment());

Bytes randomDigest() {
    Bytes d(32);
    RAND_bytes(d.data(), 32);
    return d;
}

int insertIssuer(const Bytes& digest, int standAlone) {
    static int next = 1;
    int id = next++;
    runSql("INSERT INTO invalid_issuer VALUES (" + std::to_string(id) + "," +
               std::to_string(standAlone) + ",?)",
           {digest});
    return id;
}

int check(const Bytes& issuer, const Bytes& serial, const Bytes* certKey = nullptr) {
    return CertmanCheckStatus(issuer.data(), serial.data(), static_cast<unsigned>(serial.size()),
                              certKey ? certKey->data() : nullptr);
}

TEST(CertmanCheck, DatabaseFixturesGiveEachDecision) {
    struct Row {
        const char* what;
        int issuerStandAlone;  // -1: issuer not in the database
        bool serialListed;
        bool certKeyRevoked;
        int expected;
        int again;  // the same question a second time
    };
    const Row rows[] = {
        {"issuer unknown", -1, false, false, 1, 0},
        {"issuer listed, serial not", 0, false, false, 0, 0},
        {"serial revoked", 0, true, false, 2, 2},
        {"issuer revoked as a whole", 1, false, false, 2, 2},
        {"certificate's own key revoked", -1, false, true, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes issuer = randomDigest(), certKey = randomDigest();
        Bytes serial = {0x12, 0x34, 0x56};
        if (row.issuerStandAlone >= 0) {
            int id = insertIssuer(issuer, row.issuerStandAlone);
            if (row.serialListed)
                runSql("INSERT INTO invalid_cert VALUES (" + std::to_string(id) + ",?)", {serial});
        }
        if (row.certKeyRevoked) insertIssuer(certKey, 1);
        EXPECT_EQ(check(issuer, serial, &certKey), row.expected);
        EXPECT_EQ(check(issuer, serial, &certKey), row.again);
    }
}

TEST(CertmanCheck, WhitelistMatchesWholeSerialsOnly) {
    Bytes issuer = randomDigest();
    EXPECT_EQ(check(issuer, {0x01, 0x02, 0xab}), 1);        // whitelisted now
    insertIssuer(issuer, 1);                                // the issuer is revoked afterwards
    EXPECT_EQ(check(issuer, {0x01, 0x02, 0xab}), 0);        // from the whitelist, no query
    EXPECT_EQ(check(issuer, {0x00, 0x01, 0x02, 0xab}), 0);  // a leading zero byte is dropped
    EXPECT_EQ(check(issuer, {0x01, 0x02}), 2);              // a prefix of a whitelisted serial
    EXPECT_EQ(check(issuer, {0x01}), 2);
}

TEST(CertmanCheck, OverfullIssuerListEmptiesTheWhitelist) {
    Bytes issuer = randomDigest();
    for (unsigned char i = 0; i < 52; ++i) EXPECT_EQ(check(issuer, {0x40, i}), 1);
    insertIssuer(issuer, 1);
    // The 52nd addition found 51 entries and emptied the list: nothing is whitelisted.
    EXPECT_EQ(check(issuer, {0x40, 0x00}), 2);
    EXPECT_EQ(check(issuer, {0x40, 51}), 2);
}

TEST(CertmanStore, WhitelistFileIsPrivateAndInvalidatedByTheDaemon) {
    Bytes issuer = randomDigest();
    EXPECT_EQ(check(issuer, {0x77}), 1);
    ASSERT_EQ(CertmanWriteToKeyFile(), 1);
    std::string file = g_dataDir + "/whitelistCerts";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(g_dataDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    gchar* text = nullptr;
    ASSERT_TRUE(g_file_get_contents(file.c_str(), &text, nullptr, nullptr));
    char* key = CertmanUtilsHexEncode(issuer.data(), 32);
    EXPECT_NE(std::string(text).find(std::string(key) + "=77;"), std::string::npos) << text;
    g_free(key);
    g_free(text);

    // The stamp is written once the whitelist is dropped; one left by an earlier test goes first.
    std::string stamp = g_dataDir + "/invalidatedTimeStamp";
    unlink(stamp.c_str());
    ASSERT_EQ(SipcCreateAndSendEventWithParameters(g_daemon, "invalidateCache", "%s", "stamp-2"),
              0u);
    ASSERT_TRUE(testwait::until([&] {
        gchar* written = nullptr;
        bool done = g_file_get_contents(stamp.c_str(), &written, nullptr, nullptr) &&
                    std::string(written) == "stamp-2";
        g_free(written);
        return done;
    }));
    EXPECT_FALSE(g_file_test(file.c_str(), G_FILE_TEST_EXISTS));
    ASSERT_TRUE(g_file_get_contents(stamp.c_str(), &text, nullptr, nullptr));
    EXPECT_STREQ(text, "stamp-2");
    g_free(text);
    ASSERT_EQ(stat(stamp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    insertIssuer(issuer, 1);
    EXPECT_EQ(check(issuer, {0x77}), 2);  // no longer whitelisted
}

TEST(CertmanCheck, BadInputAndDatabaseErrorsGiveNoAnswer) {
    Bytes issuer = randomDigest();
    EXPECT_EQ(CertmanCheckStatus(nullptr, issuer.data(), 1, nullptr), 3);
    EXPECT_EQ(CertmanCheckStatus(issuer.data(), nullptr, 1, nullptr), 3);
    int before = g_recoverRequests;
    insertIssuer(issuer, 0);
    runSql("DROP TABLE invalid_cert");
    EXPECT_EQ(check(issuer, {0x99}), 3);
    EXPECT_GT(g_recoverRequests, before);
    runSql("CREATE TABLE invalid_cert (id INTEGER, certId BLOB)");
}

// A certificate made here: serial, its own key, signed by the issuer's key.
Bytes makeCert(long serial, EVP_PKEY* key, EVP_PKEY* signer, X509** out = nullptr) {
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_sign(cert, signer, EVP_sha256());
    int size = i2d_X509(cert, nullptr);
    Bytes der(static_cast<size_t>(size));
    unsigned char* cursor = der.data();
    i2d_X509(cert, &cursor);
    if (out)
        *out = cert;
    else
        X509_free(cert);
    return der;
}

TEST(CertmanUtils, EncodingSerialsDigestsAndDerCertificates) {
    const unsigned char two[] = {0x0a, 0xff};
    char* hex = CertmanUtilsHexEncode(two, 2);
    EXPECT_STREQ(hex, "0AFF");
    g_free(hex);
    EXPECT_EQ(CertmanUtilsHexEncode(nullptr, 2), nullptr);
    EXPECT_EQ(CertmanUtilsGetSHA256(two, 0), nullptr);

    EVP_PKEY* issuerKey = EVP_EC_gen("P-256");
    EVP_PKEY* leafKey = EVP_EC_gen("P-256");
    struct SerialCase {
        long value;
        Bytes bytes;  // empty: none
    };
    const SerialCase serials[] = {{0x0105, {0x01, 0x05}}, {-5, {0x80, 0x05}}, {0, {}}};
    for (const SerialCase& c : serials) {
        X509* cert = nullptr;
        makeCert(c.value, leafKey, issuerKey, &cert);
        int length = 0;
        unsigned char* bytes = CertmanUtilsGetSerial(cert, &length);
        EXPECT_EQ(bytes ? Bytes(bytes, bytes + length) : Bytes{}, c.bytes) << c.value;
        g_free(bytes);
        X509_free(cert);
    }

    Bytes issuerDer = makeCert(1, issuerKey, issuerKey);
    Bytes leafDer = makeCert(0x4242, leafKey, issuerKey);
    EXPECT_EQ(CertmanCheckCertValidity(issuerDer.data(), static_cast<long>(issuerDer.size()),
                                       leafDer.data(), static_cast<long>(leafDer.size()), 1),
              1);
    Bytes garbage = {0x30, 0x03, 0x01};
    EXPECT_EQ(CertmanCheckCertValidity(issuerDer.data(), static_cast<long>(issuerDer.size()),
                                       garbage.data(), static_cast<long>(garbage.size()), 1),
              3);
    // The leaf's own key revoked in the database.
    X509* leaf = nullptr;
    makeCert(0x4343, leafKey, issuerKey, &leaf);
    int keyLength = 0;
    unsigned char* spki = CertmanUtilsGetSubjectPublicKey(leaf, &keyLength);
    unsigned char* digest = CertmanUtilsGetSHA256(spki, keyLength);
    insertIssuer(Bytes(digest, digest + 32), 1);
    Bytes leafDer2 = makeCert(0x4343, leafKey, issuerKey);
    EXPECT_EQ(CertmanCheckCertValidity(issuerDer.data(), static_cast<long>(issuerDer.size()),
                                       leafDer2.data(), static_cast<long>(leafDer2.size()), 1),
              2);
    EXPECT_EQ(CertmanCheckCertValidity(issuerDer.data(), static_cast<long>(issuerDer.size()),
                                       leafDer2.data(), static_cast<long>(leafDer2.size()), 0),
              1);
    g_free(digest);
    g_free(spki);
    X509_free(leaf);
    EVP_PKEY_free(issuerKey);
    EVP_PKEY_free(leafKey);
}

// A new process compares the daemon's stamp with its copy: a different stamp drops the
// whitelist file and takes the new stamp, so the start after that keeps the file.
TEST(CertmanStore, StartWithAnotherStampDropsTheWhitelistOnce) {
    std::string dir = g_root + "/data/peer";
    std::filesystem::create_directories(dir);
    std::string whitelist = dir + "/whitelistCerts";
    std::string copy = dir + "/invalidatedTimeStamp";
    std::string daemonStamp = g_root + "/var/local/certman/invalidatedTime";
    auto write = [](const std::string& path, const char* text) { std::ofstream(path) << text; };
    auto read = [](const std::string& path) {
        gchar* text = nullptr;
        std::string out = g_file_get_contents(path.c_str(), &text, nullptr, nullptr) ? text : "";
        g_free(text);
        return out;
    };
    write(daemonStamp, "new");
    write(copy, "old");
    write(whitelist, "[valid-certificates]\nAA=01;\n");
    std::string peer = std::string(CERTSTORE_TEST_PEER) + " " + dir;
    ASSERT_EQ(system(peer.c_str()), 0);
    EXPECT_EQ(read(copy), "new");
    EXPECT_FALSE(g_file_test(whitelist.c_str(), G_FILE_TEST_EXISTS) &&
                 read(whitelist).find("AA=01") != std::string::npos);

    write(whitelist, "[valid-certificates]\nAA=01;\n");
    ASSERT_EQ(system(peer.c_str()), 0);
    EXPECT_NE(read(whitelist).find("AA=01"), std::string::npos);  // the cache is valid now
    unlink(daemonStamp.c_str());
}

}  // namespace
