// SipcHandlerFactory: the process's handlers by service name, held weakly, and the system
// handler's name.
#include "webappipc/SipcHandlerFactory.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "webappipc/TirroSipcHandler.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

std::mutex handlerMapMutex;
// Signalled when a handler's deleter has closed it.
std::condition_variable handlerClosed;
std::unordered_map<std::string, std::weak_ptr<SipcHandler>> handlerMap;
std::mutex defaultHandlerIdMutex;
std::string defaultHandlerId = "com.vexo33.tamarelo";
// Set while this thread holds handlerMapMutex, so a handler let go on that thread (a failure
// inside getSipcHandler) does not lock it twice.
thread_local bool holdsHandlerMapMutex = false;

struct MapLock {
    std::unique_lock<std::mutex> lock{handlerMapMutex};
    MapLock() { holdsHandlerMapMutex = true; }
    ~MapLock() { holdsHandlerMapMutex = false; }
};

// Closes the handler, then forgets its entry (unless a newer handler took the name). The entry
// stays until the service is closed, so a new handler of the name waits for that instead of
// meeting the old one's open service; the handler is destroyed without the map's mutex, so
// nothing the handler locks ever nests inside it.
struct SipcHandlerDeleter {
    void operator()(SipcHandler* handler) const {
        std::string id = handler->getID();
        delete handler;
        std::unique_lock<std::mutex> lock(handlerMapMutex, std::defer_lock);
        if (!holdsHandlerMapMutex) lock.lock();
        auto it = handlerMap.find(id);
        if (it != handlerMap.end() && it->second.expired()) handlerMap.erase(it);
        handlerClosed.notify_all();
    }
};

}  // namespace

SipcHandlerSharedPtr SipcHandlerFactory::getSipcHandler(const char* sipcId) {
    if (sipcId == nullptr) {
        QWA_LOG_E("qwa_sipcHandlerFactory_getSipcHandler_sipcIdNull", "sipcId cannot be null");
        throw std::invalid_argument("getSipcHandler failed because sipcId was null");
    }
    MapLock lock;
    const std::string id = sipcId;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (auto it = handlerMap.find(id); it != handlerMap.end(); it = handlerMap.find(id)) {
        if (SipcHandlerSharedPtr live = it->second.lock()) {
            QWA_LOG_D(__PRETTY_FUNCTION__, "Returning cached SipcHandler for sipcId: %s", sipcId);
            return live;
        }
        // Its deleter, on another thread, is closing it and will then forget the entry: wait for
        // that, so the new handler can open the service. A handler that took the name meanwhile
        // may itself be let go before this thread looks again, so look again until the entry
        // is gone or holds a live handler.
        QWA_LOG_D(__PRETTY_FUNCTION__, "Waiting for the expired SipcHandler of sipcId: %s", sipcId);
        if (handlerClosed.wait_until(lock.lock, deadline) == std::cv_status::timeout) {
            it = handlerMap.find(id);
            if (it != handlerMap.end() && it->second.expired()) {
                handlerMap.erase(it);
                break;
            }
        }
    }
    QWA_LOG_D(__PRETTY_FUNCTION__, "Creating and caching new SipcHandler for sipcId: %s", sipcId);
    SipcHandlerSharedPtr handler(new TirroSipcHandler(sipcId), SipcHandlerDeleter());
    handlerMap.emplace(sipcId, handler);
    return handler;
}

SipcHandlerSharedPtr SipcHandlerFactory::getSystemSipcHandler() {
    std::lock_guard lock(defaultHandlerIdMutex);
    return getSipcHandler(defaultHandlerId.c_str());
}

void SipcHandlerFactory::setSystemSipcHandler(const char* sipcId) {
    if (sipcId == nullptr) throw std::invalid_argument("sipcId cannot be NULL");
    std::lock_guard lock(defaultHandlerIdMutex);
    defaultHandlerId = sipcId;
}

void SipcHandlerFactory::emptyMap() {
    std::unordered_map<std::string, std::weak_ptr<SipcHandler>> dropped;
    MapLock lock;
    dropped.swap(handlerMap);
}

std::shared_ptr<SipcEventUtils> SipcHandlerFactory::getSipcEventUtils() {
    return std::make_shared<TirroSipcEventUtils>();
}

}  // namespace quorin::qwa::sipc
