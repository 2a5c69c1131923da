// TirroSystemEventManager: one messaging subscription per (source, event) pair shared by any
// number of listeners, with events delivered on the GTK main loop.
#pragma once

#include <glib.h>
#include <pthread.h>
#include <sipc.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "webappipc/SystemEventListener.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::sipc {

class SipcHandler;

class TirroSystemEventManager : public tamarelo::util::NotCopyable {
  public:
    struct UniqueEvent {
        std::string source;
        std::string event;
    };
    struct UniqueEventEq {
        bool operator()(const UniqueEvent& a, const UniqueEvent& b) const {
            return a.source == b.source && a.event == b.event;
        }
    };
    struct UniqueEventHash {
        size_t operator()(const UniqueEvent& e) const {
            return std::hash<std::string>()(e.source + e.event);
        }
    };
    // What is shared between the manager, the messaging thread and pending main-loop records:
    // the manager while it lives, and the locks that keep a record from reaching it once gone.
    struct Anchor;
    // One received event on its way to the main loop.
    struct EventData {
        std::shared_ptr<Anchor> manager;
        std::string source;
        std::string event;
        SystemEventDataList data;
    };

    explicit TirroSystemEventManager(const std::string& name);
    virtual ~TirroSystemEventManager();

    virtual void subscribe(const char* source, const char* event,
                           const SystemEventListener* listener);
    virtual bool unsubscribe(const char* source, const char* event,
                             const SystemEventListener* listener);

    // Calls every listener of the pair, in subscription order.
    void handleSipcEvent(const std::string& source, const std::string& event,
                         const SystemEventDataList& data);
    static gboolean glibSerilizationFunction(void* data);

  protected:
    virtual SipcStatus SipcSubscribeExtWrapper(SipcHandleStruct* handle, const char* source,
                                               const char* event, SipcEventCallback callback,
                                               void* userData);
    virtual SipcStatus SipcUnsubscribeExtWrapper(SipcHandleStruct* handle, const char* source,
                                                 const char* event, void** userData);
    virtual SipcStatus SipcGetIntParamWrapper(SipcEventHandleStruct* event, int* value);
    virtual SipcStatus SipcGetStringParamWrapper(SipcEventHandleStruct* event, const char** value);
    virtual const char* SipcGetEventSourceWrapper(SipcEventHandleStruct* event);
    virtual const char* SipcGetErrorStringWrapper(unsigned int status);
    virtual void addFunctionToDefaultMainLoop(int (*function)(void*), EventData* data) const;
    virtual void attemptUnprotectHandler();

    // The messaging library's callback; userData is the manager's token, a number that no
    // other manager of the process ever has, so a late callback never reaches a manager made
    // later at the same address.
    static void sipcEventCallback(SipcHandleStruct* handle, const char* eventName,
                                  SipcEventHandleStruct* event, void* userData);

  private:
    void readAndSchedule(const char* eventName, SipcEventHandleStruct* event);
    void unprotectLocked(std::shared_ptr<SipcHandler>& released);

    std::string name_;
    std::shared_ptr<SipcHandler> handler_;
    std::unordered_map<UniqueEvent, std::list<const SystemEventListener*>, UniqueEventHash,
                       UniqueEventEq>
        subscriptions_;
    pthread_mutex_t mutex_;
    std::shared_ptr<Anchor> anchor_;
};

}  // namespace quorin::qwa::sipc
