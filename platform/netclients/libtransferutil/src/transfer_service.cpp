// The transfer service client: requests, replies, the listener table and status notifications.
#include <plog.h>

#include <cstdlib>
#include <cstring>

#include "sipc_caller.h"
#include "tmd_transfer.h"

namespace tmd {

namespace {

// Response headers outside this list are not passed on to listeners. To offer another one, its
// name must be added here.
constexpr const char* kResponseHeaderNames[] = {"Content-Type", "X-ZKT-Transport", "ETag",
                                                "Last-Modified", "Hint-Sidecar-Download"};

// Notifications are taken only from the transfer service itself, where the bus names callers.
bool notificationFromTransferService(SipcHandleStruct* handle) {
    return sipccaller::isService(handle, kTransferServiceName);
}

// A missing key cannot be told from one that holds the fallback, so callers choose a fallback that
// fits both cases, such as 0 for error_code.
int readStatusInt(sipc::Sipc* bus, SipcHasharrayHandleStruct* array, int index, const char* key,
                  int fallback) {
    int value = fallback;
    // The fallback is returned by name rather than through value, so a failed read cannot pass on
    // whatever the call left there.
    if (bus->getHasharrayInt(array, index, key, &value) != sipcErrNone) return fallback;
    return value;
}

// The text is borrowed and no caller here frees it. It is used while the notification is at hand,
// and the status object makes its own copy.
const char* readStatusText(sipc::Sipc* bus, SipcHasharrayHandleStruct* array, int index,
                           const char* key) {
    const char* value = nullptr;
    if (bus->getHasharrayString(array, index, key, &value) != sipcErrNone) return nullptr;
    return value;
}

void readResponseHeaders(sipc::Sipc* bus, SipcHasharrayHandleStruct* array, GHashTable* headers) {
    for (const char* name : kResponseHeaderNames) {
        const char* value = readStatusText(bus, array, 2, name);
        // Both strings are duplicated with g_strdup because the table frees keys and values with
        // g_free; the name itself is a constant that must not be freed.
        if (value) g_hash_table_insert(headers, g_strdup(name), g_strdup(value));
    }
}

// The fields of a detailed status, before the status object is made.
struct DetailFields {
    // These values remain where a status does not read the field, so -1 tells the listener that a
    // number was not reported. The deferral and error codes start at 6 and 0 instead.
    int responseCode = -1, bytes = -1, total = -1, overallRate = -1, currentRate = -1;
    int failures = -1, transferTime = -1, deferral = 6, error = 0;
    const char* body = nullptr;
    const char* clientData = nullptr;
    const char* errorServer = nullptr;
    const char* deleteReason = nullptr;
};

// Each field is its own fallback, so a notification with just bytes_transferred changes that one
// and leaves the other three as they were.
void readRates(sipc::Sipc* bus, SipcHasharrayHandleStruct* array, DetailFields& f) {
    f.total = readStatusInt(bus, array, 0, "total_length", f.total);
    f.bytes = readStatusInt(bus, array, 0, "bytes_transferred", f.bytes);
    f.overallRate = readStatusInt(bus, array, 0, "overall_rate", f.overallRate);
    f.currentRate = readStatusInt(bus, array, 0, "current_rate", f.currentRate);
}

// Gives g_hash_table_foreach the untyped signature it needs and restores the types for
// terminateTransfers.
void forEachListener(gpointer key, gpointer value, gpointer service) {
    TransferServiceImpl::terminateTransfers(key, static_cast<TransferListener*>(value),
                                            static_cast<TransferService*>(service));
}

}  // namespace

// g_int_hash and g_int_equal read an int through the key pointer, so lookups pass the address of
// an int. Keys are freed with free because transfer() gets them from malloc; listeners have no
// destroy function, as they belong to the caller.
TransferServiceImpl::TransferServiceImpl(SipcHandleStruct* handle)
    : handle_(handle),
      sipc_(sipc::SipcImpl::getInstance()),
      listeners_(g_hash_table_new_full(g_int_hash, g_int_equal, free, nullptr)) {}

TransferServiceImpl::~TransferServiceImpl() {
    // The ready event is unsubscribed first, because its callback uses the processor and the table
    // that are taken down next.
    deregisterSipcEvents();
    // The processor must go while the listener table and semaphore still exist, since it works
    // with this object until its queued statuses are delivered.
    delete processor_;
    processor_ = nullptr;
    if (listeners_) g_hash_table_destroy(listeners_);
    if (semReady_) sem_destroy(&sem_);
}

void TransferServiceImpl::lockTransferListenerMap() {
    // sem_wait can return early when a signal interrupts it. Without the loop, the caller would go
    // on without holding the lock.
    while (sem_wait(&sem_) != 0) {
    }
}

void TransferServiceImpl::unlockTransferListenerMap() {
    sem_post(&sem_);
}

// Can be called again after a failed attempt: the semaphore and the processor object that already
// exist are kept. Steps that succeeded are not undone when a later one fails.
bool TransferServiceImpl::init() {
    if (!handle_) {
        plog_info("TransferServiceImpl:init:Invalid sipc handle:");
        return false;
    }
    if (!listeners_) {
        plog_error("TransferServiceImpl:init:Hash table not initialized:");
        return false;
    }
    if (!semReady_) {
        // An initial value of 1 makes the semaphore a lock that one thread can hold, and the 0
        // keeps it within this process.
        if (sem_init(&sem_, 0, 1) != 0) {
            plog_crit("TransferServiceImpl:init:OUT_OF_MEMORY_STR:hash sem create failed");
            return false;
        }
        semReady_ = true;
    }
    TransferStatusProcessor* processor = getTransferStatusProcessor();
    if (!processor) {
        plog_error("TransferServiceImpl:init:Initializing transfer status processor failed:");
        return false;
    }
    if (!processor->init()) {
        plog_debug(0, "TransferServiceImpl:init:Initializing transfer status processor failed:");
        return false;
    }
    // Registration comes last because notifications may arrive from then on, and they need both
    // the semaphore and a working processor.
    if (registerSipcProperties() != sipcErrNone) {
        plog_debug(0, "TransferServiceImpl:init:Register Properties failed:");
        return false;
    }
    if (registerSipcEvents() != sipcErrNone) {
        plog_debug(0, "TransferServiceImpl:init:Register Events failed:");
        return false;
    }
    return true;
}

TransferStatusProcessor* TransferServiceImpl::getTransferStatusProcessor() {
    // Creates the default processor on first use, but does not start it; that is left to init(). A
    // processor set beforehand is used as it is.
    if (!processor_) processor_ = new TransferStatusProcessorImpl(this);
    return processor_;
}

SipcStatus TransferServiceImpl::registerSipcProperties() {
    SipcStatus st =
        sipc_->registerHasharrayProperty(handle_, kNotifyProperty, handleTransferStatus, this);
    if (st != sipcErrNone)
        plog_error(
            "TransferServiceImpl:RegisterSipcPropertyFailed:propery=%s,status=%d:Unable to "
            "register Sipc property",
            kNotifyProperty, static_cast<int>(st));
    return st;
}

SipcStatus TransferServiceImpl::registerSipcEvents() {
    // Subscribes to the event by which the service says it is ready. tmdReady then ends the
    // transfers known here, because the service gives them up when it restarts.
    SipcStatus st = sipc_->subscribeExt(handle_, kTransferServiceName, kReadyEvent, tmdReady, this);
    if (st != sipcErrNone)
        plog_error(
            "TransferServiceImpl:RegisterSipcEventFailed:event=%s,status=%d:Unable to register "
            "Sipc property",
            kReadyEvent, static_cast<int>(st));
    return st;
}

SipcStatus TransferServiceImpl::deregisterSipcEvents() {
    // The destructor also runs for an object made with a null handle, which has nothing to
    // unsubscribe.
    if (!handle_ || !sipc_) return sipcErrInvalidHandle;
    return sipc_->unsubscribeExt(handle_, kTransferServiceName, kReadyEvent, this);
}

SipcHasharrayHandleStruct* TransferServiceImpl::createAndAddNewHashArray(int* index) {
    SipcHasharrayHandleStruct* array = sipc_->newHasharray(handle_);
    if (!array) {
        plog_error("TransferServiceImpl:newHasharray:Failed to create a new hasharray:");
        return nullptr;
    }
    SipcStatus st = sipc_->hasharrayAddHash(array, index);
    if (st != sipcErrNone) {
        plog_error("TransferServiceImpl:addHasharray:reason=invalidHashArray,error=%d:",
                   static_cast<int>(st));
        sipc_->destroyHasharray(array);
        // The array has just been destroyed, so null is the one result that tells the caller there
        // is nothing to fill or free.
        return nullptr;
    }
    return array;
}

SipcHasharrayHandleStruct* TransferServiceImpl::postTMDRequest(const char* name,
                                                               SipcHasharrayHandleStruct* request) {
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st =
        sipc_->accessHasharrayProperty(handle_, kTransferServiceName, name, request, &reply);
    if (st != sipcErrNone) {
        plog_error("TransferServiceImpl:PostTMDRequest:Unable to post TMD request:status=%d",
                   static_cast<int>(st));
        // A failed call may still have set a reply. It is destroyed here because callers see null
        // and could not free it.
        if (reply) sipc_->destroyHasharray(reply);
        return nullptr;
    }
    return reply;
}

// An error_code of 5 gives -1 even if an id is present; no error and id 12 gives 12. A reply
// without error_code counts as having no error.
int TransferServiceImpl::handleTransferResponse(SipcHasharrayHandleStruct* reply) {
    int error = readStatusInt(sipc_, reply, 0, "error_code", 0);
    if (error != 0) {
        plog_error("TransferServiceImpl:handleTransferResponse:reason=transferError,error=%d:",
                   error);
        return -1;
    }
    // A reply without an id is a failed request.
    return readStatusInt(sipc_, reply, 0, "id", -1);
}

Transfer* TransferServiceImpl::transfer(TransferRequestDesc* desc) {
    if (!desc) {
        plog_error("TransferServiceImpl:transfer:Invalid transfer request:");
        return nullptr;
    }
    TransferListener* listener = desc->getTransferListener();
    if (!listener) {
        plog_error("TransferServiceImpl:transfer:Transfer Listener is NULL:");
        return nullptr;
    }
    int index = 0;
    SipcHasharrayHandleStruct* request = createAndAddNewHashArray(&index);
    if (!request) {
        plog_error("TransferServiceImpl:transfer:Hasharray initializing failed:");
        return nullptr;
    }
    // The request is filled before the lock is taken, so other threads wait for the exchange with
    // the service but not for the writing of the fields.
    desc->createTransferRequest(request, index);
    // The lock is held from before the post until the listener is in the table. A notification for
    // the new id that arrives in between waits in getCbResponseType; without this it would find no
    // listener and be dropped.
    lockTransferListenerMap();
    SipcHasharrayHandleStruct* reply = postTMDRequest(desc->getTransferRequestType(), request);
    sipc_->destroyHasharray(request);
    if (!reply) {
        unlockTransferListenerMap();
        return nullptr;
    }
    int id = handleTransferResponse(reply);
    sipc_->destroyHasharray(reply);
    // Negative ids do not enter the table, which lets handleTransferStatus use -1 for a
    // notification without an id.
    if (id < 0) {
        unlockTransferListenerMap();
        return nullptr;
    }
    // The table takes this cell as its key and frees it when the entry goes. The handle just
    // points to it, so it needs no id of its own.
    int* cell = static_cast<int*>(malloc(sizeof(int)));
    if (!cell) {
        unlockTransferListenerMap();
        return nullptr;
    }
    *cell = id;
    auto* handle = new TransferImpl(cell);
    handle->setDetailTransfer(desc->hasDetailTransfer());
    // Replacing also swaps the key, so the table keeps the cell that the new handle reads.
    g_hash_table_replace(listeners_, cell, listener);
    // Done before unlocking, because getCbResponseType needs both the table entry and the
    // listener's handle. With the entry alone it would answer 0.
    listener->setTransfer(handle);
    unlockTransferListenerMap();
    return handle;
}

bool TransferServiceImpl::modifyTransferRequest(TransferModifyRequestDesc* desc) {
    if (!desc) {
        plog_error("TransferServiceImpl:modifyTransferRequest:Invalid transfer:");
        return false;
    }
    // A change must name the publisher that is to receive the progress notifications, so it is
    // refused here before anything is sent.
    if (!desc->getProgressNotificationPublisher()) {
        plog_error("TransferServiceImpl:modifyTransferRequest:publisher is NULL:");
        return false;
    }
    int index = 0;
    SipcHasharrayHandleStruct* request = createAndAddNewHashArray(&index);
    if (!request) {
        plog_error("TransferServiceImpl:modifyTransferRequest:Hasharray initializing failed:");
        return false;
    }
    desc->createTransferRequest(request, index);
    // The listener table is not touched here; the lock keeps this exchange from overlapping with
    // another transfer, modify or dequeue request.
    lockTransferListenerMap();
    SipcHasharrayHandleStruct* reply = postTMDRequest("modify", request);
    sipc_->destroyHasharray(request);
    if (!reply) {
        unlockTransferListenerMap();
        return false;
    }
    // Unlike the answer to a new transfer, no id is expected here. A reply without error_code
    // counts as success.
    int error = readStatusInt(sipc_, reply, 0, "error_code", 0);
    sipc_->destroyHasharray(reply);
    unlockTransferListenerMap();
    if (error != 0) {
        plog_error("TransferServiceImpl:modifyTransferRequest:reason=transferError,error=%d:",
                   error);
        return false;
    }
    return true;
}

bool TransferServiceImpl::dequeue(Transfer* transfer, bool obliterate) {
    if (!transfer || !transfer->getId()) {
        plog_error("TransferServiceImpl:dequeue:Invalid transfer:");
        return false;
    }
    // The id is passed by value, which matters because removing the entry frees the cell that
    // getId() points to.
    return dequeue(*transfer->getId(), obliterate);
}

bool TransferServiceImpl::dequeue(int id, bool obliterate) {
    int index = 0;
    SipcHasharrayHandleStruct* request = createAndAddNewHashArray(&index);
    if (!request) {
        plog_debug(0, "TransferServiceImpl:dequeue:Hasharray initializing failed:");
        return false;
    }
    // The id is the whole request. The array was made for this call and is destroyed after the
    // post, whatever the outcome.
    sipc_->putHasharrayInt(request, index, "id", id);
    lockTransferListenerMap();
    SipcHasharrayHandleStruct* reply =
        postTMDRequest(obliterate ? "obliterate" : "dequeue", request);
    sipc_->destroyHasharray(request);
    // An answer of any content counts as success, as its fields are not read. Without an answer
    // the entry stays, so later notifications still reach the listener.
    bool answered = reply != nullptr;
    if (answered) {
        sipc_->destroyHasharray(reply);
        // Frees the key cell, so the handle's getId() must not be read after this. The local id is
        // the search key and is not affected.
        g_hash_table_remove(listeners_, &id);
    }
    unlockTransferListenerMap();
    return answered;
}

TransferListener* TransferServiceImpl::getTransferListener(int id) {
    return static_cast<TransferListener*>(g_hash_table_lookup(listeners_, &id));
}

int TransferServiceImpl::getCbResponseType(int id) {
    // The lock covers the lookup as well as the calls on the listener and its handle, so dequeue()
    // cannot remove the entry halfway. getTransferListener takes no lock itself and can be called
    // here.
    lockTransferListenerMap();
    int type = 0;
    TransferListener* listener = getTransferListener(id);
    Transfer* transfer = listener ? listener->getTransfer() : nullptr;
    if (transfer) type = transfer->hasDetailTransfer() ? 2 : 1;
    unlockTransferListenerMap();
    return type;
}

void TransferServiceImpl::terminateTransfers(void* idCell, TransferListener*,
                                             TransferService* service) {
    // The id is copied out of the cell because the status may be delivered after the table has
    // dropped the entry.
    int id = *static_cast<int*>(idCell);
    plog_info("TransferServiceImpl:terminateTransfers:ending transfer %d:", id);
    service->getTransferStatusProcessor()->enqueueTransferStatus(
        new TransferStatusImpl(id, 9, kRestartErrorCode, 0, nullptr, -1));
}

bool TransferServiceImpl::cleanup(bool force) {
    lockTransferListenerMap();
    unsigned int active = g_hash_table_size(listeners_);
    // With two entries and no force the call is refused and nothing changes. With an empty table
    // it succeeds either way.
    if (!force && active > 0) {
        unlockTransferListenerMap();
        plog_error(
            "TransferServiceImpl:clearAll:Unable to clear tmd util resources:There are still "
            "active transfers");
        return false;
    }
    // With three listeners, three final statuses are queued. The entries themselves stay, as a
    // GLib table must not be changed while it is being walked.
    if (active > 0) g_hash_table_foreach(listeners_, forEachListener, this);
    unlockTransferListenerMap();
    return true;
}

void TransferServiceImpl::tmdReady(SipcHandleStruct* handle, const char* event,
                                   SipcEventHandleStruct*, void* client) {
    if (!handle) {
        plog_error("TransferServiceImpl:tmdReady:Invalid handle:");
        return;
    }
    // A null event name is accepted; just a different name is refused.
    if (event && strcmp(event, kReadyEvent) != 0) {
        plog_error("TransferServiceImpl:tmdReady:Invalid event name:");
        return;
    }
    if (!client) {
        plog_error("TransferServiceImpl:tmdReady:Invalid userData:");
        return;
    }
    // Forced, because active transfers are exactly the ones that must hear about the restart.
    static_cast<TransferServiceImpl*>(client)->cleanup(true);
}

// First gathers the fields that belong to the status, then builds one object from them. Fields
// that a status does not use keep the defaults of DetailFields, even if the notification carries
// them.
TransferDetailStatusImpl* TransferServiceImpl::createDetailTransferStatus(
    SipcHasharrayHandleStruct* value, sipc::Sipc* sipc, int id, int status, unsigned int* code) {
    DetailFields f;
    // Response headers are read from the hash at index 2, which exists only when there are at
    // least three hashes.
    bool withHeaders = SipcHasharrayGetHashCount(value) >= 3;
    // Created before the status is known, so each early return has to destroy it. On success it
    // passes to the new status object.
    GHashTable* headers = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    f.clientData = readStatusText(sipc, value, 0, "client_data");
    switch (status) {
        // These statuses carry nothing beyond the client data, so their numbers stay at the
        // defaults.
        case 1:
        case 2:
        case 3:
        case 7:
            break;
        case 4:
        case 8:
            // Statuses 4 and 8 report on a response, so they are refused without its headers. The
            // code is set to 0, which handleTransferStatus passes on as its result, unlike the
            // error for an unknown status.
            if (!withHeaders) {
                plog_debug(0,
                           "TransferServiceImpl:createDetailTransferStatus:reason="
                           "NoHTTPheaderPresent:id=%d, status=%d",
                           id, status);
                g_hash_table_destroy(headers);
                if (code) *code = 0;
                return nullptr;
            }
            readResponseHeaders(sipc, value, headers);
            f.total = readStatusInt(sipc, value, 0, "total_length", f.total);
            f.responseCode = readStatusInt(sipc, value, 0, "response_code", f.responseCode);
            if (status == 8) {
                f.transferTime = readStatusInt(sipc, value, 0, "transfer_time", f.transferTime);
                // For status 8 the bytes are taken from the total, not from bytes_transferred: a
                // total_length of 5000 gives 5000 for both, and a missing one gives -1 for both.
                f.bytes = f.total;
                f.overallRate = readStatusInt(sipc, value, 0, "overall_rate", f.overallRate);
                f.body = readStatusText(sipc, value, 0, "server_response_body");
            }
            break;
        case 5:
            readRates(sipc, value, f);
            break;
        case 6:
            // The fallback here is 17, not the 6 from DetailFields, so a status 6 without a
            // deferral_code can be told from statuses where the code does not apply.
            f.deferral = readStatusInt(sipc, value, 0, "deferral_code", 17);
            f.responseCode = readStatusInt(sipc, value, 0, "response_code", f.responseCode);
            readRates(sipc, value, f);
            f.failures = readStatusInt(sipc, value, 0, "num_server_failures", f.failures);
            f.errorServer = readStatusText(sipc, value, 0, "error_server");
            // For this status and for 9 the headers are optional: without them the object gets an
            // empty table instead of being refused.
            if (withHeaders) readResponseHeaders(sipc, value, headers);
            break;
        case 9:
            f.responseCode = readStatusInt(sipc, value, 0, "response_code", f.responseCode);
            f.error = readStatusInt(sipc, value, 0, "error_code", f.error);
            f.failures = readStatusInt(sipc, value, 0, "num_server_failures", f.failures);
            f.deleteReason = readStatusText(sipc, value, 0, "delete_reason");
            f.body = readStatusText(sipc, value, 0, "server_response_body");
            f.errorServer = readStatusText(sipc, value, 0, "error_server");
            if (withHeaders) readResponseHeaders(sipc, value, headers);
            break;
        case 1000:
            f.deleteReason = readStatusText(sipc, value, 0, "delete_reason");
            break;
        default:
            plog_debug(0,
                       "TransferServiceImpl:createDetailTransferStatus:reason=invalidStatus:id=%d, "
                       "status=%d",
                       id, status);
            g_hash_table_destroy(headers);
            // Reached for numbers outside the list, such as 0 from a notification without a
            // status. handleTransferStatus returns this code to the bus.
            if (code) *code = sipcErrInvalidArg;
            return nullptr;
    }
    return new TransferDetailStatusImpl(id, status, f.responseCode, headers, f.bytes, f.total,
                                        f.overallRate, f.currentRate, f.deferral, f.error,
                                        f.failures, f.body, f.clientData, f.errorServer,
                                        f.deleteReason, f.transferTime);
}

SipcStatus TransferServiceImpl::handleTransferStatus(SipcHandleStruct* handle, const char* property,
                                                     SipcHasharrayHandleStruct* value,
                                                     SipcHasharrayHandleStruct*, void* client) {
    auto* self = static_cast<TransferServiceImpl*>(client);
    if (!self) {
        plog_error("TransferServiceImpl:HandleTransferStatusFailed:reason=invalidHandle:");
        return sipcErrInvalidArg;
    }
    if (!property) {
        plog_error(
            "TransferServiceImpl:HandleTransferStatusFailed:reason=propertyNameNull:Unable to "
            "handle ToDo item request, null property");
        return sipcErrInvalidArg;
    }
    if (strcmp(property, kNotifyProperty) != 0) {
        plog_error(
            "TransferServiceImpl:HandleTransferStatusFailed:reason=invalidProperty:Unable to "
            "handle transfer status request, invalid property");
        return sipcErrNoSuchProp;
    }
    // The sender is checked before the content is read, so a refused notification leads to no
    // lookup and no status.
    if (!notificationFromTransferService(handle)) {
        plog_error(
            "TransferServiceImpl:HandleTransferStatusFailed:reason=unknownSender:Notification "
            "refused, not from the transfer service");
        return sipcErrInvalidArg;
    }
    if (!value || SipcHasharrayGetHashCount(value) <= 0) {
        plog_error(
            "TransferServiceImpl:HandleTransferStatusFailed:reason=emptyHashArray or "
            "noTransferServiceImpl:Hasharray callback param error");
        return sipcErrInvalidArg;
    }
    sipc::Sipc* bus = self->getSipcService();
    if (!bus) {
        plog_error(
            "TransferServiceImpl:HandleTransferStatusFailed:reason=sipcServiceError:sipc error");
        return sipcErrInternal;
    }
    // A missing id becomes -1, which is not in the table, so such a notification ends in the case
    // without a listener.
    int id = readStatusInt(bus, value, 0, "id", -1);
    int status = readStatusInt(bus, value, 0, "status", 0);
    TransferStatus* report = nullptr;
    // The lock is taken and released inside this call, so the status is built and queued without
    // holding it.
    switch (self->getCbResponseType(id)) {
        case 0:
            plog_error(
                "TransferServiceImpl:HandleTransferStatusFailed:reason=noActiveTransferListener:"
                "No active listener found");
            // Counts as handled, because a late notification for a transfer that has been dequeued
            // is normal.
            return sipcErrNone;
        case 1:
            report =
                new TransferStatusImpl(id, status, readStatusInt(bus, value, 0, "error_code", 0),
                                       readStatusInt(bus, value, 0, "deferral_code", 6),
                                       readStatusText(bus, value, 0, "server_response_body"),
                                       readStatusInt(bus, value, 0, "transfer_time", -1));
            break;
        default: {
            unsigned int code = 0;
            report = createDetailTransferStatus(value, bus, id, status, &code);
            if (!report) {
                plog_error(
                    "TransferServiceImpl:HandleTransferStatusFailed:reason="
                    "createDetailTransferError:creation failed");
                // Carries the reason from createDetailTransferStatus: 0 when response headers were
                // missing, sipcErrInvalidArg for an unknown status.
                return code;
            }
        }
    }
    // When the queue accepts the status it owns it, and the status must not be touched here again.
    // When it refuses, the status is still ours to delete.
    if (!self->getTransferStatusProcessor()->enqueueTransferStatus(report)) delete report;
    return sipcErrNone;
}

}  // namespace tmd
