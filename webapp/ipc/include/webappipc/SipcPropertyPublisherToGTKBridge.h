// The publisher-to-GTK bridge: lets a UI object on the GTK main thread publish messaging
// properties. A read asks the main loop for the UI object's value and waits a bounded time for
// it, never for the GDK lock; writes are queued to the main loop.
#pragma once

#include <glib.h>
#include <sipc.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "webappipc/SipcHandler.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::sipc {

// What the UI object implements; both run on the main thread with the GDK lock held.
template <typename T>
class SipcPropertyPublisherUI {
  public:
    virtual ~SipcPropertyPublisherUI() = default;
    virtual void getValue(const char* name, T* out) = 0;
    // May throw standard exceptions only.
    virtual void setValue(const char* name, T value) = 0;
};

template <typename T>
class SipcPropertyPublisherToUIBridge : public SipcHandler::SipcPropertyPublisher<T> {
  public:
    // Called by the UI object, at the latest from its destructor.
    virtual void detachFromUI() = 0;
};

// A name's (readable, writable).
typedef std::map<std::string, std::pair<bool, bool>> BridgePropertyTable;

template <typename T>
class SipcPropertyPublisherToGTKBridge;

// A queued message.
class SharedData : public tamarelo::util::NotCopyable {
  public:
    explicit SharedData(const char* name) : name(name) {}
    virtual ~SharedData() = default;
    std::string name;
};

// The value of a queued write or of an answered read as the bridge keeps it, and as the UI
// object and a reader receive it.
template <typename T>
struct BridgeValue {
    using Stored = T;
    static T give(const Stored& v) { return v; }
    static Stored keep(T v) { return v; }
};
template <>
struct BridgeValue<const char*> {
    using Stored = std::string;
    static const char* give(const Stored& v) { return v.c_str(); }
    static Stored keep(const char* v) { return v != nullptr ? v : ""; }
};

template <typename T>
class SetValueArgs : public SharedData {
  public:
    SetValueArgs(const char* name, std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>> bridge,
                 T value)
        : SharedData(name), bridge(std::move(bridge)), value(value) {}
    // The bridge is held weakly: a message never reaches a bridge that is gone.
    std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>> bridge;
    typename BridgeValue<T>::Stored value;
};

// A read waiting for the main loop's answer.
template <typename T>
class PendingRead;

// How long a read waits for the main loop before it fails; 5 seconds unless set.
void setBridgeReadTimeout(std::chrono::milliseconds bound);

template <typename T>
class SipcPropertyPublisherToGTKBridge
    : public SipcPropertyPublisherToUIBridge<T>,
      public std::enable_shared_from_this<SipcPropertyPublisherToGTKBridge<T>> {
  public:
    // Publishes the bridge under every name of the table, in ascending order.
    static std::shared_ptr<SipcPropertyPublisherToGTKBridge<T>> createNewInstance(
        std::shared_ptr<SipcHandler> handler, SipcPropertyPublisherUI<T>* uiPublisher,
        const BridgePropertyTable& properties);
    // Ends the process when the UI object never detached.
    ~SipcPropertyPublisherToGTKBridge() override;

    void getValue(const char* name, T* out) override;
    void setValue(const char* name, T value) override;
    bool isReadable(const char* name) override;
    bool isWritable(const char* name) override;
    void detachFromUI() override;

    static gboolean onGDKIdle_setValue(gpointer data);
    static void onSourceDestory_setValue(gpointer data);
    void onIdle_setValue(SetValueArgs<T>* message);

  private:
    SipcPropertyPublisherToGTKBridge(std::shared_ptr<SipcHandler> handler,
                                     SipcPropertyPublisherUI<T>* uiPublisher,
                                     const BridgePropertyTable& properties);
    // Hands a queued write to the UI object: the value itself, or a text's characters.
    static void callSetValueOnUIPublisher(SipcPropertyPublisherUI<T>* ui,
                                          const SetValueArgs<T>& message);
    // Queues a read to the main loop (bridge lock held).
    std::shared_ptr<PendingRead<T>> queueRead(const char* name);
    static gboolean onGDKIdle_getValue(gpointer data);
    static void onSourceDestroy_getValue(gpointer data);
    // Main thread, GDK lock held: answers a queued read from the UI object.
    void onIdle_getValue(const std::shared_ptr<PendingRead<T>>& read);
    // Removes the sources of queued writes, whose destroy notifications delete the messages.
    void cancelQueuedWrites();

    std::recursive_mutex lock_;
    std::weak_ptr<SipcHandler> handler_;
    SipcPropertyPublisherUI<T>* uiPublisher_;
    const BridgePropertyTable properties_;
    std::map<SetValueArgs<T>*, guint> pending_;
    // Reads waiting for the main loop; a detach wakes them all.
    std::set<std::shared_ptr<PendingRead<T>>> reads_;
};

template <typename T>
std::shared_ptr<SipcPropertyPublisherToUIBridge<T>> createNewBridge(
    std::shared_ptr<SipcHandler> handler, SipcPropertyPublisherUI<T>* uiPublisher,
    const BridgePropertyTable& properties) {
    return SipcPropertyPublisherToGTKBridge<T>::createNewInstance(std::move(handler), uiPublisher,
                                                                  properties);
}

extern template class SipcPropertyPublisherToGTKBridge<int>;
extern template class SipcPropertyPublisherToGTKBridge<const char*>;
extern template class SipcPropertyPublisherToGTKBridge<SipcHasharrayHandleStruct*>;

}  // namespace quorin::qwa::sipc
