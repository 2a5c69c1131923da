// The transfer client against a fake transfer service: requests, replies, notifications,
// restart, the processor's clean-up of unknown ids and its stop.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "TestWait.h"
#include "fake_transfer_service.h"
#include "loopback_http.h"
#include "tmd_transfer.h"

namespace {

using tmd_testing::FakeTransferService;
using tmd_testing::RecordedRequest;

constexpr const char* kClientName = "com.test.transferclient";

// What a listener kept of one status.
struct Seen {
    int id = 0, status = 0, error = 0, deferral = 0, transferTime = 0;
    bool detail = false;
    int responseCode = 0, bytes = 0, total = 0;
    std::string body, contentType, etag, deleteReason;
};

class RecordingListener : public tmd::TransferListener {
  public:
    void onProgress(tmd::TransferStatus* status) override {
        Seen s;
        s.id = status->getId();
        s.status = status->getStatus();
        s.error = status->getErrorCode();
        s.deferral = status->getDeferralCode();
        s.transferTime = status->getTransferTime();
        if (status->getServerResponseBody()) s.body = status->getServerResponseBody();
        if (auto* d = dynamic_cast<tmd::TransferDetailStatusImpl*>(status)) {
            s.detail = true;
            s.responseCode = d->getResponseCode();
            s.bytes = d->getByteTransferred();
            s.total = d->getTotalLength();
            auto text = [d](const char* name) {
                auto* v = static_cast<const char*>(g_hash_table_lookup(d->getHeaders(), name));
                return v ? std::string(v) : std::string();
            };
            s.contentType = text("Content-Type");
            s.etag = text("ETag");
            if (d->getDeleteReason()) s.deleteReason = d->getDeleteReason();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(s);
        changed_.notify_all();
    }
    void setTransfer(tmd::Transfer* transfer) override { transfer_ = transfer; }
    tmd::Transfer* getTransfer() override { return transfer_; }

    // Waits until at least n statuses arrived (or the hang guard ran out); returns them.
    std::vector<Seen> waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        testwait::on(changed_, lock, [&] { return seen_.size() >= n; });
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
    tmd::Transfer* transfer_ = nullptr;
};

class TransferClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("SIPC_BUS_ADDRESS");
        fake_ = std::make_unique<FakeTransferService>();
        handle_ = SipcOpen(kClientName);
        ASSERT_NE(handle_, nullptr);
        client_ = std::make_unique<tmd::TransferServiceImpl>(handle_);
        ASSERT_TRUE(client_->init());
    }
    void TearDown() override {
        fake_.reset();  // finishes its transfers before the client goes
        handles_.clear();
        client_.reset();
        SipcClose(handle_);
    }

    // Submits a request of the given type; the handle stays the test's.
    tmd::Transfer* submit(RecordingListener& listener, const char* type, const char* url,
                          const char* path, bool detail, const char* excluded = nullptr,
                          int priority = 5, GHashTable* headers = nullptr,
                          const char* body = nullptr) {
        tmd::TransferRequestDescImpl desc(url, "none", "POST", path, "cat", priority, "bulk",
                                          headers, kClientName, excluded, "key-1", "cd", body, 10,
                                          -1, type, &listener, detail, -1, nullptr);
        tmd::Transfer* t = client_->transfer(&desc);
        if (t) handles_.emplace_back(t);
        return t;
    }

    // Has the fake tell the client of a status of one transfer.
    SipcStatus notifyStatus(int id, int status) {
        SipcHasharrayHandleStruct* a = SipcHasharrayNew(fake_->handle());
        int index = 0;
        SipcHasharrayAddHash(a, &index);
        SipcHasharrayPutInt(a, 0, "id", id);
        SipcHasharrayPutInt(a, 0, "status", status);
        SipcStatus result = fake_->notify(kClientName, a);
        SipcHasharrayDestroy(a);
        return result;
    }

    RecordedRequest lastRequest() {
        auto all = fake_->requests();
        return all.empty() ? RecordedRequest{} : all.back();
    }

    std::unique_ptr<FakeTransferService> fake_;
    SipcHandleStruct* handle_ = nullptr;
    std::unique_ptr<tmd::TransferServiceImpl> client_;
    std::vector<std::unique_ptr<tmd::Transfer>> handles_;
};

TEST_F(TransferClientTest, RequestKeysFollowTypeTransportsAndOmittedValues) {
    fake_->setPerform(false);
    struct Row {
        const char* type;
        const char* excluded;
        int priority;
        bool dest;      // "dest" rather than "source", "source_command" and "method"
        int any;        // transport_any, -1 when absent
        int wan, wifi;  // -1 when absent
    };
    const Row rows[] = {
        {"request_download", nullptr, 5, true, 1, -1, -1},
        {"request_download", "", 5, true, 1, -1, -1},
        {"request_upload", "WAN,WIFI", -1, false, -1, 0, 0},
        {"request_upload", "WAN", 3, false, -1, 0, 1},
        {"request_download", "ETHERNET", 3, true, -1, 1, 1},
    };
    GHashTable* extra = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(extra, const_cast<char*>("X-Extra"), const_cast<char*>("one"));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + (row.excluded ? row.excluded : "(none)"));
        RecordingListener listener;
        ASSERT_NE(submit(listener, row.type, "http://127.0.0.1:9/x", "/tmp/x", false, row.excluded,
                         row.priority, extra),
                  nullptr);
        RecordedRequest r = lastRequest();
        EXPECT_EQ(r.property, row.type);
        auto has = [&r](const char* key) { return r.keys.count(key) == 1; };
        auto number = [&r](const char* key) {
            return r.keys.count(key) ? r.keys.at(key).number : -1;
        };
        EXPECT_EQ(has("dest"), row.dest);
        EXPECT_EQ(has("source"), !row.dest);
        EXPECT_EQ(has("source_command"), !row.dest);
        EXPECT_EQ(has("method"), !row.dest);
        EXPECT_EQ(number("transport_any"), row.any);
        EXPECT_EQ(number("transport_wan"), row.wan);
        EXPECT_EQ(number("transport_wifi"), row.wifi);
        EXPECT_EQ(number("priority"), row.priority);
        EXPECT_FALSE(has("use_wan_proxy"));    // -1 is left out
        EXPECT_FALSE(has("expiry_time_due"));  // -1 is left out
        EXPECT_FALSE(has("fallback_url"));     // absent text is left out
        EXPECT_EQ(r.keys["notify_pub"].text, kClientName);
        EXPECT_EQ(r.keys["notify_prop"].text, "transferProgressNotification");
        const std::string& headers = r.keys["extra_headers"].text;
        const std::string line = "X-Extra:one\n";  // after the standard headers
        ASSERT_GE(headers.size(), line.size());
        EXPECT_EQ(headers.substr(headers.size() - line.size()), line);
    }
    g_hash_table_destroy(extra);
}

TEST_F(TransferClientTest, DownloadAndUploadOverHttpReachTheirListeners) {
    tmd_testing::LoopbackHttp server("hello from the loopback server");
    char dir[] = "/tmp/tmdXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string dest = std::string(dir) + "/file.txt";

    RecordingListener downloads;
    tmd::Transfer* t =
        submit(downloads, "request_download", server.url("/file").c_str(), dest.c_str(), true);
    ASSERT_NE(t, nullptr);
    int id = *t->getId();
    EXPECT_GT(id, 0);
    EXPECT_TRUE(t->hasDetailTransfer());
    auto seen = downloads.waitFor(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, 4);
    EXPECT_EQ(seen[0].contentType, "text/plain");
    EXPECT_EQ(seen[1].status, 5);
    EXPECT_EQ(seen[1].bytes, 30);
    const Seen& done = seen[2];
    EXPECT_TRUE(done.detail);
    EXPECT_EQ(done.status, 8);
    EXPECT_EQ(done.responseCode, 200);
    EXPECT_EQ(done.total, 30);
    EXPECT_EQ(done.bytes, 30);  // taken from the total length
    EXPECT_EQ(done.etag, "\"v1\"");
    std::ifstream in(dest);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "hello from the loopback server");

    EXPECT_TRUE(client_->dequeue(t, false));
    EXPECT_EQ(client_->getTransferListener(id), nullptr);
    EXPECT_EQ(lastRequest().property, "dequeue");
    EXPECT_EQ(lastRequest().keys["id"].number, id);

    RecordingListener uploads;
    ASSERT_NE(submit(uploads, "request_upload", server.url("/post").c_str(), "/dev/null", false,
                     nullptr, 5, nullptr, "posted body"),
              nullptr);
    auto up = uploads.waitFor(3);
    ASSERT_EQ(up.size(), 3u);
    EXPECT_FALSE(up[2].detail);
    EXPECT_EQ(up[2].status, 8);
    EXPECT_EQ(up[2].body, "hello from the loopback server");
    EXPECT_EQ(server.lastRequestBody(), "posted body");
    unlink(dest.c_str());
    rmdir(dir);
}

TEST_F(TransferClientTest, RefusedRequestGivesNoHandleAndNoEntry) {
    fake_->setPerform(false);
    fake_->setReplyError(5);
    RecordingListener listener;
    EXPECT_EQ(submit(listener, "request_download", "http://127.0.0.1:9/", "/tmp/y", false),
              nullptr);
    EXPECT_EQ(listener.getTransfer(), nullptr);
    EXPECT_EQ(client_->getTransferListener(1), nullptr);
}

// Notifications the fake sets directly, and what the listener gets.
TEST_F(TransferClientTest, NotificationsMapToStatusesByListenerKind) {
    fake_->setPerform(false);
    RecordingListener plain, detail;
    ASSERT_NE(submit(plain, "request_download", "u", "/tmp/p", false), nullptr);
    ASSERT_NE(submit(detail, "request_download", "u", "/tmp/d", true), nullptr);
    int plainId = *plain.getTransfer()->getId();
    int detailId = *detail.getTransfer()->getId();

    struct Row {
        const char* what;
        bool toDetail;
        int status;
        int hashes;
        bool withDeferral;
        SipcStatus result;
        bool delivered;
        int deferral;  // expected when delivered
    };
    const Row rows[] = {
        {"plain success without headers", false, 8, 2, false, 0, true, 6},
        {"detail success without headers", true, 8, 2, false, 0, false, 0},
        {"detail headers without headers", true, 4, 1, false, 0, false, 0},
        {"detail removed", true, 1000, 1, false, 0, true, 6},
        {"detail unknown status", true, 42, 1, false, 12, false, 0},
        {"detail deferral without code", true, 6, 1, false, 0, true, 17},
        {"detail deferral with code", true, 6, 3, true, 0, true, 3},
        {"plain deferral without code", false, 6, 1, false, 0, true, 6},
        {"detail failure", true, 9, 1, false, 0, true, 6},
        {"plain intermediate", false, 2, 1, false, 0, true, 6},
    };
    size_t plainCount = 0, detailCount = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SipcHasharrayHandleStruct* a = SipcHasharrayNew(fake_->handle());
        int index = 0;
        for (int i = 0; i < row.hashes; ++i) SipcHasharrayAddHash(a, &index);
        SipcHasharrayPutInt(a, 0, "id", row.toDetail ? detailId : plainId);
        SipcHasharrayPutInt(a, 0, "status", row.status);
        SipcHasharrayPutInt(a, 0, "error_code", 7);
        SipcHasharrayPutString(a, 0, "delete_reason", "user");
        if (row.withDeferral) SipcHasharrayPutInt(a, 0, "deferral_code", 3);
        EXPECT_EQ(fake_->notify(kClientName, a), row.result);
        SipcHasharrayDestroy(a);
        RecordingListener& l = row.toDetail ? detail : plain;
        size_t& count = row.toDetail ? detailCount : plainCount;
        if (row.delivered) ++count;
        auto seen = l.waitFor(count);
        ASSERT_EQ(seen.size(), count);
        if (!row.delivered) continue;
        const Seen& s = seen.back();
        EXPECT_EQ(s.detail, row.toDetail);
        EXPECT_EQ(s.status, row.status);
        EXPECT_EQ(s.deferral, row.deferral);
        if (row.status == 1000) {
            EXPECT_EQ(s.deleteReason, "user");
            EXPECT_EQ(s.error, 0);  // a removal carries only its reason
            EXPECT_EQ(s.responseCode, -1);
        }
        if (row.status == 9) {
            EXPECT_EQ(s.error, 7);
            EXPECT_EQ(s.deleteReason, "user");
        }
    }

    // An id without listener is dropped; a notification from another service is refused.
    SipcHasharrayHandleStruct* a = SipcHasharrayNew(fake_->handle());
    int index = 0;
    SipcHasharrayAddHash(a, &index);
    SipcHasharrayPutInt(a, 0, "id", 999);
    SipcHasharrayPutInt(a, 0, "status", 8);
    EXPECT_EQ(fake_->notify(kClientName, a), 0u);
    SipcHasharrayPutInt(a, 0, "id", plainId);
    SipcHandleStruct* impostor = SipcOpen("com.test.impostor");
    SipcHasharrayHandleStruct* reply = nullptr;
    EXPECT_EQ(SipcAccessHasharrayProperty(impostor, kClientName, "transferProgressNotification", a,
                                          &reply),
              12u);
    SipcClose(impostor);
    SipcHasharrayDestroy(a);
    // Statuses reach the listeners in order: once a later one has come, neither came before it.
    ASSERT_EQ(notifyStatus(plainId, 2), 0u);
    auto seen = plain.waitFor(plainCount + 1);
    ASSERT_EQ(seen.size(), plainCount + 1);
    EXPECT_EQ(seen.back().status, 2);
}

TEST_F(TransferClientTest, RestartEndsEveryActiveTransferWithAPlainFailure) {
    fake_->setPerform(false);
    RecordingListener plain, detail;
    ASSERT_NE(submit(plain, "request_download", "u", "/tmp/p", false), nullptr);
    ASSERT_NE(submit(detail, "request_upload", "u", "/tmp/d", true), nullptr);
    EXPECT_FALSE(client_->cleanup(false));

    // Statuses reach the listeners in order: the restart's is the first each listener sees.
    ASSERT_EQ(fake_->announceRestart(), 0u);
    for (RecordingListener* l : {&plain, &detail}) {
        auto seen = l->waitFor(1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].detail);
        EXPECT_EQ(seen[0].status, 9);
        EXPECT_EQ(seen[0].error, 99);
        EXPECT_EQ(seen[0].id, *l->getTransfer()->getId());
        EXPECT_NE(client_->getTransferListener(seen[0].id), nullptr);  // entries stay
    }
    // Exactly one each: a later status is the next one the listener sees.
    ASSERT_EQ(notifyStatus(*detail.getTransfer()->getId(), 9), 0u);
    auto seen = detail.waitFor(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].detail);
    EXPECT_EQ(seen[1].status, 9);
}

TEST_F(TransferClientTest, ProcessorObliteratesIdsWithoutListener) {
    ASSERT_TRUE(client_->getTransferStatusProcessor()->enqueueTransferStatus(
        new tmd::TransferStatusImpl(777, 5, 0, 6, nullptr, -1)));
    EXPECT_FALSE(client_->getTransferStatusProcessor()->enqueueTransferStatus(nullptr));
    ASSERT_TRUE(testwait::until([&] { return !fake_->requests().empty(); }));
    RecordedRequest r = lastRequest();
    EXPECT_EQ(r.property, "obliterate");
    EXPECT_EQ(r.keys["id"].number, 777);
}

TEST_F(TransferClientTest, DestroyingTheClientDeliversWhatWasQueued) {
    fake_->setPerform(false);
    RecordingListener listener;
    ASSERT_NE(submit(listener, "request_download", "u", "/tmp/p", false), nullptr);
    int id = *listener.getTransfer()->getId();
    client_->lockTransferListenerMap();  // holds the processor until everything is queued
    for (int i = 0; i < 40; ++i)
        client_->getTransferStatusProcessor()->enqueueTransferStatus(
            new tmd::TransferStatusImpl(id, 5, 0, 6, nullptr, i));
    client_->unlockTransferListenerMap();
    handles_.clear();
    client_.reset();
    auto seen = listener.waitFor(40);
    ASSERT_EQ(seen.size(), 40u);
    EXPECT_EQ(seen.back().transferTime, 39);
}

TEST_F(TransferClientTest, ModifyRequestCarriesOnlyTheChangedSettings) {
    fake_->setPerform(false);
    tmd::TransferModifyRequestDesc change(12, -1, "bulk", kClientName, "WIFI", "cd", 30);
    EXPECT_TRUE(client_->modifyTransferRequest(&change));
    RecordedRequest r = lastRequest();
    EXPECT_EQ(r.property, "modify");
    EXPECT_EQ(r.keys["id"].number, 12);
    EXPECT_EQ(r.keys.count("priority"), 0u);
    EXPECT_EQ(r.keys["notify_progress_interval"].number, 30);
    EXPECT_EQ(r.keys["transport_wan"].number, 1);
    EXPECT_EQ(r.keys["transport_wifi"].number, 0);
    EXPECT_EQ(r.keys["notify_prop"].text, "transferProgressNotification");

    fake_->setReplyError(3);
    EXPECT_FALSE(client_->modifyTransferRequest(&change));
    tmd::TransferModifyRequestDesc noPublisher(12, 1, "bulk", nullptr, nullptr, nullptr, 1);
    EXPECT_FALSE(client_->modifyTransferRequest(&noPublisher));
    EXPECT_FALSE(client_->modifyTransferRequest(nullptr));
    EXPECT_EQ(client_->transfer(nullptr), nullptr);
    EXPECT_FALSE(client_->dequeue(static_cast<tmd::Transfer*>(nullptr), false));
}

}  // namespace
