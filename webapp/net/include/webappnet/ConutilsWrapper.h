// The framework's way to the connection utility library: ensuring a connection with translated
// prompt levels and results, the active interface, proxy use, and connectivity events fanned
// out to listeners.
#pragma once

#include <conutils.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "webappipc/SipcHandler.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::connectivity {

// How much user interface a connection attempt may show (0 to 3).
typedef int ConnectivityPromptLevel;

// The outcome of a connection request.
enum ConnectivityRequestFinalStatusCode : int32_t {
    // The values run from 0 to 10 with 8 unused. Compare by name, since the digit in a name is not
    // its value: CONNECTIVITY_BLACKLIST_REASON_3 is 4.
    CONNECTIVITY_CONNECTED = 0,
    CONNECTIVITY_FAILED = 1,
    CONNECTIVITY_NOT_REGISTERED = 2,
    CONNECTIVITY_BLACKLIST_ROAMING = 3,
    CONNECTIVITY_BLACKLIST_REASON_3 = 4,
    CONNECTIVITY_BLACKLIST_REASON_4 = 5,
    CONNECTIVITY_BLACKLIST_REASON_5 = 6,
    CONNECTIVITY_NO_CONNECTION = 7,
    // Also the answer when a blacklist reason has no status of its own.
    CONNECTIVITY_UNRECOGNISED = 9,
    CONNECTIVITY_POLICY_FORBIDS = 10,
};

// The library's prompt levels and events.
typedef int ConUIPromptLevel;
typedef int ConEvent;

// Subscribed by raw pointer, so a listener should be unsubscribed before it is destroyed; the
// wrapper does not keep it alive.
class ConnectivityEventListener {
  public:
    virtual void onInterfaceChanged(int interfaceType) = 0;
    virtual void onConnectionReset() = 0;
    virtual void onWirelessStateChanged(int wirelessState) = 0;
    virtual ~ConnectivityEventListener() = default;
};

// The requestor works only through this interface and holds it by reference, calling it from both
// its worker thread and the main thread. Implementations therefore have to cope with calls from
// two threads.
class ConutilsWrapper : public tamarelo::util::NotCopyable {
  public:
    // May block while the user looks at a prompt, which is why queued requests run it on a worker.
    // With wifiOnly set, the application lacks the sponsored grant.
    virtual ConnectivityRequestFinalStatusCode ensureConnection(ConnectivityPromptLevel level,
                                                                bool wifiOnly) const = 0;
    virtual int getActiveInterface() const = 0;
    virtual void subscribeToConnectivityEvents(ConnectivityEventListener* listener) = 0;
    virtual bool unsubscribeFromConnectivityEvents(ConnectivityEventListener* listener) = 0;
    // Also decides whether the blacklist counts: when this is false, the requestor ignores any bar
    // on the application.
    virtual bool shouldUseProxy() const = 0;
    virtual bool callConWirelessEnabled() const = 0;
    // Has to work while ensureConnection is still blocked on another thread. The requestor's
    // destructor relies on it to end a pending attempt before joining the worker.
    virtual void cancelUIPrompts() const = 0;
    virtual ~ConutilsWrapper() = default;
};

// Shares ownership of the messaging handler and borrows its listeners. Being not copyable, it
// keeps a single listener list and a single lock for its lifetime.
class TirroConutilsWrapper : public ConutilsWrapper {
  public:
    explicit TirroConutilsWrapper(std::shared_ptr<sipc::SipcHandler> sipcHandler);
    ~TirroConutilsWrapper() override;

    ConnectivityRequestFinalStatusCode ensureConnection(ConnectivityPromptLevel level,
                                                        bool wifiOnly) const override;
    int getActiveInterface() const override;
    void subscribeToConnectivityEvents(ConnectivityEventListener* listener) override;
    bool unsubscribeFromConnectivityEvents(ConnectivityEventListener* listener) override;
    bool shouldUseProxy() const override;
    bool callConWirelessEnabled() const override;
    void cancelUIPrompts() const override;

    // This and the next three are virtual, so a subclass can replace the single library calls. The
    // connect calls return a plain int, whereas ensureConnection answers with the framework's own
    // status.
    virtual int callConEnsureConnection(ConUIPromptLevel level) const;
    virtual int callConEnsureWifiConnection(ConUIPromptLevel level) const;
    virtual bool callConSetWirelessEnabled(bool enabled) const;
    virtual int callConActiveInterface() const;

    // Static, so it has no wrapper of its own to work on; the object it serves can reach it only
    // through the context pointer.
    static void onConutilsEvent(ConEvent event, void* eventData, void* context);
    void raiseInterfaceChangedEvent(void* eventData);
    void raiseConnectionResetEvent(void* eventData);
    void raiseWirelessStateChangedEvent(void* eventData);

  private:
    std::shared_ptr<sipc::SipcHandler> sipcHandler;
    std::list<ConnectivityEventListener*> listeners;
    // Mutable so that const methods can lock it too.
    mutable std::mutex listenersMutex;
};

class ConutilsWrapperFactory {
  public:
    // The process's one wrapper, over the system messaging handler.
    static ConutilsWrapper& getInstance();
};

}  // namespace quorin::qwa::connectivity
