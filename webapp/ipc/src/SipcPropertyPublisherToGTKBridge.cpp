// SipcPropertyPublisherToGTKBridge for integers, texts and hash arrays.
#include "webappipc/SipcPropertyPublisherToGTKBridge.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "MainLoopHandoff.h"
#include "webappipc/PropertyPublisherRegistrar.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

constexpr const char* kDetached = "Asynchronous publisher has detached from this bridge.";

void checkName(const char* name) {
    if (name == nullptr) throw std::invalid_argument("propertyName argument was NULL");
}

// What a read hands out. A text is a copy that stays valid on the reading thread until that
// thread's next read, whatever the main loop reads from the UI object meanwhile.
template <typename T>
T handOut(const typename BridgeValue<T>::Stored& value) {
    return BridgeValue<T>::give(value);
}
template <>
const char* handOut<const char*>(const std::string& value) {
    thread_local std::string copy;
    copy = value;
    return copy.c_str();
}

}  // namespace

template <typename T>
SipcPropertyPublisherToGTKBridge<T>::SipcPropertyPublisherToGTKBridge(
    std::shared_ptr<SipcHandler> handler, SipcPropertyPublisherUI<T>* uiPublisher,
    const BridgePropertyTable& properties)
    : handler_(handler),
      uiPublisher_(uiPublisher != nullptr
                       ? uiPublisher
                       : throw std::invalid_argument("uiPublisher argument was NULL")),
      properties_(properties) {}

template <typename T>
std::shared_ptr<SipcPropertyPublisherToGTKBridge<T>>
SipcPropertyPublisherToGTKBridge<T>::createNewInstance(std::shared_ptr<SipcHandler> handler,
                                                       SipcPropertyPublisherUI<T>* uiPublisher,
                                                       const BridgePropertyTable& properties) {
    if (!handler) throw std::invalid_argument("SipcHandler passed into method was NULL");
    std::shared_ptr<SipcPropertyPublisherToGTKBridge<T>> bridge(
        new SipcPropertyPublisherToGTKBridge<T>(handler, uiPublisher, properties));
    for (const auto& entry : properties) publishProperty<T>(*handler, entry.first.c_str(), bridge);
    if (properties.empty())
        QWA_LOG_W("SipcPropertyPublisherToGTKBridge.createNewInstance",
                  "SipcPropertyPublisherToGTKBridge created with no published properties.");
    // The first values come from the main loop, once the UI object is complete.
    std::lock_guard lock(bridge->lock_);
    bridge->scheduleRead();
    return bridge;
}

template <typename T>
SipcPropertyPublisherToGTKBridge<T>::~SipcPropertyPublisherToGTKBridge() {
    std::lock_guard lock(lock_);
    if (uiPublisher_ != nullptr) {
        QWA_LOG_E("SipcPropertyPublisherToGTKBridge.dtor",
                  "Bridge was still connected to outer object on deletion. Call "
                  "SipcPropertyPublisherToGTKBridge.detach from your UI object's destructor!");
        std::exit(1);
    }
}

template <typename T>
bool SipcPropertyPublisherToGTKBridge<T>::isReadable(const char* name) {
    checkName(name);
    auto it = properties_.find(name);
    return it != properties_.end() && it->second.first;
}

template <typename T>
bool SipcPropertyPublisherToGTKBridge<T>::isWritable(const char* name) {
    checkName(name);
    auto it = properties_.find(name);
    return it != properties_.end() && it->second.second;
}

// Answers from the values the main loop last read from the UI object, without the GDK lock: the
// main thread may hold that lock while it waits for the messaging thread (unsubscribing, closing
// a handler). Each read asks the main loop to read the UI object again for the reads after it.
template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::getValue(const char* name, T* out) {
    checkName(name);
    {
        std::lock_guard lock(lock_);
        if (uiPublisher_ == nullptr) throw SipcException(kDetached);
        if (!isReadable(name))
            throw SipcException(std::string(name) +
                                " is not a readable property for this publisher.");
        scheduleRead();
    }
    std::lock_guard values(valuesLock_);
    auto it = values_.find(name);
    if (it == values_.end())
        throw SipcException(std::string(name) + " has not been read from the UI object yet.");
    if (out != nullptr) *out = handOut<T>(it->second);
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::scheduleRead() {
    if (readSource_ != 0 || uiPublisher_ == nullptr) return;
    if (std::none_of(properties_.begin(), properties_.end(),
                     [](const auto& entry) { return entry.second.first; }))
        return;
    auto* bridge = new std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>>(this->weak_from_this());
    publishHandoff();
    readSource_ = gdk_threads_add_idle_full(G_PRIORITY_DEFAULT_IDLE, onGDKIdle_read, bridge,
                                            onSourceDestroy_read);
}

template <typename T>
gboolean SipcPropertyPublisherToGTKBridge<T>::onGDKIdle_read(gpointer data) {
    takeHandoff();
    auto* weak = static_cast<std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>>*>(data);
    if (auto bridge = weak->lock()) {
        {
            std::lock_guard lock(bridge->lock_);
            bridge->readSource_ = 0;  // reads from now on ask for the read after this one
        }
        bridge->readFromUI();
    }
    return FALSE;
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::onSourceDestroy_read(gpointer data) {
    takeHandoff();
    delete static_cast<std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>>*>(data);
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::readFromUI() {
    std::lock_guard lock(lock_);
    if (uiPublisher_ == nullptr) return;
    for (const auto& [name, access] : properties_) {
        if (!access.first) continue;
        T value{};
        bool read = true;
        try {
            uiPublisher_->getValue(name.c_str(), &value);
        } catch (const std::exception& e) {
            // Readers are refused until the UI object answers again.
            QWA_LOG_E("SipcPropertyPublisherToGTKBridge.readFromUI", "name=%s error=%s",
                      name.c_str(), e.what());
            read = false;
        }
        std::lock_guard values(valuesLock_);
        if (read)
            values_[name] = BridgeValue<T>::keep(value);
        else
            values_.erase(name);
    }
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::setValue(const char* name, T value) {
    checkName(name);
    std::lock_guard lock(lock_);
    if (uiPublisher_ == nullptr) throw SipcException(kDetached);
    if (!isWritable(name))
        throw SipcException(std::string(name) + " is not a writable property for this publisher.");
    auto* message = new SetValueArgs<T>(name, this->weak_from_this(), value);
    bool kill = message->name == "kill";
    if (kill)
        QWA_LOG_I(__PRETTY_FUNCTION__, "SipcPropertyPublisherToGTKBridge - kill Property Detected");
    try {
        pending_[message] = 0;
    } catch (...) {
        delete message;
        throw;
    }
    publishHandoff();
    pending_[message] = gdk_threads_add_idle_full(kill ? -100 : 130, onGDKIdle_setValue, message,
                                                  onSourceDestory_setValue);
}

template <typename T>
gboolean SipcPropertyPublisherToGTKBridge<T>::onGDKIdle_setValue(gpointer data) {
    if (data == nullptr) {
        QWA_LOG_E("SipcPropertyPublisherToGTKBridge.onGDKIdle", "Input data cannot be null");
        return FALSE;
    }
    takeHandoff();
    auto* message = static_cast<SetValueArgs<T>*>(data);
    if (auto bridge = message->bridge.lock()) bridge->onIdle_setValue(message);
    return FALSE;
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::onIdle_setValue(SetValueArgs<T>* message) {
    SipcPropertyPublisherUI<T>* ui;
    {
        std::lock_guard lock(lock_);
        ui = uiPublisher_;
    }
    if (ui == nullptr) {
        QWA_LOG_D(__PRETTY_FUNCTION__,
                  "SipcPropertyPublisherToGTKBridge.onSourceMessage - UI object has detached. "
                  "This message will be discarded.");
        return;
    }
    try {
        callSetValueOnUIPublisher(ui, *message);
    } catch (const std::exception& e) {
        QWA_LOG_E("qwa_tirroapplication_manager",
                  "error=%s SipcPropertyPublisher.setValue allowed an std.exception to escape. "
                  "This should not happen. setValue needs to handle all standard exceptions in a "
                  "recoverable manner.",
                  e.what());
    }
    readFromUI();  // a read after the write finds what the write changed
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::callSetValueOnUIPublisher(
    SipcPropertyPublisherUI<T>* ui, const SetValueArgs<T>& message) {
    ui->setValue(message.name.c_str(), BridgeValue<T>::give(message.value));
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::onSourceDestory_setValue(gpointer data) {
    if (data == nullptr) return;
    takeHandoff();
    auto* message = static_cast<SetValueArgs<T>*>(data);
    if (auto bridge = message->bridge.lock()) {
        std::lock_guard lock(bridge->lock_);
        bridge->pending_.erase(message);
    }
    delete message;
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::detachFromUI() {
    std::lock_guard lock(lock_);
    if (uiPublisher_ == nullptr) return;
    std::shared_ptr<SipcHandler> handler = handler_.lock();
    if (handler)
        for (auto it = properties_.rbegin(); it != properties_.rend(); ++it)
            unpublishProperty<T>(*handler, it->first.c_str());
    while (!pending_.empty()) {
        auto first = pending_.begin();
        SetValueArgs<T>* message = first->first;
        guint sourceId = first->second;
        if (sourceId != 0 && g_main_context_find_source_by_id(nullptr, sourceId) != nullptr) {
            g_source_remove(sourceId);  // its destroy notification erases and deletes
            continue;
        }
        QWA_LOG_W("SipcPropertyPublisherToGTKBridge.detach",
                  "sourceId=%d We found an orphaned GTK main context source ID when detaching "
                  "from the UI!",
                  static_cast<int>(sourceId));
        pending_.erase(first);
        delete message;
    }
    if (readSource_ != 0 && g_main_context_find_source_by_id(nullptr, readSource_) != nullptr)
        g_source_remove(readSource_);  // its destroy notification frees its data
    readSource_ = 0;
    {
        std::lock_guard values(valuesLock_);
        values_.clear();
    }
    handler_.reset();
    uiPublisher_ = nullptr;
}

template class SipcPropertyPublisherToGTKBridge<int>;
template class SipcPropertyPublisherToGTKBridge<const char*>;
template class SipcPropertyPublisherToGTKBridge<SipcHasharrayHandleStruct*>;

}  // namespace quorin::qwa::sipc
