// TLS handshakes against a loopback server whose CA, intermediate and leaf are made with the
// openssl command: revoked certificates are refused with error 23, undecided ones pass.
#include <arpa/inet.h>
#include <certman.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "tlsrevoke.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string g_dir;  // certificates, test root and data directory

void makeCertificates() {
    char dir[] = "/tmp/tlsrevokeXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    g_dir = dir;
    std::ofstream(g_dir + "/ca.ext") << "basicConstraints=critical,CA:TRUE\n"
                                        "keyUsage=critical,keyCertSign,cRLSign\n";
    std::ofstream(g_dir + "/leaf.ext") << "basicConstraints=CA:FALSE\n"
                                          "subjectAltName=IP:127.0.0.1\n";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes ";
    const std::string commands =
        "cd " + g_dir + " && " + "openssl req -x509" + key +
        "-keyout ca.key -out ca.pem -subj /CN=TestRoot -days 2 "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
        " && openssl req" +
        key +
        "-keyout int.key -out int.csr -subj /CN=TestIntermediate"
        " && openssl x509 -req -in int.csr -CA ca.pem -CAkey ca.key -set_serial 0x2001 "
        "-days 2 -extfile ca.ext -out int.pem"
        " && openssl req" +
        key +
        "-keyout leaf.key -out leaf.csr -subj /CN=127.0.0.1"
        " && openssl x509 -req -in leaf.csr -CA int.pem -CAkey int.key -set_serial 0x3001 "
        "-days 2 -extfile leaf.ext -out leaf.pem"
        " && cat leaf.pem int.pem > chain.pem) >/dev/null 2>&1";
    ASSERT_EQ(system(("(" + commands).c_str()), 0);
}

// Serves every connection with a short HTTP reply over TLS.
class TlsServer {
  public:
    TlsServer() {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx_, (g_dir + "/chain.pem").c_str());
        SSL_CTX_use_PrivateKey_file(ctx_, (g_dir + "/leaf.key").c_str(), SSL_FILETYPE_PEM);
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 4);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TlsServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);  // wakes the server's wait for a connection
        thread_.join();
        close(listener_);
        SSL_CTX_free(ctx_);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    void serve() {
        while (!stop_) {
            pollfd pfd{listener_, POLLIN, 0};
            if (poll(&pfd, 1, -1) <= 0 || stop_) continue;
            int conn = accept(listener_, nullptr, nullptr);
            if (conn < 0) continue;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, conn);
            if (SSL_accept(ssl) == 1) {
                char buffer[2048];
                SSL_read(ssl, buffer, sizeof buffer);
                const char reply[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                    "Connection: close\r\n\r\nok";
                SSL_write(ssl, reply, sizeof reply - 1);
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(conn);
        }
    }
    SSL_CTX* ctx_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Outcome {
    CURLcode code;
    long verify;
    std::string stats;
};

Outcome fetch(const std::string& url, bool withCallback, int statsSize = 512) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, (g_dir + "/ca.pem").c_str());
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    if (withCallback) curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, getRevocationSslCxtCb());
    Outcome out;
    out.code = curl_easy_perform(curl);
    out.verify = -1;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &out.verify);
    std::vector<char> stats(static_cast<size_t>(statsSize));
    get_curl_stats(curl, stats.data(), statsSize);
    out.stats = stats.data();
    curl_easy_cleanup(curl);
    return out;
}

// Digest of a certificate's public key and its serial bytes.
void keyAndSerial(const char* file, Bytes* digest, Bytes* serial) {
    FILE* f = fopen((g_dir + "/" + file).c_str(), "r");
    ASSERT_NE(f, nullptr);
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    ASSERT_NE(cert, nullptr);
    int length = 0;
    unsigned char* key = CertmanUtilsGetSubjectPublicKey(cert, &length);
    unsigned char* sha = CertmanUtilsGetSHA256(key, length);
    digest->assign(sha, sha + 32);
    unsigned char* bytes = CertmanUtilsGetSerial(cert, &length);
    serial->assign(bytes, bytes + length);
    g_free(bytes);
    g_free(sha);
    g_free(key);
    X509_free(cert);
}

TEST(TlsRevokeWithoutCertificateManager, UndecidedCertificatesPass) {
    makeCertificates();
    TlsServer server;
    Outcome out = fetch(server.url(), true);
    EXPECT_EQ(out.code, CURLE_OK) << curl_easy_strerror(out.code);
    EXPECT_EQ(out.verify, 0);
    std::filesystem::remove_all(g_dir);
}

class TlsRevoke : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        unsetenv("SIPC_BUS_ADDRESS");
        makeCertificates();
        setenv("QZ_TEST_ROOT", g_dir.c_str(), 1);
        std::filesystem::create_directories(g_dir + "/var/local/certman");
        sql("CREATE TABLE invalid_issuer (id INTEGER PRIMARY KEY, standAlone INTEGER, issuerId "
            "BLOB)");
        sql("CREATE TABLE invalid_cert (id INTEGER, certId BLOB)");
        daemon_ = SipcOpen("com.vexo33.certmand");
        client_ = SipcOpen("com.test.tlsclient");
        ASSERT_EQ(CertmanInit(client_, (g_dir + "/data").c_str()), 1);
        server_ = new TlsServer();
    }
    static void TearDownTestSuite() {
        delete server_;
        CertmanDeinit();
        SipcClose(client_);
        SipcClose(daemon_);
        std::filesystem::remove_all(g_dir);
    }

    static void sql(const std::string& text, const std::vector<Bytes>& blobs = {}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((g_dir + "/var/local/certman/revoked.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr), SQLITE_OK) << text;
        for (size_t i = 0; i < blobs.size(); ++i)
            sqlite3_bind_blob(stmt, static_cast<int>(i + 1), blobs[i].data(),
                              static_cast<int>(blobs[i].size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // The daemon invalidates every whitelist, so the next decisions come from the database.
    static void forgetWhitelist() {
        static int stampNumber = 0;
        std::string stamp = "stamp-" + std::to_string(++stampNumber);
        SipcCreateAndSendEventWithParameters(daemon_, "invalidateCache", "%s", stamp.c_str());
        std::string file = g_dir + "/data/invalidatedTimeStamp";
        EXPECT_TRUE(testwait::until([&] {
            gchar* text = nullptr;
            bool done = g_file_get_contents(file.c_str(), &text, nullptr, nullptr) && stamp == text;
            g_free(text);
            return done;
        })) << "the daemon never invalidated the caches";
    }

    static SipcHandleStruct* daemon_;
    static SipcHandleStruct* client_;
    static TlsServer* server_;
};

SipcHandleStruct* TlsRevoke::daemon_ = nullptr;
SipcHandleStruct* TlsRevoke::client_ = nullptr;
TlsServer* TlsRevoke::server_ = nullptr;

TEST_F(TlsRevoke, RevokedCertificatesOfTheChainAreRefused) {
    Bytes caKey, caSerial, intKey, intSerial, leafKey, leafSerial;
    keyAndSerial("ca.pem", &caKey, &caSerial);
    keyAndSerial("int.pem", &intKey, &intSerial);
    keyAndSerial("leaf.pem", &leafKey, &leafSerial);
    struct Row {
        const char* what;
        Bytes issuerDigest;  // empty: nothing listed
        int standAlone;
        Bytes serial;  // listed under the issuer when not empty
        bool refused;
    };
    const Row rows[] = {
        {"nothing listed", {}, 0, {}, false},
        {"leaf serial under the intermediate", intKey, 0, leafSerial, true},
        {"intermediate serial under the root", caKey, 0, intSerial, true},
        {"leaf's own key revoked", leafKey, 1, {}, true},
        {"root key revoked as issuer", caKey, 1, {}, true},
        {"another serial under the intermediate", intKey, 0, {0x30, 0x02}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sql("DELETE FROM invalid_issuer");
        sql("DELETE FROM invalid_cert");
        if (!row.issuerDigest.empty()) {
            sql("INSERT INTO invalid_issuer VALUES (1, " + std::to_string(row.standAlone) + ", ?)",
                {row.issuerDigest});
            if (!row.serial.empty()) sql("INSERT INTO invalid_cert VALUES (1, ?)", {row.serial});
        }
        forgetWhitelist();
        Outcome out = fetch(server_->url(), true);
        if (row.refused) {
            EXPECT_EQ(out.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(out.code);
            EXPECT_EQ(out.verify, X509_V_ERR_CERT_REVOKED);
        } else {
            EXPECT_EQ(out.code, CURLE_OK) << curl_easy_strerror(out.code);
            EXPECT_EQ(out.verify, 0);
        }
    }
}

TEST_F(TlsRevoke, StatisticsListElevenEntriesAndAreCutToTheBuffer) {
    Outcome out = fetch(server_->url(), true);
    ASSERT_EQ(out.code, CURLE_OK);
    EXPECT_EQ(out.stats.rfind("total(s)=", 0), 0u) << out.stats;
    EXPECT_EQ(std::count(out.stats.begin(), out.stats.end(), ','), 11);
    EXPECT_NE(out.stats.find("size_download(b)=2.00,"), std::string::npos) << out.stats;
    EXPECT_EQ(out.stats.back(), ',');
    Outcome small = fetch(server_->url(), true, 20);
    EXPECT_EQ(small.stats.size(), 19u);
    EXPECT_EQ(small.stats, out.stats.substr(0, 9) + small.stats.substr(9));
}

}  // namespace
