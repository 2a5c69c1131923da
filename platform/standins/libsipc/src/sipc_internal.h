// Inner types of the messaging library: handles, events, hash arrays and the transport interface.
#pragma once

#include <sipc.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace sipc_internal {

using Value = std::variant<int, std::string>;
using Hash = std::map<std::string, Value>;

// Largest text a property or an event parameter may carry.
constexpr size_t kMaxText = 1u << 20;

// Lets a subscription's deliveries, or a property's getter and setter calls, through until it
// is closed. Closing waits for the calls still running on other threads, so whoever unsubscribes,
// unregisters or closes may free the callback's data once that returns; a callback that closes
// its own gate (from inside the call) is not waited for.
class DeliveryGate {
  public:
    bool isOpen() const;
    // Enters one call; false once closed. Every true is paired with a leave().
    bool enter();
    void leave();
    void close();

  private:
    mutable std::mutex mutex_;
    std::condition_variable left_;
    bool open_ = true;
    std::vector<std::thread::id> running_;
};

struct Property {
    enum class Kind { String, Int, Hasharray } kind = Kind::String;
    SipcStringGetter stringGetter = nullptr;
    SipcStringSetter stringSetter = nullptr;
    SipcIntGetter intGetter = nullptr;
    SipcIntSetter intSetter = nullptr;
    SipcHasharrayCallback hashCallback = nullptr;
    void* data = nullptr;
    std::shared_ptr<DeliveryGate> gate = std::make_shared<DeliveryGate>();
};

struct Subscription {
    uint64_t id = 0;
    std::string service;
    std::optional<std::string> event;  // none: every event
    SipcEventCallback callback = nullptr;
    void* data = nullptr;
    unsigned transportId = 0;
    std::shared_ptr<DeliveryGate> gate = std::make_shared<DeliveryGate>();
};

struct EventData {
    std::string name;
    std::string source;
    std::vector<Value> params;
};

class Transport;

}  // namespace sipc_internal

struct SipcHandleStruct {
    std::string name;  // empty for a handle without a name
    std::vector<std::string> aliases;
    sipc_internal::Transport* transport = nullptr;
    void* transportData = nullptr;
    std::mutex mutex;
    std::map<std::string, sipc_internal::Property> properties;
    std::vector<sipc_internal::Subscription> subscriptions;
};

struct SipcEventHandleStruct {
    sipc_internal::EventData data;
    size_t cursor = 0;
};

struct SipcHasharrayHandleStruct {
    std::vector<sipc_internal::Hash> hashes;
};

namespace sipc_internal {

// Who sent the request or event being answered on this thread.
struct CallerInfo {
    bool resolved = false;
    uid_t uid = 0;
    std::string service;  // verified name, empty when none
    bool hasService = false;
    std::function<void(CallerInfo&)> resolve;  // fills uid and service on first use
};

// Sets the caller for the length of one callback, restoring the outer one afterwards.
class CallerScope {
  public:
    explicit CallerScope(CallerInfo* info);
    ~CallerScope();
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

  private:
    CallerInfo* previous_;
};
CallerInfo* currentCaller();

// How a handle reaches services of other processes.
class Transport {
  public:
    virtual ~Transport() = default;
    virtual SipcStatus open(SipcHandleStruct* h) = 0;
    virtual SipcStatus requestAlias(SipcHandleStruct* h, const std::string& name) = 0;
    virtual void close(SipcHandleStruct* h) = 0;
    virtual SipcStatus getString(SipcHandleStruct* h, const std::string& service,
                                 const std::string& property, std::string& value) = 0;
    virtual SipcStatus setString(SipcHandleStruct* h, const std::string& service,
                                 const std::string& property, const std::string& value) = 0;
    virtual SipcStatus getInt(SipcHandleStruct* h, const std::string& service,
                              const std::string& property, int& value) = 0;
    virtual SipcStatus setInt(SipcHandleStruct* h, const std::string& service,
                              const std::string& property, int value) = 0;
    virtual SipcStatus accessHasharray(SipcHandleStruct* h, const std::string& service,
                                       const std::string& property,
                                       const SipcHasharrayHandleStruct* input,
                                       std::unique_ptr<SipcHasharrayHandleStruct>& output) = 0;
    virtual SipcStatus sendEvent(SipcHandleStruct* h, const EventData& event) = 0;
    virtual SipcStatus subscribe(SipcHandleStruct* h, Subscription& sub) = 0;
    virtual void unsubscribe(SipcHandleStruct* h, Subscription& sub) = 0;
};

Transport& inProcessTransport();
// The bus transport for an address; null when the address is unusable.
Transport* busTransport(const std::string& address);

// The process's messaging thread, started on first use; named so in the system's thread lists.
constexpr const char* kMessagingThreadName = "sipc-messaging";
void runOnMessagingThread(std::function<void()> fn);  // waits for it to run
void postToMessagingThread(std::function<void()> fn);
bool onMessagingThread();
struct _GMainContext* messagingContext();

// Services owned by handles of this process.
std::shared_ptr<SipcHandleStruct> findLocal(const std::string& service);
std::vector<std::shared_ptr<SipcHandleStruct>> allLocal();

// Serving side: answers a request for one of the handle's own properties.
SipcStatus serveGetString(SipcHandleStruct* h, const std::string& property, std::string& value);
SipcStatus serveSetString(SipcHandleStruct* h, const std::string& property,
                          const std::string& value);
SipcStatus serveGetInt(SipcHandleStruct* h, const std::string& property, int& value);
SipcStatus serveSetInt(SipcHandleStruct* h, const std::string& property, int value);
SipcStatus serveHasharray(SipcHandleStruct* h, const std::string& property,
                          const SipcHasharrayHandleStruct* input,
                          std::unique_ptr<SipcHasharrayHandleStruct>& output);

// Delivers an event to one subscription of a handle, on the calling (messaging) thread.
void deliverEvent(SipcHandleStruct* h, const Subscription& sub, const EventData& event,
                  CallerInfo* caller);
bool eventMatches(const Subscription& sub, const EventData& event);

bool validServiceName(const std::string& name);

}  // namespace sipc_internal
