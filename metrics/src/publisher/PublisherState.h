// The publisher's shared state: sessions, sequence numbers, the cache and the upload parts.
#pragma once

#include "DozoRodedirPublisher.h"

namespace pruvet::dozorodedir {

struct PruvetDozoRodedirPublisher::State {
    std::shared_ptr<AppSession> currentAppSession;
    std::shared_ptr<ReadingSession> currentReadingSession;
    bool isDefaultAppSession = true;
    std::atomic<int32_t> nextSequenceNumber{1};
    DeviceFamily deviceFamily;
    std::string sourceGroup;
    std::mutex sessionLock;  // sessions, record creation, and reading them for an upload
    std::mutex uploadLock;   // one upload at a time, only ever try-locked
    std::shared_ptr<std::atomic<bool>> isNetworkAvailable;
    uint32_t maximumFlushSize;
    std::shared_ptr<tarvo::TarvoClient> client;
    std::shared_ptr<DozoRodedirBatcher> batcher;
    std::shared_ptr<DozoRodedirCache> cache;

    void startAppSession(const AppSession& session);
    void startReadingSession(const ReadingSession& session);
    void emitRecord(const Payload& payload);
    void completeAppSession();
    void completeReadingSession();
    void startNewAppSession(const AppSession& session);
    void startNewReadingSession(const ReadingSession& session);
    // The upload; `sessionsLocked` tells whether the caller already holds sessionLock.
    void sync(bool sessionsLocked);
    std::string getPayload();

  private:
    bool cacheFull(const Record& record);
};

}  // namespace pruvet::dozorodedir
