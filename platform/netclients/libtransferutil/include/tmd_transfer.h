// Client classes of the device's transfer service: requests, handles, statuses and listeners.
#pragma once

#include <glib.h>
#include <pthread.h>
#include <semaphore.h>
#include <sipc.h>
#include <sipc_object.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace tmd {

// Service, properties and events of the transfer service protocol.
inline constexpr const char* kTransferServiceName = "com.vexo33.transfer";
// TransferServiceImpl registers this property and refuses notifications under other names. Both
// request descriptions write the same name as notify_prop, so the two sides must change together.
inline constexpr const char* kNotifyProperty = "transferProgressNotification";
inline constexpr const char* kReadyEvent = "tmdReady";
// A request of this type has its path written as the destination. Other types, and an absent type,
// have it written as the source.
inline constexpr const char* kDownloadRequest = "request_download";
inline constexpr int kStopSentinelId = -1000;
// terminateTransfers puts this error code into the statuses it makes when the transfer service
// reports ready again.
inline constexpr int kRestartErrorCode = 99;

class Transfer {
  public:
    virtual int* getId() = 0;
    virtual void setId(int* id) = 0;
    virtual void setDetailTransfer(bool detail) = 0;
    virtual bool hasDetailTransfer() = 0;
    virtual ~Transfer() = default;
};

// The handle that transfer() returns and also gives to the listener. It reads its id through a
// pointer into the listener table, so the id can be read just as long as that table entry exists.
class TransferImpl : public Transfer {
  public:
    TransferImpl() = default;
    explicit TransferImpl(int* id) : id_(id) {}
    int* getId() override { return id_; }
    void setId(int* id) override { id_ = id; }
    void setDetailTransfer(bool detail) override { detail_ = detail; }
    // getCbResponseType reads this flag for each notification to choose between a plain status (1)
    // and a detailed one (2).
    bool hasDetailTransfer() override { return detail_; }

  private:
    int* id_ = nullptr;  // the listener table's key cell, not owned
    bool detail_ = false;
};

// What a listener receives about one transfer. The status is built from a notification or by
// terminateTransfers, and is then handed over to the status processor, which owns it from there.
class TransferStatus {
  public:
    virtual int32_t getId() = 0;
    virtual int32_t getStatus() = 0;
    virtual int32_t getErrorCode() = 0;
    virtual int32_t getDeferralCode() = 0;
    virtual const char* getServerResponseBody() = 0;
    virtual int32_t getTransferTime() = 0;
    virtual ~TransferStatus() = default;
};

class TransferStatusImpl : public TransferStatus {
  public:
    explicit TransferStatusImpl(int32_t id);
    TransferStatusImpl(int32_t id, int32_t status, int32_t errorCode, int32_t deferralCode,
                       const char* body, int32_t transferTime);
    // Copying is forbidden because two objects would otherwise hold the same body_ pointer, while
    // each regards it as its own text.
    TransferStatusImpl(const TransferStatusImpl&) = delete;
    TransferStatusImpl& operator=(const TransferStatusImpl&) = delete;
    int32_t getId() override { return id_; }
    int32_t getStatus() override { return status_; }
    int32_t getErrorCode() override { return errorCode_; }
    int32_t getDeferralCode() override { return deferralCode_; }
    const char* getServerResponseBody() override { return body_; }
    int32_t getTransferTime() override { return transferTime_; }
    ~TransferStatusImpl() override;

  private:
    int32_t id_;
    int32_t status_ = 0;
    int32_t errorCode_ = 0;
    // This default differs from the fallback for notifications: a plain status whose notification
    // lacks deferral_code is built with 6, and 17 is used for detailed status 6.
    int32_t deferralCode_ = 17;
    char* body_ = nullptr;  // own copy
    // The value -1 stands for an unknown time, as it does when a notification carries no
    // transfer_time.
    int32_t transferTime_ = -1;
};

// Adds the response headers, rates and failure details to the plain status. Numbers that the
// notification did not carry, or that do not apply to its status, arrive as -1, and such texts
// arrive as null.
class TransferDetailStatusImpl : public TransferStatusImpl {
  public:
    // Takes the header table (string to string, owning its texts); copies every text.
    TransferDetailStatusImpl(int32_t id, int32_t status, int32_t responseCode, GHashTable* headers,
                             int32_t bytesTransferred, int32_t totalLength, int32_t overallRate,
                             int32_t currentRate, int32_t deferralCode, int32_t errorCode,
                             int32_t numServerFailures, const char* body, const char* clientData,
                             const char* errorServer, const char* deleteReason,
                             int32_t transferTime);
    ~TransferDetailStatusImpl() override;
    int32_t getResponseCode() const { return responseCode_; }
    // The table belongs to the status, so a caller must not destroy it or keep it longer than the
    // status. It may be empty, since some statuses are built without response headers.
    GHashTable* getHeaders() const { return headers_; }
    int32_t getByteTransferred() const { return bytesTransferred_; }
    int32_t getTotalLength() const { return totalLength_; }
    int32_t getOverallTransferRate() const { return overallRate_; }
    int32_t getCurrentTransferRate() const { return currentRate_; }
    int32_t getNumServerFailure() const { return numServerFailures_; }
    // The returned text lives inside the status and goes away with it; a listener that needs it
    // longer must make a copy.
    const char* getClientData() const { return clientData_; }
    const char* getErrorServerName() const { return errorServer_; }
    const char* getDeleteReason() const { return deleteReason_; }

  private:
    int32_t responseCode_;
    GHashTable* headers_;
    int32_t bytesTransferred_;
    int32_t totalLength_;
    int32_t overallRate_;
    int32_t currentRate_;
    int32_t numServerFailures_;
    char* clientData_;
    char* errorServer_;
    char* deleteReason_;
};

// Receives the statuses of a transfer. The service stores the bare pointer and does not delete it,
// so the listener must outlive its entry in the listener table, which dequeue() removes.
class TransferListener {
  public:
    virtual void onProgress(TransferStatus* status) = 0;
    // transfer() calls this while it holds the listener lock. An implementation must not call back
    // into methods that take the lock, such as dequeue(), because the semaphore is not recursive
    // and the call would wait forever.
    virtual void setTransfer(Transfer* transfer) = 0;
    // Also called under the listener lock, from getCbResponseType. A null result makes the service
    // treat the notification as having no listener.
    virtual Transfer* getTransfer() = 0;
    virtual ~TransferListener() = default;
};

class TransferRequestDesc {
  public:
    // Writes the request into the hash at index, which the caller has already added. Returns 0, or
    // sipcErrInvalidArg for a null array.
    virtual int createTransferRequest(SipcHasharrayHandleStruct* array, int index) = 0;
    virtual const char* getUrl() = 0;
    virtual const char* getAuthenticationType() = 0;
    virtual int32_t getPriority() = 0;
    virtual const char* getPath() = 0;
    virtual int32_t getProgressNotificationInterval() = 0;
    virtual const char* getDuplicationKey() = 0;
    virtual const char* getExcludedTransports() = 0;
    virtual TransferListener* getTransferListener() = 0;
    // This text is used as the name of the property to which transfer() posts the request, so it
    // chooses the operation as well as the fields.
    virtual const char* getTransferRequestType() = 0;
    virtual const char* getPostRequestBody() = 0;
    // transfer() copies this flag into the handle, where it decides which kind of status object
    // later notifications become.
    virtual bool hasDetailTransfer() = 0;
    virtual const char* getFallbackUrl() = 0;
    virtual int32_t getSecondsDueForExpiration() = 0;
    virtual ~TransferRequestDesc() = default;
};

// Keeps pointers to the texts and the header table; the caller keeps them alive until the
// request has been handed to the transfer service.
class TransferRequestDescImpl : public TransferRequestDesc {
  public:
    TransferRequestDescImpl(const char* url, const char* authenticationType, const char* method,
                            const char* path, const char* sourceCommand, int32_t priority,
                            const char* parallelClass, GHashTable* additionalHeaders,
                            const char* publisher, const char* excludedTransports,
                            const char* duplicationKey, const char* clientData,
                            const char* postRequestBody, int32_t notificationInterval,
                            int32_t useWanProxy, const char* requestType,
                            TransferListener* listener, bool detailTransfer,
                            int32_t secondsDueForExpiration, const char* fallbackUrl);

    int createTransferRequest(SipcHasharrayHandleStruct* array, int index) override;
    const char* getUrl() override { return url_; }
    const char* getAuthenticationType() override { return authenticationType_; }
    int32_t getPriority() override { return priority_; }
    const char* getPath() override { return path_; }
    int32_t getProgressNotificationInterval() override { return notificationInterval_; }
    const char* getDuplicationKey() override { return duplicationKey_; }
    const char* getExcludedTransports() override { return excludedTransports_; }
    TransferListener* getTransferListener() override { return listener_; }
    const char* getTransferRequestType() override { return requestType_; }
    const char* getPostRequestBody() override { return postRequestBody_; }
    bool hasDetailTransfer() override { return detailTransfer_; }
    const char* getFallbackUrl() override { return fallbackUrl_; }
    int32_t getSecondsDueForExpiration() override { return secondsDueForExpiration_; }

    // Each leaves out an absent text or the integer -1.
    int addStringHashKey(SipcHasharrayHandleStruct* array, int index, const char* name,
                         const char* value);
    // Since -1 means absent here, the value -1 itself cannot be sent. Other negative numbers are
    // written as they are.
    int addIntHashKey(SipcHasharrayHandleStruct* array, int index, const char* name, int value);
    void setTransportMethod(SipcHasharrayHandleStruct* array, int index);
    // The argument points to a heap text or to null. The text may be freed and replaced by a
    // longer one, so the caller must free what the pointer holds afterwards, not the text it
    // passed in.
    void appendAdditionalHeaders(char** text);
    // Static, with three untyped pointers, because g_hash_table_foreach calls it for each name and
    // value; the last pointer carries the char** being extended.
    static void appendHeaders(gpointer name, gpointer value, gpointer text);

  private:
    // Used in place of sipc_ by the methods that write fields, so that an instance missing at
    // construction is looked up again.
    sipc::Sipc* bus();

    const char* url_;
    const char* authenticationType_;
    const char* method_;
    const char* path_;
    const char* sourceCommand_;
    int32_t priority_;
    const char* parallelClass_;
    GHashTable* additionalHeaders_;
    const char* publisher_;
    const char* excludedTransports_;
    const char* duplicationKey_;
    const char* clientData_;
    const char* postRequestBody_;
    int32_t notificationInterval_;
    int32_t useWanProxy_;
    const char* requestType_;
    TransferListener* listener_;
    bool detailTransfer_;
    int32_t secondsDueForExpiration_;
    const char* fallbackUrl_;
    const char* notifyProperty_ = kNotifyProperty;
    sipc::Sipc* sipc_;
};

// A change to a queued transfer; a priority or interval below 0 leaves that setting unchanged.
class TransferModifyRequestDesc {
  public:
    // Keeps the pointers without copying the texts, so they must stay alive until
    // createTransferRequest has written them.
    TransferModifyRequestDesc(int32_t id, int32_t priority, const char* parallelClass,
                              const char* publisher, const char* excludedTransports,
                              const char* clientData, int32_t notificationInterval);
    int createTransferRequest(SipcHasharrayHandleStruct* array, int index);
    int addStringHashKey(SipcHasharrayHandleStruct* array, int index, const char* name,
                         const char* value);
    // Writes every value it is given, -1 included, unlike the method of the same name in
    // TransferRequestDescImpl. The test for a negative priority or interval is therefore made by
    // createTransferRequest.
    int addIntHashKey(SipcHasharrayHandleStruct* array, int index, const char* name, int value);
    void setTransportMethod(SipcHasharrayHandleStruct* array, int index);
    int32_t getPriority() const { return priority_; }
    int32_t getProgressNotificationInterval() const { return notificationInterval_; }
    const char* getExcludedTransports() const { return excludedTransports_; }
    const char* getProgressNotificationPublisher() const { return publisher_; }

  private:
    int32_t id_;
    int32_t priority_;
    const char* parallelClass_;
    const char* publisher_;
    const char* excludedTransports_;
    const char* clientData_;
    int32_t notificationInterval_;
    const char* notifyProperty_ = kNotifyProperty;
};

class TransferStatusProcessor {
  public:
    // Takes ownership of the status; false for an absent status or a missing queue.
    virtual bool enqueueTransferStatus(TransferStatus* status) = 0;
    // TransferServiceImpl::init calls this before it registers its callbacks, and gives up if it
    // returns false.
    virtual bool init() = 0;
    virtual ~TransferStatusProcessor() = default;
};

class TransferService {
  public:
    virtual bool init() = 0;
    // Returns null when the request is refused or cannot be sent. The description must name a
    // listener.
    virtual Transfer* transfer(TransferRequestDesc* desc) = 0;
    virtual bool modifyTransferRequest(TransferModifyRequestDesc* desc) = 0;
    virtual bool dequeue(Transfer* transfer, bool obliterate) = 0;
    // Obliterate changes just the name of the request sent to the service; the local listener
    // entry is removed in both cases once a reply has come.
    virtual bool dequeue(int id, bool obliterate) = 0;
    // Without force it refuses while listeners are registered. With force it queues a final status
    // for each of them and leaves the table as it is.
    virtual bool cleanup(bool force) = 0;
    // Takes no lock, so a caller that runs beside transfer() or dequeue() must hold the listener
    // lock.
    virtual TransferListener* getTransferListener(int id) = 0;
    virtual sipc::Sipc* getSipcService() = 0;
    virtual void setSipcService(sipc::Sipc* sipc) = 0;
    virtual SipcHandleStruct* getSipcHandle() = 0;
    virtual void setSipcHandle(SipcHandleStruct* handle) = 0;
    virtual TransferStatusProcessor* getTransferStatusProcessor() = 0;
    virtual void setTransferStatusProcessor(TransferStatusProcessor* processor) = 0;
    virtual ~TransferService() = default;
};

class TransferServiceImpl;

// A blocking queue of statuses, many producers and one consumer.
class TransferStatusQueue {
  public:
    void push(TransferStatus* status);
    TransferStatus* pop();     // waits for a status
    TransferStatus* tryPop();  // null when empty

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TransferStatus*> items_;
};

class TransferStatusProcessorImpl : public TransferStatusProcessor {
  public:
    // Keeps a plain pointer to the client, so the client must still be whole while the processor
    // exists. ~TransferServiceImpl deletes the processor before its table and semaphore for this
    // reason.
    explicit TransferStatusProcessorImpl(TransferServiceImpl* client) : client_(client) {}
    TransferStatusProcessorImpl(const TransferStatusProcessorImpl&) = delete;
    TransferStatusProcessorImpl& operator=(const TransferStatusProcessorImpl&) = delete;
    bool enqueueTransferStatus(TransferStatus* status) override;
    bool init() override;
    // Stops the thread after every status queued before has been delivered.
    ~TransferStatusProcessorImpl() override;

    int createThread(TransferServiceImpl* client);
    // Has the form of a pthread start routine, hence static with the client passed as an untyped
    // pointer.
    static void* handleTransferStatus(void* client);

  private:
    std::unique_ptr<TransferStatusQueue> queue_;
    TransferServiceImpl* client_;
    pthread_t thread_{};
};

// Connects callers, the bus callbacks and the status processor. Requests add or remove listener
// entries under one semaphore, and the callbacks consult the same table to decide what to build
// from a notification. init() must succeed before requests are made, since it creates that
// semaphore.
class TransferServiceImpl : public TransferService {
  public:
    explicit TransferServiceImpl(SipcHandleStruct* handle);
    TransferServiceImpl(const TransferServiceImpl&) = delete;
    TransferServiceImpl& operator=(const TransferServiceImpl&) = delete;
    ~TransferServiceImpl() override;

    bool init() override;
    Transfer* transfer(TransferRequestDesc* desc) override;
    bool modifyTransferRequest(TransferModifyRequestDesc* desc) override;
    bool dequeue(Transfer* transfer, bool obliterate) override;
    bool dequeue(int id, bool obliterate) override;
    bool cleanup(bool force) override;
    TransferListener* getTransferListener(int id) override;
    sipc::Sipc* getSipcService() override { return sipc_; }
    void setSipcService(sipc::Sipc* sipc) override { sipc_ = sipc; }
    SipcHandleStruct* getSipcHandle() override { return handle_; }
    void setSipcHandle(SipcHandleStruct* handle) override { handle_ = handle; }
    TransferStatusProcessor* getTransferStatusProcessor() override;
    // The object passed in becomes owned here, because the destructor deletes processor_. Set it
    // before init(), which otherwise creates and starts the default one.
    void setTransferStatusProcessor(TransferStatusProcessor* processor) override {
        processor_ = processor;
    }

    // Not recursive: a thread that already holds the lock must not take it again. Every return
    // path after it needs a matching unlock.
    void lockTransferListenerMap();
    void unlockTransferListenerMap();
    SipcStatus registerSipcProperties();
    SipcStatus registerSipcEvents();
    SipcStatus deregisterSipcEvents();
    // The request stays the caller's to destroy, and so does the reply that is returned. Null
    // means that the call failed or gave no reply.
    SipcHasharrayHandleStruct* postTMDRequest(const char* name, SipcHasharrayHandleStruct* request);
    // Returns the id that the service gave to the transfer, or -1 for an error or a reply without
    // an id.
    int handleTransferResponse(SipcHasharrayHandleStruct* reply);
    // On success the caller owns the array and index names its first hash. On failure nothing is
    // left to destroy.
    SipcHasharrayHandleStruct* createAndAddNewHashArray(int* index);
    // Returns 0 for no listener or no handle, 1 for a plain status and 2 for a detailed one. Takes
    // the listener lock, so it must not be called with the lock held.
    int getCbResponseType(int id);

    // The bus gets these callbacks as plain functions. The client pointer is the service object
    // passed at registration, so it has to stay valid while they are registered.
    static SipcStatus handleTransferStatus(SipcHandleStruct* handle, const char* property,
                                           SipcHasharrayHandleStruct* value,
                                           SipcHasharrayHandleStruct* unused, void* client);
    static void tmdReady(SipcHandleStruct* handle, const char* event, SipcEventHandleStruct* data,
                         void* client);
    static void terminateTransfers(void* idCell, TransferListener* listener,
                                   TransferService* service);
    // Static and independent of the listener table, so a notification can be turned into a status
    // without a service object. The caller owns the result; on null, code tells why, if a place
    // for it was given.
    static TransferDetailStatusImpl* createDetailTransferStatus(SipcHasharrayHandleStruct* value,
                                                                sipc::Sipc* sipc, int id,
                                                                int status, unsigned int* code);

  private:
    SipcHandleStruct* handle_;
    sipc::Sipc* sipc_;
    TransferStatusProcessor* processor_ = nullptr;
    GHashTable* listeners_;  // int cell (owned) -> listener (not owned)
    // Starts at 1 and serves as the lock of listeners_. It is held across the whole exchange with
    // the service, not just the table change.
    sem_t sem_{};
    // Set once sem_init has worked, so that a repeated init() does not create the semaphore again
    // and the destructor destroys it just when it exists.
    bool semReady_ = false;
};

}  // namespace tmd
