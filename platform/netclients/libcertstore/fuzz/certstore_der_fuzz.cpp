// Any bytes as a certificate and its issuer go through the DER check and, when they parse, the
// revocation decision over a database and whitelist of the harness's own; the same bytes also
// go straight to the decision as an issuer digest and a serial.
#include <FuzzScratch.h>
#include <certman.h>
#include <sqlite3.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kDigestSize = 32;

// The revocation database the daemon would keep: one issuer revoked as a whole, one with a
// revoked serial, and one certificate key; digests are fixed patterns so inputs can reach them.
bool writeRevocationDb(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const char* sql =
        "CREATE TABLE invalid_issuer (id INTEGER PRIMARY KEY, standAlone INTEGER, issuerId BLOB);"
        "CREATE TABLE invalid_cert (id INTEGER, certId BLOB);"
        "INSERT INTO invalid_issuer VALUES (1, 1, zeroblob(32));"
        "INSERT INTO invalid_issuer VALUES (2, 0, x'"
        "0101010101010101010101010101010101010101010101010101010101010101');"
        "INSERT INTO invalid_cert VALUES (2, x'0102');"
        "INSERT INTO invalid_cert VALUES (0, x'"
        "0202020202020202020202020202020202020202020202020202020202020202');";
    bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Opens the library once over a store in the scratch folder, on the in-process bus with a
// daemon handle to subscribe to. Null when that fails, so the harness finds the fault at once.
bool initialiseOnce() {
    static const bool ready = [] {
        unsetenv("SIPC_BUS_ADDRESS");
        const std::string root = fuzzscratch::file("root");
        std::error_code error;
        std::filesystem::create_directories(root + "/var/local/certman", error);
        if (error || !writeRevocationDb(root + "/var/local/certman/revoked.db")) return false;
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        static SipcHandleStruct* daemon = SipcOpen("com.vexo33.certmand");
        static SipcHandleStruct* client = SipcOpen("com.test.certfuzz");
        return daemon && client && CertmanInit(client, (root + "/data").c_str()) == 1;
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!initialiseOnce()) abort();
    // The first byte splits the input into the certificate and its issuer.
    if (size < 2) return 0;
    size_t split = 1 + (data[0] * (size - 1)) / 256;
    const unsigned char* cert = data + 1;
    long certSize = static_cast<long>(split - 1);
    const unsigned char* issuer = data + split;
    long issuerSize = static_cast<long>(size - split);
    CertmanCheckCertValidity(issuer, issuerSize, cert, certSize, data[0] & 1);

    // The rest as the decision's own inputs: digest, optional key digest, then the serial.
    if (size >= 1 + kDigestSize + 1) {
        const unsigned char* digest = data + 1;
        const bool withKey = size >= 1 + 2 * kDigestSize + 1 && (data[0] & 2);
        const unsigned char* key = withKey ? data + 1 + kDigestSize : nullptr;
        size_t serialAt = 1 + (withKey ? 2 : 1) * kDigestSize;
        CertmanCheckStatus(digest, data + serialAt, static_cast<unsigned>(size - serialAt), key);
    }
    return 0;
}
