// Transfers submitted from several threads while the service notifies from its own threads:
// every status reaches the listener of its transfer, and a restart ends each one once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tmd_transfer.h"

namespace {

constexpr const char* kThreadsClient = "com.test.transferthreads";

// Accepts every request with a new id; the test sends notifications itself.
SipcStatus acceptRequest(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct*,
                         SipcHasharrayHandleStruct* out, void* data) {
    auto* next = static_cast<std::atomic<int>*>(data);
    int index = 0;
    SipcHasharrayAddHash(out, &index);
    SipcHasharrayPutInt(out, index, "error_code", 0);
    SipcHasharrayPutInt(out, index, "id", (*next)++);
    return sipcErrNone;
}

class CountingListener : public tmd::TransferListener {
  public:
    void onProgress(tmd::TransferStatus* status) override {
        if (status->getStatus() == 9 && status->getErrorCode() == 99) ++restarts;
        else ++progress;
    }
    void setTransfer(tmd::Transfer* transfer) override { transfer_.store(transfer); }
    tmd::Transfer* getTransfer() override { return transfer_.load(); }
    std::atomic<int> progress{0};
    std::atomic<int> restarts{0};

  private:
    std::atomic<tmd::Transfer*> transfer_{nullptr};
};

TEST(TransferThreads, ConcurrentRequestsNotificationsAndRestart) {
    unsetenv("SIPC_BUS_ADDRESS");
    std::atomic<int> nextId{1};
    SipcHandleStruct* service = SipcOpen("com.vexo33.transfer");
    SipcRegisterHasharrayProperty(service, "request_download", acceptRequest, &nextId);
    SipcHandleStruct* handle = SipcOpen(kThreadsClient);
    auto client = std::make_unique<tmd::TransferServiceImpl>(handle);
    ASSERT_TRUE(client->init());

    constexpr int kThreads = 4, kPerThread = 5, kNotes = 10;
    std::vector<CountingListener> listeners(kThreads * kPerThread);
    std::vector<std::unique_ptr<tmd::Transfer>> handles(listeners.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                size_t slot = static_cast<size_t>(t * kPerThread + i);
                tmd::TransferRequestDescImpl desc("u", nullptr, nullptr, "/tmp/t", nullptr, -1,
                                                  nullptr, nullptr, kThreadsClient, nullptr,
                                                  nullptr, nullptr, nullptr, -1, -1,
                                                  "request_download", &listeners[slot], false,
                                                  -1, nullptr);
                handles[slot].reset(client->transfer(&desc));
                ASSERT_NE(handles[slot], nullptr);
                int id = *handles[slot]->getId();
                for (int n = 0; n < kNotes; ++n) {
                    SipcHasharrayHandleStruct* a = SipcHasharrayNew(service);
                    int index = 0;
                    SipcHasharrayAddHash(a, &index);
                    SipcHasharrayPutInt(a, 0, "id", id);
                    SipcHasharrayPutInt(a, 0, "status", 5);
                    SipcHasharrayHandleStruct* reply = nullptr;
                    EXPECT_EQ(SipcAccessHasharrayProperty(service, kThreadsClient,
                                                          "transferProgressNotification", a,
                                                          &reply),
                              0u);
                    if (reply) SipcHasharrayDestroy(reply);
                    SipcHasharrayDestroy(a);
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(client->cleanup(true));
    handles.clear();
    client.reset();  // delivers what was queued, then stops
    for (const CountingListener& l : listeners) {
        EXPECT_EQ(l.progress.load(), kNotes);
        EXPECT_EQ(l.restarts.load(), 1);
    }
    SipcClose(handle);
    SipcClose(service);
}

}  // namespace
