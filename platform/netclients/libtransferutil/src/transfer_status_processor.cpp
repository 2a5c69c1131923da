// The status processor: a queue of statuses delivered to listeners on a thread of its own.
#include <plog.h>

#include <new>

#include "tmd_transfer.h"

namespace tmd {

namespace {
constexpr size_t kProcessorStackSize = 0x40000;
}  // namespace

void TransferStatusQueue::push(TransferStatus* status) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(status);
    }
    ready_.notify_one();
}

TransferStatus* TransferStatusQueue::pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !items_.empty(); });
    TransferStatus* status = items_.front();
    items_.pop_front();
    return status;
}

TransferStatus* TransferStatusQueue::tryPop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return nullptr;
    TransferStatus* status = items_.front();
    items_.pop_front();
    return status;
}

bool TransferStatusProcessorImpl::enqueueTransferStatus(TransferStatus* status) {
    if (!status || !queue_) return false;
    queue_->push(status);
    return true;
}

bool TransferStatusProcessorImpl::init() {
    queue_.reset(new (std::nothrow) TransferStatusQueue());
    if (!queue_) {
        plog_error("TransferStatusProcessorImpl:init:Create new async queue failed:");
        return false;
    }
    return createThread(client_) == 0;
}

int TransferStatusProcessorImpl::createThread(TransferServiceImpl* client) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        plog_error("TransferStatusProcessorImpl:createThread:reason=couldNotInitPthreadAttr:");
        return rc;
    }
    rc = pthread_attr_setstacksize(&attr, kProcessorStackSize);
    if (rc != 0) {
        plog_error(
            "TransferStatusProcessorImpl:createThread:reason=couldNotLowerPthreadStacksize:");
        pthread_attr_destroy(&attr);
        return rc;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    rc = pthread_create(&thread_, &attr, handleTransferStatus, client);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        plog_error("TransferStatusProcessorImpl:createThread:reason=couldNotCreatePthread:");
        queue_.reset();
    }
    return rc;
}

void* TransferStatusProcessorImpl::handleTransferStatus(void* client) {
    auto* service = static_cast<TransferServiceImpl*>(client);
    auto* self = static_cast<TransferStatusProcessorImpl*>(service->getTransferStatusProcessor());
    for (;;) {
        TransferStatus* status = self->queue_->pop();
        if (!status) {
            plog_error(
                "TransferStatusProcessorImpl:handleTransferStatusFailed:Invalid Transfer "
                "notification:");
            continue;
        }
        int id = status->getId();
        if (id > 0) {
            service->lockTransferListenerMap();
            TransferListener* listener = service->getTransferListener(id);
            if (listener) {
                listener->onProgress(status);
                service->unlockTransferListenerMap();
            } else {
                plog_warn(
                    "TransferStatusProcessorImpl:handleTransferStatusFailed:transfer_id=%d:"
                    "TransferListener not found, not calling onProgress",
                    id);
                service->unlockTransferListenerMap();
                service->dequeue(id, true);
            }
        } else if (id == kStopSentinelId) {
            plog_warn(
                "TransferStatusProcessorImpl:handleTransferStatusCompleted:Transfer status "
                "notification done:");
            delete status;
            return nullptr;
        } else {
            plog_error(
                "TransferStatusProcessorImpl:handleTransferStatusFailed:transfer_id=%d:reason="
                "unknown_transfer",
                id);
        }
        delete status;
    }
}

TransferStatusProcessorImpl::~TransferStatusProcessorImpl() {
    if (!queue_) return;
    queue_->push(new TransferStatusImpl(kStopSentinelId));
    int rc = pthread_join(thread_, nullptr);
    if (rc != 0)
        plog_warn("TransferStatusProcessorImpl:destroyThread:cannot join a thread (%d):", rc);
    // Statuses still queued (only when the thread could not be joined) are released with it.
    while (TransferStatus* left = queue_->tryPop()) delete left;
}

}  // namespace tmd
