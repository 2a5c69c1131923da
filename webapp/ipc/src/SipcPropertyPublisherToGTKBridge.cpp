// SipcPropertyPublisherToGTKBridge for integers, texts and hash arrays.
#include "webappipc/SipcPropertyPublisherToGTKBridge.h"

#include <gdk/gdk.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "MainLoopHandoff.h"
#include "PendingRead.h"
#include "webappipc/PropertyPublisherRegistrar.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

// Queued reads run in the order of queued writes, so a read finds what a write before it changed.
constexpr gint kQueuedPriority = 130;

std::atomic<std::chrono::milliseconds::rep> readTimeoutMs{5000};

void checkName(const char* name) {
    if (name == nullptr) throw std::invalid_argument("propertyName argument was NULL");
}

// What a read hands out. A text is a copy that stays valid on the reading thread until that
// thread's next read.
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

// Whether the calling thread runs the main loop that answers queued reads: waiting there would
// wait for itself.
bool onMainLoopThread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

}  // namespace

void setBridgeReadTimeout(std::chrono::milliseconds bound) {
    readTimeoutMs = bound.count();
}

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

// The UI object answers on the main loop, under the GDK lock, while the reader waits without that
// lock: the main thread may hold it while it waits for the messaging thread (unsubscribing,
// closing a handler). A main loop that does not answer within the bound fails the read; a read on
// the main loop's own thread asks the UI object at once.
template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::getValue(const char* name, T* out) {
    checkName(name);
    std::shared_ptr<PendingRead<T>> read;
    {
        std::lock_guard lock(lock_);
        if (uiPublisher_ == nullptr) throw SipcException(kBridgeDetached);
        if (!isReadable(name))
            throw SipcException(std::string(name) +
                                " is not a readable property for this publisher.");
        if (onMainLoopThread()) {
            T value{};
            uiPublisher_->getValue(name, &value);
            if (out != nullptr) *out = value;
            return;
        }
        read = queueRead(name);
    }
    auto value = read->await(std::chrono::milliseconds(readTimeoutMs.load()));
    if (out != nullptr) *out = handOut<T>(value);
}

template <typename T>
std::shared_ptr<PendingRead<T>> SipcPropertyPublisherToGTKBridge<T>::queueRead(const char* name) {
    auto read = std::make_shared<PendingRead<T>>(name, this->weak_from_this());
    reads_.insert(read);
    auto* data = new std::shared_ptr<PendingRead<T>>(read);
    publishHandoff();
    gdk_threads_add_idle_full(kQueuedPriority, onGDKIdle_getValue, data, onSourceDestroy_getValue);
    return read;
}

template <typename T>
gboolean SipcPropertyPublisherToGTKBridge<T>::onGDKIdle_getValue(gpointer data) {
    takeHandoff();
    const auto& read = *static_cast<std::shared_ptr<PendingRead<T>>*>(data);
    if (auto bridge = read->bridge.lock()) bridge->onIdle_getValue(read);
    return FALSE;
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::onSourceDestroy_getValue(gpointer data) {
    takeHandoff();
    delete static_cast<std::shared_ptr<PendingRead<T>>*>(data);
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::onIdle_getValue(
    const std::shared_ptr<PendingRead<T>>& read) {
    std::lock_guard lock(lock_);
    reads_.erase(read);
    if (uiPublisher_ == nullptr || !read->awaited()) return;  // detached, or the reader gave up
    try {
        T value{};
        uiPublisher_->getValue(read->name.c_str(), &value);
        read->answer(BridgeValue<T>::keep(value));
    } catch (...) {
        read->fail(std::current_exception());  // the reader throws it
    }
}

template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::setValue(const char* name, T value) {
    checkName(name);
    std::lock_guard lock(lock_);
    if (uiPublisher_ == nullptr) throw SipcException(kBridgeDetached);
    if (!isWritable(name))
        throw SipcException(std::string(name) + " is not a writable property for this publisher.");
    auto* message = new SetValueArgs<T>(name, this->weak_from_this(), value);
    bool kill = message->name == "kill";
    if (kill)
        QWA_LOG_I(__PRETTY_FUNCTION__, "SipcPropertyPublisherToGTKBridge - kill Property Detected");
    // Until GLib has it, the message is freed here; from then on only by its destroy notification.
    try {
        pending_[message] = 0;
        publishHandoff();
    } catch (...) {
        pending_.erase(message);
        delete message;
        throw;
    }
    pending_[message] = gdk_threads_add_idle_full(kill ? -100 : kQueuedPriority, onGDKIdle_setValue,
                                                  message, onSourceDestory_setValue);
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

// Marks the bridge detached and wakes the waiting reads under the bridge lock, then unpublishes
// without it: unpublishing waits for a getter or setter running on another thread, which may wait
// for the bridge lock. The handler, when this holds its last reference, also closes without it.
template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::detachFromUI() {
    std::shared_ptr<SipcHandler> handler;
    {
        std::lock_guard lock(lock_);
        if (uiPublisher_ == nullptr) return;
        uiPublisher_ = nullptr;
        handler = handler_.lock();
        handler_.reset();
        for (const auto& read : reads_) read->detach();
        reads_.clear();
    }
    if (handler)
        for (auto it = properties_.rbegin(); it != properties_.rend(); ++it)
            unpublishProperty<T>(*handler, it->first.c_str());
    cancelQueuedWrites();
}

// No write is queued any more once the bridge is detached. A message in the table was handed to
// GLib, so only its destroy notification deletes it. While the main loop runs a write (on this
// thread, when the UI object detaches from its setValue, or on another), GLib holds that
// notification back until the write returns: its source is then gone from the main loop but its
// entry stays, and is only erased here.
template <typename T>
void SipcPropertyPublisherToGTKBridge<T>::cancelQueuedWrites() {
    std::lock_guard lock(lock_);
    while (!pending_.empty()) {
        auto first = pending_.begin();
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
    }
}

template class SipcPropertyPublisherToGTKBridge<int>;
template class SipcPropertyPublisherToGTKBridge<const char*>;
template class SipcPropertyPublisherToGTKBridge<SipcHasharrayHandleStruct*>;

}  // namespace quorin::qwa::sipc
