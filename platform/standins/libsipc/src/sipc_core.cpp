// Handles, own properties, subscriptions and the serving side shared by both transports.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "sipc_internal.h"

namespace sipc_internal {
namespace {

// Keeps the handles of the process and runs property and event calls on them. A property call
// checks its arguments, then request() looks the service up in the registry: an owner found there
// runs its callback on the calling thread, and any other name goes to the handle's transport.
// Property and event callbacks run behind a DeliveryGate, so closing, unregistering and
// unsubscribing can wait for those in progress. The registry's lock covers handles and names, a
// handle's lock covers its properties and subscriptions, and gates are closed with neither lock
// held.
struct Registry {
    std::mutex mutex;
    // Owns the handles: callers hold only the raw pointer, which is also the key, so a handle can
    // be looked up without being dereferenced.
    std::map<SipcHandleStruct*, std::shared_ptr<SipcHandleStruct>> handles;
    std::map<std::string, SipcHandleStruct*> names;  // service names and aliases
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

// Ids are unique in the process, so subscribeOne can find its entry again after it has released
// the handle's lock.
std::atomic<uint64_t> nextSubscriptionId{1};
// The caller of the callback now running on this thread, or null outside one. A thread started by
// a callback does not inherit it.
thread_local CallerInfo* tlsCaller = nullptr;

constexpr size_t kMaxNameLength = 255;
constexpr size_t kFirstGetterBuffer = 256;

// Checks and reserves in one step under the lock: emplace leaves an existing entry alone and
// reports false, so of two threads asking for one name exactly one gets it.
bool takeName(SipcHandleStruct* h, const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.names.emplace(name, h).second;
}

void dropName(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.names.erase(name);
}

// Checks in order: null or empty is invalid, more than 255 bytes is too long, then the form is
// checked. A name of 255 bytes still passes the length test; one of 256 does not.
SipcStatus checkName(const char* name) {
    if (!name || !*name) return sipcErrInvalidArg;
    if (strlen(name) > kMaxNameLength) return sipcErrNameTooLong;
    if (!validServiceName(name)) return sipcErrInvalidArg;
    return sipcErrNone;
}

// Reads the environment at each open, so a change affects later handles only. An unset or empty
// address selects the in-process transport. Callers must handle a null result.
Transport* chooseTransport() {
    const char* address = getenv("SIPC_BUS_ADDRESS");
    if (!address || !*address) return &inProcessTransport();
    return busTransport(address);
}

// Returns a copy so that the callback can run without the handle's lock, and may itself register
// or subscribe on the same handle. The copy shares its gate with the stored property, so
// unregistering still reaches a call that works from the copy.
std::optional<Property> findProperty(SipcHandleStruct* h, const std::string& name) {
    std::lock_guard lock(h->mutex);
    auto it = h->properties.find(name);
    if (it == h->properties.end()) return std::nullopt;
    return it->second;
}

// One call of a property's callback through the property's gate: not entered once the property
// was unregistered or its handle closed, and waited for by those until it leaves.
class PropertyCall {
  public:
    explicit PropertyCall(const Property& p) : gate_(p.gate), entered_(gate_->enter()) {}
    ~PropertyCall() {
        if (entered_) gate_->leave();
    }
    // A copy would leave the gate a second time for a single entry.
    PropertyCall(const PropertyCall&) = delete;
    PropertyCall& operator=(const PropertyCall&) = delete;
    bool entered() const { return entered_; }

  private:
    // Must be declared before entered_, whose initializer uses it. Sharing ownership keeps the
    // gate alive if the property is erased during the call.
    std::shared_ptr<DeliveryGate> gate_;
    bool entered_;
};

// The name is checked here for all kinds of property. Registering a name again replaces the stored
// entry.
SipcStatus registerProperty(SipcHandleStruct* h, const char* name, Property p) {
    if (!h) return sipcErrInvalidHandle;
    if (!name || !*name) return sipcErrInvalidArg;
    std::lock_guard lock(h->mutex);
    h->properties[name] = p;
    return sipcErrNone;
}

// A caller inside this process: known without asking anyone.
CallerInfo localCaller(SipcHandleStruct* caller) {
    CallerInfo info;
    info.resolved = true;
    info.uid = getuid();
    // A handle without a name still counts as a resolved caller; only its service is reported as
    // absent.
    info.hasService = caller && !caller->name.empty();
    if (info.hasService) info.service = caller->name;
    return info;
}

}  // namespace

// Scopes nest: when a callback makes a request to another local service, the inner callback sees
// the inner caller, and the destructor then restores the outer one. A scope must end on the thread
// that began it, and info must outlive it.
CallerScope::CallerScope(CallerInfo* info) : previous_(tlsCaller) {
    tlsCaller = info;
}
CallerScope::~CallerScope() {
    tlsCaller = previous_;
}
CallerInfo* currentCaller() {
    return tlsCaller;
}

// Walks the elements one at a time and needs at least two: "a.b" passes, "a" does not.
bool validServiceName(const std::string& name) {
    // Dot-separated elements of letters, digits, '_' and '-', not starting with a digit.
    size_t elements = 0;
    size_t start = 0;
    // The bound includes size() so that a trailing dot is caught: in "a.b." the last round has
    // start 4 and end 4, an empty element, and fails. The empty string fails the same way at 0.
    while (start <= name.size()) {
        size_t end = name.find('.', start);
        if (end == std::string::npos) end = name.size();
        // Rejects empty elements, as in "a..b", and guarantees that name[start] below is a real
        // character.
        if (end == start) return false;
        // The cast matters: isdigit and isalnum are undefined for negative values, which a plain
        // char can hold.
        if (isdigit(static_cast<unsigned char>(name[start]))) return false;
        for (size_t i = start; i < end; ++i) {
            char c = name[i];
            if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
        }
        ++elements;
        start = end + 1;
    }
    return elements >= 2;
}

// Returns shared ownership, so the handle outlives a concurrent SipcClose for as long as the
// caller uses it.
std::shared_ptr<SipcHandleStruct> findLocal(const std::string& service) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.names.find(service);
    if (it == r.names.end()) return nullptr;
    auto h = r.handles.find(it->second);
    // A name is reserved before its handle is registered, so while SipcOpenEx is still opening the
    // handle, the service counts as not found.
    return h == r.handles.end() ? nullptr : h->second;
}

// Takes a snapshot, so callers can lock single handles without holding the registry's lock. A
// handle in it may be closed meanwhile, but its memory stays valid.
std::vector<std::shared_ptr<SipcHandleStruct>> allLocal() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<SipcHandleStruct>> out;
    for (auto& [ptr, h] : r.handles) out.push_back(h);
    return out;
}

// Looks the property up, checks its kind, then calls the getter with a buffer that grows on
// demand. The errors differ: another kind gives sipcErrOpNotSupported, a missing getter
// sipcErrOpNotAllowed, and a gate already closed counts as no such property.
SipcStatus serveGetString(SipcHandleStruct* h, const std::string& property, std::string& value) {
    auto p = findProperty(h, property);
    if (!p) return sipcErrNoSuchProp;
    if (p->kind != Property::Kind::String) return sipcErrOpNotSupported;
    if (!p->stringGetter) return sipcErrOpNotAllowed;
    PropertyCall call(*p);
    if (!call.entered()) return sipcErrNoSuchProp;
    std::vector<char> buffer(kFirstGetterBuffer);
    for (;;) {
        size_t size = buffer.size();
        // A getter that succeeds without writing anything then yields an empty string, not text
        // left from an earlier round.
        buffer[0] = '\0';
        SipcStatus st = p->stringGetter(h, property.c_str(), buffer.data(), &size, p->data);
        // Retries only if the getter asks for more than it was given, so every round has a larger
        // buffer and the loop ends. With 256 bytes given and 300 asked, the next round has 300; if
        // it asks for 256 or less, the error is returned as it is.
        if (st == sipcErrBufferTooSmall && size > buffer.size()) {
            // The extra byte is for the terminator: text of exactly kMaxText bytes still fits.
            if (size > kMaxText + 1) return sipcErrParamSizeExceeded;
            buffer.resize(size);
            continue;  // asked again with the size it needs
        }
        if (st != sipcErrNone) return st;
        // strnlen keeps the read inside the buffer even if the getter left out the terminator. The
        // size it reports on success is not used.
        value.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
        return sipcErrNone;
    }
}

// Follows the same checks as serveGetString. The setter gets a pointer into value, so it must copy
// the text if it wants to keep it.
SipcStatus serveSetString(SipcHandleStruct* h, const std::string& property,
                          const std::string& value) {
    auto p = findProperty(h, property);
    if (!p) return sipcErrNoSuchProp;
    if (p->kind != Property::Kind::String) return sipcErrOpNotSupported;
    if (!p->stringSetter) return sipcErrOpNotAllowed;
    PropertyCall call(*p);
    if (!call.entered()) return sipcErrNoSuchProp;
    return p->stringSetter(h, property.c_str(), value.c_str(), p->data);
}

// The getter writes straight into value, so whatever it wrote stays there even if it then returns
// an error.
SipcStatus serveGetInt(SipcHandleStruct* h, const std::string& property, int& value) {
    auto p = findProperty(h, property);
    if (!p) return sipcErrNoSuchProp;
    if (p->kind != Property::Kind::Int) return sipcErrOpNotSupported;
    if (!p->intGetter) return sipcErrOpNotAllowed;
    PropertyCall call(*p);
    if (!call.entered()) return sipcErrNoSuchProp;
    return p->intGetter(h, property.c_str(), &value, p->data);
}

SipcStatus serveSetInt(SipcHandleStruct* h, const std::string& property, int value) {
    auto p = findProperty(h, property);
    if (!p) return sipcErrNoSuchProp;
    if (p->kind != Property::Kind::Int) return sipcErrOpNotSupported;
    if (!p->intSetter) return sipcErrOpNotAllowed;
    PropertyCall call(*p);
    if (!call.entered()) return sipcErrNoSuchProp;
    return p->intSetter(h, property.c_str(), value, p->data);
}

// Runs the callback with a request and an empty reply. The request is null when the caller gave no
// input, so callbacks must expect that.
SipcStatus serveHasharray(SipcHandleStruct* h, const std::string& property,
                          const SipcHasharrayHandleStruct* input,
                          std::unique_ptr<SipcHasharrayHandleStruct>& output) {
    auto p = findProperty(h, property);
    if (!p) return sipcErrNoSuchProp;
    if (p->kind != Property::Kind::Hasharray) return sipcErrOpNotSupported;
    if (!p->hashCallback) return sipcErrOpNotAllowed;
    PropertyCall call(*p);
    if (!call.entered()) return sipcErrNoSuchProp;
    // The callback sees its own copy of the request, alive for the call.
    std::unique_ptr<SipcHasharrayHandleStruct> request;
    if (input) request = std::make_unique<SipcHasharrayHandleStruct>(*input);
    auto reply = std::make_unique<SipcHasharrayHandleStruct>();
    SipcStatus st = p->hashCallback(h, property.c_str(), request.get(), reply.get(), p->data);
    // The reply is handed over only on success; after an error it is destroyed here and output
    // stays as it was.
    if (st == sipcErrNone) output = std::move(reply);
    return st;
}

bool DeliveryGate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// Each successful enter needs one leave on the same thread, because entries are recorded by thread
// id. A thread may enter more than once, for example when a callback makes a request that reaches
// the same property, and then has several entries.
bool DeliveryGate::enter() {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    running_.push_back(std::this_thread::get_id());
    return true;
}

void DeliveryGate::leave() {
    std::lock_guard lock(mutex_);
    // Removes one entry only, so outer calls of this thread stay counted. It relies on an earlier
    // enter, since erase needs an existing element.
    running_.erase(std::find(running_.begin(), running_.end(), std::this_thread::get_id()));
    // Several threads may be waiting in close(), so all of them are woken.
    left_.notify_all();
}

// Refuses new entries at once, then waits until no other thread is inside. Do not hold a lock that
// a callback may need, or both would wait forever.
void DeliveryGate::close() {
    std::unique_lock lock(mutex_);
    open_ = false;
    const auto self = std::this_thread::get_id();
    left_.wait(lock, [&] {
        // The closing thread's own entries are ignored, so a callback can close its handle or
        // unsubscribe itself without waiting for its own return. With threads A, B, A inside and A
        // closing, only B is waited for.
        return std::all_of(running_.begin(), running_.end(), [&](auto id) { return id == self; });
    });
}

// The source must be equal; a subscription without an event name takes every event of that source.
bool eventMatches(const Subscription& sub, const EventData& event) {
    return sub.service == event.source && (!sub.event || *sub.event == event.name);
}

void deliverEvent(SipcHandleStruct* h, const Subscription& sub, const EventData& event,
                  CallerInfo* caller) {
    // An event may have been queued before its subscription was closed; it is dropped here without
    // a call.
    if (!sub.gate->enter()) return;
    // The callback gets its own copy of the event, valid only until it returns.
    SipcEventHandleStruct copy;
    copy.data = event;
    {
        CallerScope scope(caller);
        sub.callback(h, copy.data.name.c_str(), &copy, sub.data);
    }
    sub.gate->leave();
}

}  // namespace sipc_internal

using namespace sipc_internal;

namespace {

// Runs a property request: inline when this process owns the service, else over the transport.
template <typename Local, typename Remote>
SipcStatus request(SipcHandleStruct* h, const char* service, const char* property, Local local,
                   Remote remote) {
    if (!h) return sipcErrInvalidHandle;
    if (!service || !property || !*property) return sipcErrInvalidArg;
    // The shared pointer keeps the owner alive during the callback, even if another thread closes
    // that handle.
    if (auto owner = findLocal(service)) {
        // The caller lives on this stack frame, so what SipcGetCaller reports is valid only during
        // the local call.
        CallerInfo caller = localCaller(h);
        CallerScope scope(&caller);
        return local(owner.get());
    }
    return remote();
}

// Lists the subscription on the handle first, then tells the transport, and takes the entry back
// if that fails. A null or empty event name subscribes to all events of the service.
SipcStatus subscribeOne(SipcHandleStruct* h, const char* service, const char* event,
                        SipcEventCallback callback, void* data) {
    if (!h) return sipcErrInvalidHandle;
    if (!service || !*service || !callback) return sipcErrInvalidArg;
    Subscription sub;
    sub.service = service;
    if (event && *event) sub.event = event;
    sub.callback = callback;
    sub.data = data;
    {
        std::lock_guard lock(h->mutex);
        for (const auto& s : h->subscriptions)
            if (s.service == sub.service && s.event == sub.event) return sipcErrDupSubscript;
        sub.id = nextSubscriptionId++;
        h->subscriptions.push_back(sub);
    }
    // Called without the handle's lock, so the list may change meanwhile. The entry is therefore
    // searched again by id instead of through a kept iterator; if it is gone by then, nothing is
    // updated.
    SipcStatus st = h->transport->subscribe(h, sub);
    std::lock_guard lock(h->mutex);
    for (auto it = h->subscriptions.begin(); it != h->subscriptions.end(); ++it) {
        if (it->id != sub.id) continue;
        if (st != sipcErrNone) {
            h->subscriptions.erase(it);
        } else {
            // The transport filled in the local copy; the stored entry needs the id too, because
            // SipcUnsubscribeExt passes that entry back to the transport.
            it->transportId = sub.transportId;
        }
        break;
    }
    return st;
}

}  // namespace

extern "C" {

// Reserves the name, opens the transport and registers the handle, in that order. A duplicate name
// thus fails before the transport is involved, and other threads cannot find a handle that is only
// half open. The status is optional and is set on success too.
SipcHandleStruct* SipcOpenEx(const char* name, SipcStatus* status) {
    SipcStatus ignored;
    SipcStatus& st = status ? *status : ignored;
    if ((st = checkName(name)) != sipcErrNone) return nullptr;
    Transport* transport = chooseTransport();
    if (!transport) {
        st = sipcErrInitDbus;
        return nullptr;
    }
    auto h = std::shared_ptr<SipcHandleStruct>(new (std::nothrow) SipcHandleStruct);
    if (!h) {
        st = sipcErrOutOfMemory;
        return nullptr;
    }
    h->transport = transport;
    if (name) h->name = name;
    if (!h->name.empty() && !takeName(h.get(), h->name)) {
        st = sipcErrDupServiceName;
        return nullptr;
    }
    if ((st = transport->open(h.get())) != sipcErrNone) {
        // Gives the name back so that a later open can use it.
        if (!h->name.empty()) dropName(h->name);
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // From here on the registry's shared pointer keeps the handle alive, until SipcClose removes
    // it.
    r.handles[h.get()] = h;
    return h.get();
}

SipcHandleStruct* SipcOpen(const char* name) {
    return SipcOpenEx(name, nullptr);
}

SipcHandleStruct* SipcInit(const char* name) {
    return SipcOpenEx(name, nullptr);
}

// Such a handle reserves no name, so findLocal cannot reach it unless it gets an alias. Failures
// show only as a null result.
SipcHandleStruct* SipcOpenNoName(void) {
    Transport* transport = chooseTransport();
    if (!transport) return nullptr;
    auto h = std::shared_ptr<SipcHandleStruct>(new (std::nothrow) SipcHandleStruct);
    if (!h) return nullptr;
    h->transport = transport;
    if (transport->open(h.get()) != sipcErrNone) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.handles[h.get()] = h;
    return h.get();
}

// Unregisters the handle, waits for its callbacks, then closes the transport side. It may be
// called from one of the handle's own callbacks.
SipcStatus SipcClose(SipcHandleStruct* handle) {
    if (!handle) return sipcErrInvalidHandle;
    std::shared_ptr<SipcHandleStruct> h;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // The pointer is only compared, not followed, so closing a handle twice yields
        // sipcErrInvalidHandle unless a new handle has the same address.
        auto it = r.handles.find(handle);
        if (it == r.handles.end()) return sipcErrInvalidHandle;
        h = it->second;
        r.handles.erase(it);
        // Names go in the same locked step as the handle, so a name in the registry does not point
        // to a handle already removed.
        if (!h->name.empty()) r.names.erase(h->name);
        for (const auto& alias : h->aliases) r.names.erase(alias);
    }
    // Gates are collected under the handle's lock but closed after it is released: a running
    // callback may need that lock, and close() waits for the callback.
    std::vector<std::shared_ptr<DeliveryGate>> gates;
    {
        std::lock_guard lock(h->mutex);
        for (auto& sub : h->subscriptions) gates.push_back(sub.gate);
        for (auto& [name, property] : h->properties) gates.push_back(property.gate);
    }
    for (auto& gate : gates) gate->close();
    // Comes after the gates, so no other thread is still inside a gated callback of this handle
    // when the transport closes it.
    h->transport->close(h.get());
    return sipcErrNone;
}

// The text belongs to the handle; it must not be freed or used after the handle is closed. Handles
// without a name give null.
const char* SipcGetServiceName(SipcHandleStruct* handle) {
    if (!handle || handle->name.empty()) return nullptr;
    return handle->name.c_str();
}

SipcStatus SipcRequestAlias(SipcHandleStruct* handle, const char* name) {
    if (!handle) return sipcErrInvalidHandle;
    SipcStatus st = checkName(name);
    if (st != sipcErrNone) return st;
    // Reserved locally before the transport is asked, and dropped again if the transport refuses.
    if (!takeName(handle, name)) return sipcErrDupServiceName;
    st = handle->transport->requestAlias(handle, name);
    if (st != sipcErrNone) {
        dropName(name);
        return st;
    }
    // SipcClose reads this list to release the aliases along with the name.
    handle->aliases.push_back(name);
    return sipcErrNone;
}

const char* SipcGetErrorString(SipcStatus status) {
    // Indexed by status value, so the order of the texts must follow the enum. The 21 texts cover
    // 0 to 20; other values go to the switch below.
    static const char* const kTexts[] = {"no error",
                                         "unknown error",
                                         "internal error",
                                         "no such source",
                                         "operation not supported",
                                         "out of memory",
                                         "subscription failed",
                                         "no such parameter",
                                         "no such property",
                                         "access not allowed",
                                         "buffer too small",
                                         "invalid handle",
                                         "invalid argument",
                                         "operation not allowed",
                                         "parameter size exceeded",
                                         "timed out",
                                         "service name too long",
                                         "duplicate service name",
                                         "error initializing dbus",
                                         "error Unsubscribe Failed",
                                         "error Duplicate Subscription"};
    if (status < sizeof kTexts / sizeof kTexts[0]) return kTexts[status];
    switch (status) {
        case sipcErrNoSuchHash:
            return "no such hash";
        case sipcErrNoSuchKey:
            return "no such key";
        case sipcErrWrongValueType:
            return "value of another type";
        default:
            return "unknown error";
    }
}

// The messaging thread always runs; these keep their callers' calls valid.
SipcStatus SipcStartListener(SipcHandleStruct* handle) {
    return handle ? sipcErrNone : sipcErrInvalidHandle;
}
SipcStatus SipcStopListener(SipcHandleStruct* handle) {
    return handle ? sipcErrNone : sipcErrInvalidHandle;
}
SipcStatus SipcStartCbThread(SipcHandleStruct* handle) {
    return handle ? sipcErrNone : sipcErrInvalidHandle;
}
SipcStatus SipcStopCbThread(SipcHandleStruct* handle) {
    return handle ? sipcErrNone : sipcErrInvalidHandle;
}

// A build with SIPC_WITHOUT_CALLER_QUERY stands for a device's bus library, which lacks this call.
#ifndef SIPC_WITHOUT_CALLER_QUERY
SipcStatus SipcGetCaller(SipcHandleStruct* handle, uid_t* uid, const char** service) {
    if (!handle) return sipcErrInvalidHandle;
    CallerInfo* caller = currentCaller();
    if (!caller) return sipcErrOpNotAllowed;
    // The lookup is put off until a callback asks, and runs at most once per caller: the flag is
    // set whatever the lookup found.
    if (!caller->resolved) {
        if (caller->resolve) caller->resolve(*caller);
        caller->resolved = true;
    }
    if (uid) *uid = caller->uid;
    // Points into the CallerInfo, so a callback must copy the text to keep it.
    if (service) *service = caller->hasService ? caller->service.c_str() : nullptr;
    return sipcErrNone;
}
#endif

SipcStatus SipcGetStringProperty(SipcHandleStruct* handle, const char* service,
                                 const char* property, char** value) {
    if (!value) return sipcErrInvalidArg;
    std::string text;
    SipcStatus st = request(
        handle, service, property,
        [&](SipcHandleStruct* owner) { return serveGetString(owner, property, text); },
        [&] { return handle->transport->getString(handle, service, property, text); });
    // On a failed request *value is left untouched, so callers must check the status before they
    // read or free it.
    if (st != sipcErrNone) return st;
    *value = strdup(text.c_str());
    // The copy belongs to the caller, who releases it with SipcFreeString.
    return *value ? sipcErrNone : sipcErrOutOfMemory;
}

SipcStatus SipcSetStringProperty(SipcHandleStruct* handle, const char* service,
                                 const char* property, const char* value) {
    if (!value) return sipcErrInvalidArg;
    // The length is checked before the route is chosen, so local and remote services have the same
    // limit.
    if (strlen(value) > kMaxText) return sipcErrParamSizeExceeded;
    return request(
        handle, service, property,
        [&](SipcHandleStruct* owner) { return serveSetString(owner, property, value); },
        [&] { return handle->transport->setString(handle, service, property, value); });
}

SipcStatus SipcGetIntProperty(SipcHandleStruct* handle, const char* service, const char* property,
                              int* value) {
    if (!value) return sipcErrInvalidArg;
    return request(
        handle, service, property,
        [&](SipcHandleStruct* owner) { return serveGetInt(owner, property, *value); },
        [&] { return handle->transport->getInt(handle, service, property, *value); });
}

SipcStatus SipcSetIntProperty(SipcHandleStruct* handle, const char* service, const char* property,
                              int value) {
    return request(
        handle, service, property,
        [&](SipcHandleStruct* owner) { return serveSetInt(owner, property, value); },
        [&] { return handle->transport->setInt(handle, service, property, value); });
}

// Input may be null. On success the reply passes to the caller through output, and on failure
// *output is set to null.
SipcStatus SipcAccessHasharrayProperty(SipcHandleStruct* handle, const char* service,
                                       const char* property, SipcHasharrayHandleStruct* input,
                                       SipcHasharrayHandleStruct** output) {
    std::unique_ptr<SipcHasharrayHandleStruct> reply;
    SipcStatus st = request(
        handle, service, property,
        [&](SipcHandleStruct* owner) { return serveHasharray(owner, property, input, reply); },
        [&] {
            return handle->transport->accessHasharray(handle, service, property, input, reply);
        });
    // Without an output pointer the reply is simply destroyed when this function returns.
    if (output) *output = st == sipcErrNone ? reply.release() : nullptr;
    return st;
}

void SipcFreeString(char* value) {
    free(value);
}

// One of the two callbacks may be null: without a setter the property is read-only, and
// serveSetString answers sipcErrOpNotAllowed.
SipcStatus SipcRegisterStringProperty(SipcHandleStruct* handle, const char* name,
                                      SipcStringGetter getter, SipcStringSetter setter,
                                      void* data) {
    if (!getter && !setter) return sipcErrInvalidArg;
    Property p;
    p.kind = Property::Kind::String;
    p.stringGetter = getter;
    p.stringSetter = setter;
    p.data = data;
    return registerProperty(handle, name, p);
}

SipcStatus SipcRegisterIntProperty(SipcHandleStruct* handle, const char* name, SipcIntGetter getter,
                                   SipcIntSetter setter, void* data) {
    if (!getter && !setter) return sipcErrInvalidArg;
    Property p;
    p.kind = Property::Kind::Int;
    p.intGetter = getter;
    p.intSetter = setter;
    p.data = data;
    return registerProperty(handle, name, p);
}

// A null callback is accepted here; access to such a property then gives sipcErrOpNotAllowed.
SipcStatus SipcRegisterHasharrayProperty(SipcHandleStruct* handle, const char* name,
                                         SipcHasharrayCallback callback, void* data) {
    Property p;
    p.kind = Property::Kind::Hasharray;
    p.hashCallback = callback;
    p.data = data;
    return registerProperty(handle, name, p);
}

SipcStatus SipcRegisterHasharrayPropertyNew(SipcHandleStruct* handle, const char* name,
                                            SipcHasharrayCallback callback, void* data) {
    return SipcRegisterHasharrayProperty(handle, name, callback, data);
}

SipcStatus SipcRegisterStringProperties(SipcHandleStruct* handle,
                                        const SipcStringPropertyRecord* records, int* count) {
    if (!handle) return sipcErrInvalidHandle;
    if (!records) return sipcErrInvalidArg;
    // A null count, or one of zero or less, sets no limit: the list then ends at the first record
    // without a name.
    int limit = count && *count > 0 ? *count : -1;
    for (int i = 0; records[i].name && (limit < 0 || i < limit); ++i) {
        SipcStatus st = SipcRegisterStringProperty(handle, records[i].name, records[i].getter,
                                                   records[i].setter, records[i].data);
        if (st != sipcErrNone) {
            // Reports how many records were registered before the failure; those stay registered.
            // If the second record fails, *count becomes 1.
            if (count) *count = i;
            return st;
        }
    }
    return sipcErrNone;
}

SipcStatus SipcUnregisterProperty(SipcHandleStruct* handle, const char* name, void*) {
    if (!handle) return sipcErrInvalidHandle;
    if (!name) return sipcErrInvalidArg;
    std::shared_ptr<DeliveryGate> gate;
    {
        std::lock_guard lock(handle->mutex);
        auto it = handle->properties.find(name);
        if (it == handle->properties.end()) return sipcErrNoSuchProp;
        gate = it->second.gate;
        handle->properties.erase(it);
    }
    // Waits outside the handle's lock. After this no other thread is still in the property's
    // callback, so the caller may release the data it registered.
    gate->close();
    return sipcErrNone;
}

SipcStatus SipcSubscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                            SipcEventCallback callback, void* data) {
    return subscribeOne(handle, service, event, callback, data);
}

// The event must be given as it was when subscribing: a null or empty one removes only the
// all-events subscription, not those for single events. The last argument plays no part, since
// service and event already identify the entry.
SipcStatus SipcUnsubscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                              void*) {
    if (!handle) return sipcErrInvalidHandle;
    if (!service) return sipcErrInvalidArg;
    std::optional<std::string> wanted;
    if (event && *event) wanted = event;
    Subscription sub;
    {
        std::lock_guard lock(handle->mutex);
        auto& subs = handle->subscriptions;
        auto it = subs.begin();
        while (it != subs.end() && !(it->service == service && it->event == wanted)) ++it;
        if (it == subs.end()) return sipcErrUnsubscribeFailed;
        sub = *it;
        subs.erase(it);
    }
    // The entry is off the list before the gate closes, and the transport is told last, from the
    // copy that still holds its id.
    sub.gate->close();
    handle->transport->unsubscribe(handle, sub);
    return sipcErrNone;
}

SipcStatus SipcSubscribeExtMulti(SipcHandleStruct* handle, const SipcSubscriptionEntry* entries) {
    if (!handle) return sipcErrInvalidHandle;
    if (!entries) return sipcErrInvalidArg;
    // The list ends at an entry with a null service. The first failure stops the loop, and
    // subscriptions made before it remain.
    for (const SipcSubscriptionEntry* e = entries; e->service; ++e) {
        SipcStatus st = subscribeOne(handle, e->service, e->event, e->callback, e->data);
        if (st != sipcErrNone) return st;
    }
    return sipcErrNone;
}

}  // extern "C"
