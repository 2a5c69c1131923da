// The publisher object: its builder and singleton, posted operations and the flush thread.
#include <algorithm>
#include <chrono>

#include "PublisherState.h"

namespace pruvet::dozorodedir {

std::shared_ptr<DozoRodedirPublisher> DozoRodedirPublisher::instance;

std::shared_ptr<DozoRodedirPublisher> DozoRodedirPublisher::getInstance() {
    return instance;
}

void DozoRodedirPublisher::deleteInstance() {
    instance.reset();
}

DozoRodedirPublisher::Builder::Builder(DeviceFamily family) : deviceFamily(family) {}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setDiskCacheLocations(
    std::string location, std::string) {
    diskCacheLocation = std::move(location);
    return *this;
}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setDiskCacheSize(uint32_t bytes) {
    diskCacheSize = bytes;
    return *this;
}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setMemoryBufferSize(uint32_t) {
    return *this;
}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setMaximumFlushSize(uint32_t bytes) {
    maximumFlushSize = std::clamp<uint32_t>(bytes, 102400, 921600);
    return *this;
}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setFlushPeriod(uint32_t seconds) {
    flushPeriod = seconds;
    return *this;
}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setIsDebug(bool debug) {
    isDebug = debug;
    return *this;
}

DozoRodedirPublisher::Builder& DozoRodedirPublisher::Builder::setIsSQLiteCache(bool sqlite) {
    isSQLiteCache = sqlite;
    return *this;
}

std::shared_ptr<DozoRodedirPublisher> DozoRodedirPublisher::Builder::build() {
    if (instance) return instance;
    auto cache = factory::createDozoRodedirCache(diskCacheLocation, diskCacheSize, isSQLiteCache);
    auto batcher = factory::createDozoRodedirBatcher();
    auto client = factory::createTarvoClient();
    auto executor = pndk::concurrent::getNoStarveTaskExecutor();
    auto publisher = std::make_shared<PruvetDozoRodedirPublisher>(
        deviceFamily, cache, batcher, client, executor, isDebug, flushPeriod, maximumFlushSize);
    instance = publisher;
    instance->StartFlushThread();
    return instance;
}

PruvetDozoRodedirPublisher::PruvetDozoRodedirPublisher(
    DeviceFamily family, std::shared_ptr<DozoRodedirCache> cache,
    std::shared_ptr<DozoRodedirBatcher> batcher, std::shared_ptr<tarvo::TarvoClient> client,
    std::shared_ptr<pndk::concurrent::TaskExecutor> executor, bool isDebug, uint32_t flushPeriod,
    uint32_t maximumFlushSize)
    : state_(std::make_shared<State>()),
      stopFlushThread_(std::make_shared<std::atomic<bool>>(false)),
      flushPeriod_(flushPeriod),
      executor_(std::move(executor)) {
    state_->deviceFamily = family;
    state_->sourceGroup = GetTarvoEndpoint(isDebug);
    state_->isNetworkAvailable = std::make_shared<std::atomic<bool>>(true);
    state_->maximumFlushSize = maximumFlushSize;
    state_->client = std::move(client);
    state_->batcher = std::move(batcher);
    state_->cache = std::move(cache);
    StartAppSession(AppSession::Builder().setDeviceFamily(family).build());
}

// Queued tasks keep the state alive; the flush thread is stopped here without an upload.
PruvetDozoRodedirPublisher::~PruvetDozoRodedirPublisher() {
    {
        std::lock_guard lock(flushWaitLock_);
        stopFlushThread_->store(true);
    }
    flushSignal_.notify_all();
    if (flushThread_.joinable()) flushThread_.join();
    executor_.reset();
    state_.reset();
}

void PruvetDozoRodedirPublisher::post(std::function<void(State&)> work) {
    std::shared_ptr<State> state = state_;
    executor_->submitTask(
        [state, work = std::move(work)] {
            work(*state);
            return pndk::concurrent::Executable::Result::SUCCESS;
        },
        pndk::concurrent::TaskPriority::LOW, nullptr, nullptr);
}

void PruvetDozoRodedirPublisher::EmitRecord(std::shared_ptr<const Payload> payload) {
    if (!payload) return;
    Payload copy(*payload);
    post([copy](State& s) { s.emitRecord(copy); });
}

void PruvetDozoRodedirPublisher::StartAppSession(AppSession session) {
    post([session](State& s) { s.startAppSession(session); });
}

void PruvetDozoRodedirPublisher::EndAppSession() {
    post([](State& s) {
        std::lock_guard lock(s.sessionLock);
        s.completeAppSession();
        s.completeReadingSession();
    });
}

void PruvetDozoRodedirPublisher::StartReadingSession(ReadingSession session) {
    std::lock_guard lock(state_->sessionLock);
    post([session](State& s) { s.startReadingSession(session); });
}

void PruvetDozoRodedirPublisher::EndReadingSession() {
    post([](State& s) {
        std::lock_guard lock(s.sessionLock);
        s.completeReadingSession();
    });
}

void PruvetDozoRodedirPublisher::ClearCache() {
    post([](State& s) {
        s.sync(false);
        s.cache->clear();
    });
}

void PruvetDozoRodedirPublisher::SetNetworkState(bool available) {
    state_->isNetworkAvailable->store(available);
}

void PruvetDozoRodedirPublisher::Flush() {
    flushSignal_.notify_all();
}

std::string PruvetDozoRodedirPublisher::GetPayload() {
    return state_->getPayload();
}

void PruvetDozoRodedirPublisher::StartFlushThread() {
    if (flushThread_.joinable()) return;
    flushThread_ = std::thread([this] { flushLoop(); });
}

// The upload runs after flushWaitLock is let go: it takes sessionLock, which is never taken
// while flushWaitLock is held. A stop that comes during an upload is seen before the next wait.
void PruvetDozoRodedirPublisher::flushLoop() {
    for (;;) {
        if (stopFlushThread_->load()) return;
        {
            std::unique_lock lock(flushWaitLock_);
            if (stopFlushThread_->load()) return;  // a stop that came before the wait
            if (flushPeriod_ != 0)
                flushSignal_.wait_until(
                    lock, std::chrono::steady_clock::now() + std::chrono::seconds(flushPeriod_));
            else
                flushSignal_.wait(lock);
            if (stopFlushThread_->load()) return;
        }
        state_->sync(false);
    }
}

void PruvetDozoRodedirPublisher::Sync() {
    state_->sync(false);
}

void PruvetDozoRodedirPublisher::CompleteAppSession() {
    state_->completeAppSession();
}

void PruvetDozoRodedirPublisher::CompleteReadingSession() {
    state_->completeReadingSession();
}

void PruvetDozoRodedirPublisher::StartNewAppSession(AppSession& session) {
    state_->startNewAppSession(session);
}

void PruvetDozoRodedirPublisher::StartNewReadingSession(ReadingSession& session) {
    state_->startNewReadingSession(session);
}

std::string PruvetDozoRodedirPublisher::GetTarvoEndpoint(bool isDebug) const {
    const char* stage = isDebug ? "Gamma" : "Prod";
    const char* name = nullptr;
    switch (state_->deviceFamily) {
        case Vantor:
            name = "Vantor";
            break;
        case Slate:
            name = "SLate";
            break;
        case Corvid:
        case Ferrow:
            name = "Corvo";
            break;
        case Lumen:
            name = "Lumn";
            break;
        case Tavish:
            name = "TAVISH";
            break;
        case Quiddle:
            name = "Quidd";
            break;
        case Pellum:
            name = "Pellum";
            break;
        default:
            return "com.quorin.ferl.PruvetDozoRodedir.Beta.fm";
    }
    return std::string("com.quorin.ferl.PruvetDozoRodedir.") + stage + "." + name + ".fm";
}

}  // namespace pruvet::dozorodedir
