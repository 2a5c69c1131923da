// Uploading records: batching by session, the event upload request and client, the HTTP client
// over the device's transfer service, and the factories of these parts and of the cache.
#pragma once

#include <sipc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DozoRodedirCache.h"
#include "DozoRodedirRecords.h"
#include "tmd_transfer.h"

namespace pruvet::network {

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // 200 when the request was handed over, another status when not.
    virtual int post(std::string url, std::string header, const char* body) const = 0;
};

class TmdTransferListener;

// Counts the requests whose listener is still alive, so that the client can wait for them.
class PendingUploads {
  public:
    void add();
    void done();
    bool waitIdle(int timeoutMs);

  private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int count_ = 0;
};

// Hands each upload to the transfer service as a file on disk.
class TmdClient : public HttpClient {
  public:
    TmdClient();
    ~TmdClient() override;
    TmdClient(const TmdClient&) = delete;
    TmdClient& operator=(const TmdClient&) = delete;

    int post(std::string url, std::string header, const char* body) const override;
    // Ends a finished request on a thread of its own: dequeues it, then frees the listener.
    void deleteRequest(TmdTransferListener* listener) const;

  private:
    SipcHandleStruct* handle_;
    std::shared_ptr<tmd::TransferServiceImpl> transferService_;
    std::shared_ptr<PendingUploads> pending_;
};

class TmdTransferListener : public tmd::TransferListener {
  public:
    TmdTransferListener(const TmdClient* client, std::string tempFilePath);
    ~TmdTransferListener() override;
    TmdTransferListener(const TmdTransferListener&) = delete;
    TmdTransferListener& operator=(const TmdTransferListener&) = delete;

    void onProgress(tmd::TransferStatus* status) override;
    void setTransfer(tmd::Transfer* transfer) override;
    tmd::Transfer* getTransfer() override { return transfer_; }

    // The id the transfer service gave, kept apart from the listener: the listener may be gone
    // by the time the submitter reads it.
    std::shared_ptr<std::atomic<int>> submittedId() const { return submittedId_; }

  private:
    tmd::Transfer* transfer_ = nullptr;
    const TmdClient* client_;
    std::string tempFilePath_;
    std::shared_ptr<std::atomic<int>> submittedId_;
    bool finished_ = false;  // a final status came; clean-up is under way
};

}  // namespace pruvet::network

namespace pruvet::tarvo {

class SendEventsRequest {
  public:
    virtual std::string GetSourceGroup() const = 0;
    virtual std::string SerializePayload() const = 0;

  protected:
    ~SendEventsRequest() = default;
};

class SendEventsRequestImpl : public SendEventsRequest {
  public:
    SendEventsRequestImpl(std::string sourceGroup, std::list<Json::Value> events);
    std::string GetSourceGroup() const override { return sourceGroup_; }
    std::string SerializePayload() const override;

  private:
    std::string sourceGroup_;
    std::list<Json::Value> events_;
};

class TarvoClient {
  public:
    virtual ~TarvoClient() = default;
    // 0 sent, 1 keep the records and try later, 2 failed for good.
    virtual int SendEvents(const SendEventsRequest& request) = 0;
};

class TarvoClientImpl : public TarvoClient {
  public:
    // The events service's host comes from DOZORODEDIR_EVENTS_HOST when it is set.
    TarvoClientImpl();
    TarvoClientImpl(std::shared_ptr<network::HttpClient> client, std::string endpoint);
    int SendEvents(const SendEventsRequest& request) override;
    static int outcomeOfStatus(int status);
    const std::string& endpoint() const { return endpoint_; }

  private:
    std::shared_ptr<network::HttpClient> client_;
    std::string endpoint_;
};

}  // namespace pruvet::tarvo

namespace pruvet::dozorodedir {

class DozoRodedirBatcher {
  public:
    virtual ~DozoRodedirBatcher() = default;
    virtual std::list<Json::Value> batchAndConvertToJson(
        std::shared_ptr<std::vector<Record>> records) = 0;
};

// One batch per pair of session objects, records in input order within it.
class SessionBatcher : public DozoRodedirBatcher {
  public:
    std::list<Json::Value> batchAndConvertToJson(
        std::shared_ptr<std::vector<Record>> records) override;
};

namespace factory {
std::shared_ptr<DozoRodedirBatcher> createDozoRodedirBatcher();
std::shared_ptr<tarvo::TarvoClient> createTarvoClient();
std::shared_ptr<network::HttpClient> createHttpClient();
std::shared_ptr<DozoRodedirCache> createDozoRodedirCache(std::string path, uint32_t size,
                                                         bool useSQLite);
}  // namespace factory

}  // namespace pruvet::dozorodedir
