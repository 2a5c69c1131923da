// The publisher's work on its state: session starts and ends, record emission, uploads.
#include <cstdio>

#include "PublisherState.h"

namespace pruvet::dozorodedir {

namespace {

void setCurrentId(int64_t& cell, int64_t id) {
    std::atomic_ref<int64_t>(cell).store(id);
}

}  // namespace

void PruvetDozoRodedirPublisher::State::completeAppSession() {
    if (!currentAppSession || currentAppSession->isComplete()) return;
    fprintf(stdout, "PruvetDozoRodedirPublisher: Completing an app session.\n");
    currentAppSession->completeSession();
    cache->replaceAppSession(currentAppSession);
}

void PruvetDozoRodedirPublisher::State::completeReadingSession() {
    if (!currentReadingSession) return;
    fprintf(stdout, "PruvetDozoRodedirPublisher: Completing a reading session.\n");
    currentReadingSession->completeSession();
    cache->replaceReadingSession(currentReadingSession);
    currentReadingSession.reset();
    setCurrentId(currentReadingSessionId, 0);
}

void PruvetDozoRodedirPublisher::State::startNewAppSession(const AppSession& session) {
    fprintf(stdout, "PruvetDozoRodedirPublisher: Starting a new app session.\n");
    currentAppSession = std::make_shared<AppSession>(session);
    nextSequenceNumber = static_cast<int32_t>(session.getSequenceNumber() + 1);
    int64_t id = cache->putAppSession(currentAppSession);
    currentAppSession->setInstanceId(id);
    setCurrentId(currentAppSessionId, id);
}

void PruvetDozoRodedirPublisher::State::startNewReadingSession(const ReadingSession& session) {
    fprintf(stdout, "PruvetDozoRodedirPublisher: Starting a new reading session.\n");
    currentReadingSession = std::make_shared<ReadingSession>(session);
    int64_t id = cache->putReadingSession(currentReadingSession);
    currentReadingSession->setInstanceId(id);
    setCurrentId(currentReadingSessionId, id);
}

// The host's first session takes the default session's place and id, so records already
// stored for the default session belong to it.
void PruvetDozoRodedirPublisher::State::startAppSession(const AppSession& session) {
    std::lock_guard lock(sessionLock);
    if (currentAppSession && isDefaultAppSession) {
        int64_t id = currentAppSession->getInstanceId();
        *currentAppSession = session;
        currentAppSession->setInstanceId(id);
        isDefaultAppSession = false;
        cache->replaceAppSession(currentAppSession);
        setCurrentId(currentAppSessionId, id);
        return;
    }
    completeAppSession();
    startNewAppSession(session);
}

void PruvetDozoRodedirPublisher::State::startReadingSession(const ReadingSession& given) {
    std::lock_guard lock(sessionLock);
    ReadingSession session = ReadingSession::Builder()
                                 .setVodi(given.getVodi())
                                 .setAssetId(given.getAssetId())
                                 .setContentType(given.getContentType())
                                 .setEmbeddedId(given.getEmbeddedId())
                                 .setEndReadingLocation(given.getEndReadingLocation())
                                 .setFormat(given.getFormat())
                                 .setMaxPosition(given.getMaxPosition())
                                 .setMimeType(given.getMimeType())
                                 .setRevisionId(given.getRevisionId())
                                 .setStartReadingLocation(given.getStartReadingLocation())
                                 .setSequenceNumber(nextSequenceNumber.fetch_add(1))
                                 .build();
    completeReadingSession();
    startNewReadingSession(session);
}

bool PruvetDozoRodedirPublisher::State::cacheFull(const Record& record) {
    uint64_t size = static_cast<uint64_t>(static_cast<int64_t>(cache->getSize()));
    return record.getEncodedSize() + size > static_cast<uint64_t>(cache->getMaxSize());
}

void PruvetDozoRodedirPublisher::State::emitRecord(const Payload& payload) {
    std::lock_guard lock(sessionLock);
    fprintf(stdout, "PruvetDozoRodedirPublisher: Emitting a new record.\n");
    int64_t sequence = nextSequenceNumber.fetch_add(1);
    auto record =
        std::make_shared<Record>(currentAppSession, currentReadingSession, payload, sequence);
    if (cacheFull(*record)) {
        fprintf(stderr, "PruvetDozoRodedirPublisher: Cache is full. Flushing data.\n");
        sync(true);
        if (cacheFull(*record)) {
            double size = static_cast<double>(cache->getSize());
            cache->prune(static_cast<uint32_t>(0.3 * size));
            cache->deleteStaleData();
            fprintf(stderr,
                    "PruvetDozoRodedirPublisher: Dropping records because cache is full.\n");
            return;
        }
    }
    cache->putRecord(record);
}

// Lock order: sessionLock before uploadLock; sessionLock is never taken while uploadLock is
// held. Sessions are read for the body while no task changes them; the body goes out without
// them.
void PruvetDozoRodedirPublisher::State::sync(bool sessionsLocked) {
    if (!isNetworkAvailable->load()) return;
    fprintf(stdout,
            "PruvetDozoRodedirPublisher: Tarvo publisher thread entered critical section\n");
    std::unique_lock sessions(sessionLock, std::defer_lock);
    if (!sessionsLocked) sessions.lock();
    std::unique_lock upload(uploadLock, std::try_to_lock);
    if (!upload.owns_lock()) {
        cache->deleteStaleData();
        return;
    }
    std::shared_ptr<std::vector<Record>> records = cache->getRecords(maximumFlushSize);
    std::list<Json::Value> items;
    if (!records->empty()) items = batcher->batchAndConvertToJson(records);
    if (sessions.owns_lock()) sessions.unlock();
    if (!records->empty()) {
        tarvo::SendEventsRequestImpl request(sourceGroup, std::move(items));
        int outcome = client->SendEvents(request);
        if (outcome == 0 || outcome == 2) cache->removeRecords(records);
    }
    cache->deleteStaleData();
}

std::string PruvetDozoRodedirPublisher::State::getPayload() {
    std::lock_guard lock(sessionLock);
    if (isDefaultAppSession) return std::string();
    std::string text;
    std::unique_lock upload(uploadLock, std::defer_lock);
    if (isNetworkAvailable->load() && upload.try_lock()) {
        auto records = cache->getRecords(maximumFlushSize);
        if (!records->empty()) {
            tarvo::SendEventsRequestImpl request("", batcher->batchAndConvertToJson(records));
            text = request.SerializePayload();
            cache->removeRecords(records);
        }
        upload.unlock();
    }
    cache->deleteStaleData();
    return text;
}

}  // namespace pruvet::dozorodedir
