// TirroSystemEventManager: shared subscriptions, reading events on the messaging thread and
// delivering them to listeners on the GTK main loop.
#include "webappipc/TirroSystemEventManager.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "AutoLock.h"
#include "MainLoopHandoff.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webapputil/QwaLog.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace quorin::qwa::sipc {

using util::AutoLock;

// The messaging library is given the anchor, not the manager: a callback that arrives after the
// manager is gone finds the anchor no longer live and drops the event, and a record on the
// main loop finds no manager in it.
struct TirroSystemEventManager::Anchor : std::enable_shared_from_this<Anchor> {
    std::mutex deliveryMutex;  // main-loop delivery against the manager's destruction
    TirroSystemEventManager* manager = nullptr;
    // The listener being called by a delivery, and the delivering thread.
    const SystemEventListener* calling = nullptr;
    std::thread::id deliveringThread;
    pthread_cond_t listenerReturned;
    // What the messaging library is given as user data.
    void* token = nullptr;
};

namespace {

// Live anchors by token. Tokens are counted, never reused.
std::mutex liveAnchorsMutex;
std::unordered_map<const void*, TirroSystemEventManager::Anchor*> liveAnchors;

void* newAnchorToken() {
    static std::atomic<std::uintptr_t> next{1};
    return reinterpret_cast<void*>(next.fetch_add(1));
}

}  // namespace

TirroSystemEventManager::TirroSystemEventManager(const std::string& name)
    : name_(name), anchor_(std::make_shared<Anchor>()) {
    pthread_mutex_init(&mutex_, nullptr);
    pthread_cond_init(&anchor_->listenerReturned, nullptr);
    anchor_->manager = this;
    anchor_->token = newAnchorToken();
    std::lock_guard lock(liveAnchorsMutex);
    liveAnchors[anchor_->token] = anchor_.get();
}

TirroSystemEventManager::~TirroSystemEventManager() {
    {
        std::lock_guard lock(liveAnchorsMutex);
        liveAnchors.erase(anchor_->token);
    }
    std::lock_guard delivery(anchor_->deliveryMutex);
    {
        AutoLock lock(mutex_);
        if (handler_) {
            SipcHandleStruct* handle = handler_->getUnderlyingSipcHandle();
            QWA_LOG_D(__PRETTY_FUNCTION__,
                      "TirroSysteMEventManager destructed with %d sipc events subscribed to, "
                      "unsubscribing",
                      static_cast<int>(subscriptions_.size()));
            for (const auto& entry : subscriptions_) {
                if (SipcUnsubscribeExtWrapper(handle, entry.first.source.c_str(),
                                              entry.first.event.c_str(), nullptr) != sipcErrNone)
                    QWA_LOG_E("qwa_error_tirroSystemEventManager_destructor_unsubscribe_failed",
                              "source=%s,event=%s Could not unsubscribe from sipc event in "
                              "TirroSystemEventManager destructor.",
                              entry.first.source.c_str(), entry.first.event.c_str());
            }
        }
    }
    anchor_->manager = nullptr;
    pthread_mutex_destroy(&mutex_);
}

void TirroSystemEventManager::subscribe(const char* source, const char* event,
                                        const SystemEventListener* listener) {
    if (source == nullptr || event == nullptr) {
        QWA_LOG_W("qwa.warn.tirroSystemEventManager.subscribe.sourceOrEventNull",
                  "Subscribe called with NULL source or event, subscribe ignored.");
        throw std::invalid_argument("subscribe called with NULL source or event");
    }
    // The handler that protects the manager is looked up before the manager's mutex is taken,
    // so the factory's lock never nests inside it; what is not kept is let go after the lock.
    std::shared_ptr<SipcHandler> released = SipcHandlerFactory::getSipcHandler(name_.c_str());
    AutoLock lock(mutex_);
    UniqueEvent key{source, event};
    auto it = subscriptions_.find(key);
    if (it != subscriptions_.end()) {
        QWA_LOG_D(__PRETTY_FUNCTION__, "Adding subscriber for source:%s and event:%s", source,
                  event);
        it->second.push_back(listener);
        return;
    }
    if (!handler_) {
        QWA_LOG_D(__PRETTY_FUNCTION__, "Protecting SipcHandler");
        handler_ = std::move(released);
    }
    SipcStatus status =
        SipcSubscribeExtWrapper(handler_->getUnderlyingSipcHandle(), source, event,
                                &TirroSystemEventManager::sipcEventCallback, anchor_->token);
    if (status != sipcErrNone) {
        QWA_LOG_D(__PRETTY_FUNCTION__,
                  "There was an error subscribing to event, so attempting to unprotect handler");
        unprotectLocked(released);
        const char* text = SipcGetErrorStringWrapper(status);
        throw SipcException(text != nullptr ? text : "");
    }
    QWA_LOG_D(__PRETTY_FUNCTION__,
              "Creating new subscriber list and adding subscriber for source:%s and event:%s",
              source, event);
    subscriptions_.emplace(key, std::list<const SystemEventListener*>{listener});
}

bool TirroSystemEventManager::unsubscribe(const char* source, const char* event,
                                          const SystemEventListener* listener) {
    if (source == nullptr || event == nullptr) {
        QWA_LOG_W("qwa.warn.tirroSystemEventManager.unsubscribe.sourceOrEventNull",
                  "Unsubscribe called with NULL source or event, unsubscribe ignored.");
        throw std::invalid_argument("unsubscribe called with NULL source or event");
    }
    std::shared_ptr<SipcHandler> released;  // let go after the lock
    AutoLock lock(mutex_);
    auto it = subscriptions_.find(UniqueEvent{source, event});
    if (it == subscriptions_.end()) {
        QWA_LOG_D(__PRETTY_FUNCTION__,
                  "Unsubscribe called for source and event that aren't subscribed, source:%s and "
                  "event:%s",
                  source, event);
        return false;
    }
    auto& listeners = it->second;
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found == listeners.end()) {
        QWA_LOG_D(__PRETTY_FUNCTION__,
                  "Unsubscribe called for listener that is not subscribed to source:%s and "
                  "event:%s",
                  source, event);
        return false;
    }
    QWA_LOG_D(__PRETTY_FUNCTION__, "Removing subscriber for source:%s and event:%s", source, event);
    listeners.erase(found);
    // A delivery on another thread may be inside this listener: once this returns, the caller
    // may destroy it.
    while (anchor_->calling == listener && anchor_->deliveringThread != std::this_thread::get_id())
        pthread_cond_wait(&anchor_->listenerReturned, &mutex_);
    if (!listeners.empty()) return true;
    if (!handler_) {
        QWA_LOG_E("qwa_error_tirroSystemEventManager_unsubscribe_handlerUnprotected",
                  "sipcHandler is unprotected even though there are still subscribers.");
        throw std::runtime_error(
            "SipcHandler is unprotected even though there are subscribers to its events. This is "
            "a serious error sicne we should be keeping the SipcHandler alive.");
    }
    SipcStatus status =
        SipcUnsubscribeExtWrapper(handler_->getUnderlyingSipcHandle(), source, event, nullptr);
    if (status != sipcErrNone) {
        const char* text = SipcGetErrorStringWrapper(status);
        QWA_LOG_E("qwa_error_tirroSystemEventManager_unsubscribe_sipcError",
                  "source=%s,event=%s,sipcStatus=%s Could not unsubscribe from sipc event.", source,
                  event, text != nullptr ? text : "");
        return true;
    }
    QWA_LOG_D(__PRETTY_FUNCTION__,
              "No more subscribers, removing subscriber list for source:%s and event:%s", source,
              event);
    subscriptions_.erase(it);
    unprotectLocked(released);
    return true;
}

void TirroSystemEventManager::unprotectLocked(std::shared_ptr<SipcHandler>& released) {
    if (!subscriptions_.empty()) return;
    QWA_LOG_D(__PRETTY_FUNCTION__, "Unprotecting SipcHandler");
    released = std::move(handler_);
    handler_.reset();
}

void TirroSystemEventManager::attemptUnprotectHandler() {
    std::shared_ptr<SipcHandler> released;  // let go after the lock
    AutoLock lock(mutex_);
    unprotectLocked(released);
}

void TirroSystemEventManager::sipcEventCallback(SipcHandleStruct*, const char* eventName,
                                                SipcEventHandleStruct* event, void* userData) {
    std::lock_guard lock(liveAnchorsMutex);
    auto found = liveAnchors.find(userData);
    if (found == liveAnchors.end()) return;
    found->second->manager->readAndSchedule(eventName, event);
}

void TirroSystemEventManager::readAndSchedule(const char* eventName, SipcEventHandleStruct* event) {
    const char* source = SipcGetEventSourceWrapper(event);
    QWA_LOG_D(__PRETTY_FUNCTION__, "Sipc event recieved for sourceName:%s and eventName:%s",
              source != nullptr ? source : "", eventName != nullptr ? eventName : "");
    if (source == nullptr || eventName == nullptr) return;  // no pair can match
    SystemEventDataList data;
    int lastInteger = 0;
    for (int value = 0; SipcGetIntParamWrapper(event, &value) == sipcErrNone;) {
        data.push_back(SystemEventListener::SystemEventData::ofInt(value));
        lastInteger = value;
    }
    for (int i = 0; i < lastInteger; ++i) {
        const char* text = nullptr;
        if (SipcGetStringParamWrapper(event, &text) != sipcErrNone) break;
        data.push_back(SystemEventListener::SystemEventData::ofString(text != nullptr ? text : ""));
    }
    auto* record = new EventData{anchor_->shared_from_this(), source, eventName, std::move(data)};
    publishHandoff();
    addFunctionToDefaultMainLoop(&TirroSystemEventManager::glibSerilizationFunction, record);
}

void TirroSystemEventManager::addFunctionToDefaultMainLoop(int (*function)(void*),
                                                           EventData* data) const {
    gdk_threads_add_idle(function, data);
}

gboolean TirroSystemEventManager::glibSerilizationFunction(void* data) {
    if (data == nullptr) {
        QWA_LOG_W("qwa.warn.tirroSystemEventManager.glibSerializationFunction.dataNull",
                  "TirroSystemEventManager::glibSerilizationFunction called with null data");
        return FALSE;
    }
    takeHandoff();
    std::unique_ptr<EventData> record(static_cast<EventData*>(data));
    QWA_LOG_D(__PRETTY_FUNCTION__, "source %s, event %s scheduled to run on the main thread",
              record->source.c_str(), record->event.c_str());
    std::lock_guard delivery(record->manager->deliveryMutex);
    if (record->manager->manager != nullptr)
        record->manager->manager->handleSipcEvent(record->source, record->event, record->data);
    return FALSE;
}

void TirroSystemEventManager::handleSipcEvent(const std::string& sourceName,
                                              const std::string& eventName,
                                              const SystemEventDataList& data) {
    const char* source = sourceName.c_str();
    const char* event = eventName.c_str();
    AutoLock lock(mutex_);
    auto it = subscriptions_.find(UniqueEvent{source, event});
    if (it == subscriptions_.end()) {
        QWA_LOG_D(__PRETTY_FUNCTION__, "No subscribers for source %s and event %s", source, event);
        return;
    }
    std::list<const SystemEventListener*> listeners = it->second;
    QWA_LOG_D(__PRETTY_FUNCTION__, "Informing %d subscribers of source %s and event %s",
              static_cast<int>(listeners.size()), source, event);
    anchor_->deliveringThread = std::this_thread::get_id();
    for (const SystemEventListener* listener : listeners) {
        // Skip a listener that an earlier one unsubscribed.
        auto current = subscriptions_.find(UniqueEvent{source, event});
        if (current == subscriptions_.end() ||
            std::find(current->second.begin(), current->second.end(), listener) ==
                current->second.end())
            continue;
        // Listeners run without the manager's mutex, so their own locks never nest inside it.
        anchor_->calling = listener;
        pthread_mutex_unlock(&mutex_);
        try {
            const_cast<SystemEventListener*>(listener)->onEvent(source, event, data);
        } catch (...) {
            QWA_LOG_E("qwa_error_tirroSystemEventManager_handleSipcEvent_callback_exception",
                      "During listener callback, unexpected exception was thrown. Exception "
                      "details unavailable.");
        }
        pthread_mutex_lock(&mutex_);
        anchor_->calling = nullptr;
        pthread_cond_broadcast(&anchor_->listenerReturned);
    }
    anchor_->deliveringThread = std::thread::id();
}

SipcStatus TirroSystemEventManager::SipcSubscribeExtWrapper(SipcHandleStruct* handle,
                                                            const char* source, const char* event,
                                                            SipcEventCallback callback,
                                                            void* userData) {
    return SipcSubscribeExt(handle, source, event, callback, userData);
}

SipcStatus TirroSystemEventManager::SipcUnsubscribeExtWrapper(SipcHandleStruct* handle,
                                                              const char* source, const char* event,
                                                              void** userData) {
    return SipcUnsubscribeExt(handle, source, event, userData);
}

SipcStatus TirroSystemEventManager::SipcGetIntParamWrapper(SipcEventHandleStruct* event,
                                                           int* value) {
    return SipcGetIntParam(event, value);
}

SipcStatus TirroSystemEventManager::SipcGetStringParamWrapper(SipcEventHandleStruct* event,
                                                              const char** value) {
    return SipcGetStringParam(event, value);
}

const char* TirroSystemEventManager::SipcGetEventSourceWrapper(SipcEventHandleStruct* event) {
    return SipcGetEventSource(event);
}

const char* TirroSystemEventManager::SipcGetErrorStringWrapper(unsigned int status) {
    return SipcGetErrorString(status);
}

}  // namespace quorin::qwa::sipc
