// The metrics publisher: current sessions, numbered records, the cache and timed uploads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DozoRodedirCache.h"
#include "DozoRodedirRecords.h"
#include "DozoRodedirUpload.h"
#include "concurrent/TaskExecutor.h"

namespace pruvet::dozorodedir {

class DozoRodedirPublisher {
  public:
    class Builder;

    virtual void EmitRecord(std::shared_ptr<const Payload> payload) = 0;
    virtual void StartAppSession(AppSession session) = 0;
    virtual void EndAppSession() = 0;
    virtual void StartReadingSession(ReadingSession session) = 0;
    virtual void EndReadingSession() = 0;
    virtual void ClearCache() = 0;
    virtual void SetNetworkState(bool available) = 0;
    virtual void FreeMemory() = 0;
    virtual void Flush() = 0;
    virtual std::string GetPayload() = 0;
    virtual void StartFlushThread() = 0;

    static std::shared_ptr<DozoRodedirPublisher> getInstance();
    static void deleteInstance();

  protected:
    // Destroyed through the shared pointer that build() makes, as the concrete publisher.
    ~DozoRodedirPublisher() = default;

    static std::shared_ptr<DozoRodedirPublisher> instance;
};

class DozoRodedirPublisher::Builder {
  public:
    explicit Builder(DeviceFamily family);
    Builder& setDiskCacheLocations(std::string location, std::string second);
    Builder& setDiskCacheSize(uint32_t bytes);
    Builder& setMemoryBufferSize(uint32_t bytes);  // kept for callers; changes nothing
    Builder& setMaximumFlushSize(uint32_t bytes);  // clamped to 102400 ... 921600
    Builder& setFlushPeriod(uint32_t seconds);
    Builder& setIsDebug(bool debug);
    Builder& setIsSQLiteCache(bool sqlite);
    // The process's publisher: the existing one, or a new one made from these settings.
    std::shared_ptr<DozoRodedirPublisher> build();

    DeviceFamily deviceFamily;
    std::string diskCacheLocation;
    uint32_t diskCacheSize = 2097152;
    uint32_t maximumFlushSize = 921600;
    uint32_t flushPeriod = 0;
    bool isDebug = true;
    bool isSQLiteCache = true;
};

class PruvetDozoRodedirPublisher final : public DozoRodedirPublisher {
  public:
    PruvetDozoRodedirPublisher(DeviceFamily family, std::shared_ptr<DozoRodedirCache> cache,
                               std::shared_ptr<DozoRodedirBatcher> batcher,
                               std::shared_ptr<tarvo::TarvoClient> client,
                               std::shared_ptr<pndk::concurrent::TaskExecutor> executor,
                               bool isDebug, uint32_t flushPeriod, uint32_t maximumFlushSize);
    ~PruvetDozoRodedirPublisher();
    PruvetDozoRodedirPublisher(const PruvetDozoRodedirPublisher&) = delete;
    PruvetDozoRodedirPublisher& operator=(const PruvetDozoRodedirPublisher&) = delete;

    void EmitRecord(std::shared_ptr<const Payload> payload) override;
    void StartAppSession(AppSession session) override;
    void EndAppSession() override;
    void StartReadingSession(ReadingSession session) override;
    void EndReadingSession() override;
    void ClearCache() override;
    void SetNetworkState(bool available) override;
    void FreeMemory() override {}
    void Flush() override;
    std::string GetPayload() override;
    void StartFlushThread() override;

    void Sync();
    void CompleteAppSession();
    void CompleteReadingSession();
    void StartNewAppSession(AppSession& session);
    void StartNewReadingSession(ReadingSession& session);
    std::string GetTarvoEndpoint(bool isDebug) const;

    // What the tasks work on. Each queued task holds it, so a task never reaches a publisher
    // that is gone.
    struct State;

  private:
    void post(std::function<void(State&)> work);
    void flushLoop();

    std::shared_ptr<State> state_;
    std::thread flushThread_;
    std::condition_variable flushSignal_;
    std::mutex flushWaitLock_;
    std::shared_ptr<std::atomic<bool>> stopFlushThread_;
    uint32_t flushPeriod_;
    std::shared_ptr<pndk::concurrent::TaskExecutor> executor_;
};

}  // namespace pruvet::dozorodedir
