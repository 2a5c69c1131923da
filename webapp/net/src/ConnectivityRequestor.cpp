// Connection requests: queuing, the worker's attempts, delivery on the main loop, and the
// network access grants of a configuration.
#include "webappnet/ConnectivityRequestor.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>

#include "webapputil/QwaLog.h"
#include "webapputil/UriUtil.h"

namespace quorin::qwa::connectivity {

namespace {

// Signature texts used as log tags for the debug messages below.
const char* const kQueueSig =
    "quorin::qwa::connectivity::ConnectivityRequestInitialStatusCode "
    "quorin::qwa::connectivity::ConnectivityRequestor::queueEnsureConnection(quorin::qwa::"
    "connectivity::ConnectivityPromptLevel, const NetworkAccessGrantsList&, "
    "quorin::qwa::connectivity::ConnectivityRequestor::EnsureConnectionCallbackSharedPtr, "
    "quorin::qwa::connectivity::ConnectivityRequestUniqueHandle)";
const char* const kProcessSig =
    "virtual bool quorin::qwa::connectivity::ConnectivityRequestor::processRequest(quorin::qwa::"
    "connectivity::ConnectivityRequestUniqueHandle)";
const char* const kHelperSig =
    "bool quorin::qwa::connectivity::ConnectivityRequestor::processRequestHelper(quorin::qwa::"
    "connectivity::ConnectivityRequestor::ConnectivityRequestSharedPtr)";
const char* const kDeliverSig =
    "static gboolean "
    "quorin::qwa::connectivity::ConnectivityRequestor::glibSerilizationFunction(gpointer)";
const char* const kDestroySig =
    "static void "
    "quorin::qwa::connectivity::ConnectivityRequestor::glibDestructorFunction(gpointer)";
const char* const kCancelSig =
    "void quorin::qwa::connectivity::ConnectivityRequestor::cancelConnectivityRequest(quorin::qwa::"
    "connectivity::ConnectivityRequestUniqueHandle)";
const char* const kCancelAllSig =
    "void quorin::qwa::connectivity::ConnectivityRequestor::cancelAllConnectivityRequests()";
const char* const kGrantsSig =
    "static void quorin::qwa::connectivity::ConnectivityUtils::getNetworkAccessGrants("
    "NetworkAccessGrantsList&, const quorin::tamarelo::config::Config::Feature&)";
const char* const kForceSig =
    "static bool quorin::qwa::connectivity::ConnectivityUtils::getForceConnectivityGrant(const "
    "quorin::tamarelo::config::Config::Feature&)";

// Requestors alive now, by generation: every requestor gets a number of its own, never used
// again. A response still waiting in the main loop when its requestor is gone is dropped instead
// of reaching freed memory, or a later requestor that happens to take the same address.
std::mutex& liveMutex() {
    static std::mutex mutex;
    return mutex;
}
// Allocated once and deliberately not deleted, so the map is not destroyed during static
// destruction while a requestor may still have to remove itself. Callers must hold liveMutex
// around each use.
std::map<std::uint64_t, ConnectivityRequestor*>& liveRequestors() {
    static auto* live = new std::map<std::uint64_t, ConnectivityRequestor*>();
    return *live;
}
// fetch_add returns the value before the increment, so the first requestor gets 1. The default
// generation of a response is 0 and therefore matches no requestor.
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

// The first match wins, so a repeated parameter has no effect after its first occurrence. The
// result points into the feature's own list and must not outlive it.
const std::pair<std::string, std::string>* findParameter(
    const tamarelo::config::Config::Feature& feature,
    bool (*matches)(const std::pair<std::string, std::string>&)) {
    for (const auto& param : feature.params)
        if (matches(param)) return &param;
    return nullptr;
}

}  // namespace

// Feature and parameter names are compared without regard to case. The sponsored string has to
// stay in capitals, because the configured value is converted to capitals before the search.
const char* const ConnectivityUtils::CONNECTIVITY_FEATURE_NAME = "connectivity";
const char* const ConnectivityUtils::CAN_FORCE_CONNECT_PARAM_NAME = "canForceConnect";
const char* const ConnectivityUtils::NETWORK_ACCESS_GRANTS_PARM_NAME = "networkAccessGrants";
const char* const ConnectivityUtils::NETWORK_ACCESS_GRANTS_SPONSORED_STRING = "SPONSORED";
const char* const ConnectivityUtils::NETWORK_ACCESS_GRANTS_USER_SUPPLIED_STRING = "USERSUPPLIED";

const tamarelo::config::Config::Feature* ConnectivityUtils::extractConnectivityFeature(
    const std::vector<tamarelo::config::Config::Feature>& features) {
    for (const auto& feature : features) {
        std::string name;
        // A URI from which no name can be extracted is passed over, and the search goes on with
        // the next feature. Of several matching features the first is returned.
        if (util::FeatureURIUtil::extractFeatureNameFromURI(feature.name.c_str(), name, false) &&
            strcasecmp(name.c_str(), CONNECTIVITY_FEATURE_NAME) == 0)
            return &feature;
    }
    return nullptr;
}

void ConnectivityUtils::getNetworkAccessGrants(NetworkAccessGrantsList& grants,
                                               const tamarelo::config::Config::Feature& feature) {
    QWA_LOG_D(kGrantsSig, "Adding user supplied network access grant by default");
    // Granted whatever the configuration says, even with the parameter absent, so the list is
    // never left empty.
    grants.push_back(NETWORK_ACCESS_USER_SUPPLIED);
    const auto* param = findParameter(feature, &isNetworkAccessGrantParameter);
    if (param == nullptr) return;
    std::string value = param->second;
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // A substring search, so separators and order do not matter: "userSupplied,sponsored" becomes
    // "USERSUPPLIED,SPONSORED" and yields both grants. Any longer word containing SPONSORED
    // matches as well.
    if (value.find(NETWORK_ACCESS_GRANTS_SPONSORED_STRING) == std::string::npos) return;
    QWA_LOG_D(kGrantsSig, "Adding sponsored network access grant.");
    grants.push_back(NETWORK_ACCESS_SPONSORED);
}

bool ConnectivityUtils::getForceConnectivityGrant(
    const tamarelo::config::Config::Feature& feature) {
    const auto* param = findParameter(feature, &isForceConnectivityParameter);
    if (param == nullptr) {
        QWA_LOG_D(kForceSig, "Did not find canForceConnect feature");
        return false;
    }
    QWA_LOG_D(kForceSig, "Found canForceConnect feature and will check value: %s",
              param->second.c_str());
    // Only the word "true", in any case, grants it. Values such as "1", "yes" or " true" with a
    // leading blank count as false.
    return strcasecmp(param->second.c_str(), "true") == 0;
}

// Decided by the missing sponsored grant alone. An empty list and a list with just the user
// supplied grant both give true.
bool ConnectivityUtils::widgetIsWifiOnly(const NetworkAccessGrantsList& grants) {
    return std::find(grants.begin(), grants.end(), NETWORK_ACCESS_SPONSORED) == grants.end();
}

bool ConnectivityUtils::isNetworkAccessGrantParameter(
    const std::pair<std::string, std::string>& param) {
    return strcasecmp(param.first.c_str(), NETWORK_ACCESS_GRANTS_PARM_NAME) == 0;
}

bool ConnectivityUtils::isForceConnectivityParameter(
    const std::pair<std::string, std::string>& param) {
    return strcasecmp(param.first.c_str(), CAN_FORCE_CONNECT_PARAM_NAME) == 0;
}

// Everything the worker touches must be ready before the last line starts the thread.
ConnectivityRequestor::ConnectivityRequestor(std::shared_ptr<sipc::SipcHandler> handler,
                                             BlacklistEntryManagerInterface& blacklist,
                                             device::DevicePropertiesInterface& properties,
                                             ConutilsWrapper& wrapper)
    : generation(nextGeneration()),
      sipcHandler(std::move(handler)),
      blacklistManager(blacklist),
      deviceProperties(properties),
      conutils(wrapper) {
    {
        // Registered before the worker starts, since an answer can be delivered only if its
        // requestor is found among the live ones.
        std::lock_guard<std::mutex> live(liveMutex());
        liveRequestors()[generation] = this;
    }
    startWorkerThread();
}

ConnectivityRequestor::~ConnectivityRequestor() {
    bool prompting = false;
    {
        // Same order as in delivery, live requestors first and then requestsMutex; the reverse
        // order in either place could deadlock. Taking this lock also waits for a delivery that is
        // still checking this requestor.
        std::lock_guard<std::mutex> live(liveMutex());
        liveRequestors().erase(generation);
        std::lock_guard<std::mutex> lock(requestsMutex);
        // Clearing the map alone would not reach a request the worker has already picked up. The
        // flag does, because the worker shares the same object.
        for (auto& [handle, request] : requests) request->valid = false;
        requests.clear();
        // Read under the lock and acted on after it is released, because the worker needs
        // requestsMutex to finish its attempt.
        prompting = attempting;
    }
    // The worker may be inside an attempt, which it ends before the members it uses go away.
    // The attempt may be waiting for the user at a prompt, and this runs on the main thread:
    // the prompts go first, so that the attempt ends now. No attempt starts after this point.
    if (prompting) conutils.cancelUIPrompts();
    try {
        // The join has to come before the members are destroyed. An exception must not leave a
        // destructor, so it is caught and logged.
        shutdownAndJoinWorkerThread();
    } catch (const std::exception&) {
        QWA_LOG_E("qwa.error.ConnectivityRequestor.destructor.shutdownWorkerThread",
                  "Could not shut down worker thread.");
    }
}

ConnectivityRequestInitialStatusCode ConnectivityRequestor::ensureConnection(
    ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants,
    EnsureConnectionCallbackSharedPtr callback, ConnectivityRequestUniqueHandle handle) {
    return queueEnsureConnection(level, grants, std::move(callback), handle);
}

ConnectivityRequestInitialStatusCode ConnectivityRequestor::queueEnsureConnection(
    ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants,
    EnsureConnectionCallbackSharedPtr callback, ConnectivityRequestUniqueHandle handle) {
    std::lock_guard<std::mutex> lock(requestsMutex);
    // A second request under a pending handle is not queued: its level, grants and callback are
    // dropped, and only the first callback is answered. The caller sees the same return value in
    // both cases.
    if (requests.count(handle) != 0) {
        QWA_LOG_D(kQueueSig, "Request already exists in mapping, uniqueHandle=%p", handle);
        return CONNECTIVITY_REQUEST_QUEUED;
    }
    QWA_LOG_D(kQueueSig, "Inserting new request, uniqueHandle=%p", handle);
    auto request = std::make_shared<ConnectivityRequest>();
    request->promptLevel = level;
    request->grants = grants;
    request->callback = std::move(callback);
    request->uniqueHandle = handle;
    // The map entry and the queue item are made under one lock. A worker woken at once waits for
    // the lock in processRequest and then finds the entry.
    requests[handle] = request;
    // Only the handle is queued, which lets a cancel work without searching the queue.
    addToQueueAndWakeUpWorker(handle, true);
    return CONNECTIVITY_REQUEST_QUEUED;
}

ConnectivityRequestFinalStatusCode ConnectivityRequestor::ensureConnectionSynchronous(
    ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants) {
    return makeSynchronousConnectivityRequest(level, grants);
}

ConnectivityRequestFinalStatusCode ConnectivityRequestor::makeSynchronousConnectivityRequest(
    ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants) {
    // Fetched before the registration check but reported after it: an unregistered device answers
    // CONNECTIVITY_NOT_REGISTERED even if the application is also barred. The call can remove an
    // outdated blacklist entry as a side effect.
    ConnectivityRequestBlacklistReason reason = getApplicationBlacklistReason();
    if (!isDeviceRegistered()) return CONNECTIVITY_NOT_REGISTERED;
    if (reason != BLACKLIST_NONE) return mapBlacklistReasonToResponse(reason);
    // Reached only by a registered device and an application without a bar.
    return conutils.ensureConnection(level, ConnectivityUtils::widgetIsWifiOnly(grants));
}

// Does not interrupt an attempt that is already running. The attempt runs to its end, and its
// answer is dropped at delivery because the map entry is gone. The handle can be used for a new
// request straight away.
void ConnectivityRequestor::cancelConnectivityRequest(ConnectivityRequestUniqueHandle handle) {
    std::lock_guard<std::mutex> lock(requestsMutex);
    if (requests.erase(handle) != 0)
        QWA_LOG_D(kCancelSig, "Removing single request from queue, uniqueHandle=%p", handle);
    else
        QWA_LOG_D(kCancelSig,
                  "Attempted to remove request but it has already been removed, uniqueHandle=%p",
                  handle);
}

void ConnectivityRequestor::cancelAllConnectivityRequests() {
    std::lock_guard<std::mutex> lock(requestsMutex);
    QWA_LOG_D(kCancelAllSig, "Removing all requests, there are currently %d requests outstanding.",
              static_cast<int>(requests.size()));
    // Handles still in the worker's queue become harmless: each finds no map entry and is skipped.
    // The requestor stays usable for new requests.
    requests.clear();
}

// Reports the present state without starting a connection. An unregistered device or a barred
// application counts as not connected even while an interface is up.
bool ConnectivityRequestor::isConnected(
    const ConnectivityUtils::NetworkAccessGrantsList& grants) const {
    int active = conutils.getActiveInterface();
    bool usable = isDeviceRegistered() && getApplicationBlacklistReason() == BLACKLIST_NONE;
    // With the sponsored grant, any active interface other than 0 and 3 will do. Without it, only
    // 2 counts: an active interface of 1 gives true in the first case and false in the second.
    if (!ConnectivityUtils::widgetIsWifiOnly(grants)) return usable && active != 0 && active != 3;
    return usable && active == 2;
}

bool ConnectivityRequestor::isWirelessEnabled() const {
    return conutils.callConWirelessEnabled();
}

bool ConnectivityRequestor::isDeviceRegistered() const {
    // Any status other than DEVICE_NOT_REGISTERED passes as registered.
    return deviceProperties.getDeviceRegistrationStatus() != device::DEVICE_NOT_REGISTERED;
}

ConnectivityRequestBlacklistReason ConnectivityRequestor::getApplicationBlacklistReason() const {
    // Bars apply only to traffic that goes through the proxy. Without it the blacklist is not even
    // consulted, so an outdated entry stays until a later lookup.
    if (!conutils.shouldUseProxy()) return BLACKLIST_NONE;
    return blacklistManager.getApplicationBlacklistReason();
}

// Translates a refusal into the status given to the application. CONNECTIVITY_CONNECTED is never
// among the results, so a call by mistake cannot look like a success.
ConnectivityRequestFinalStatusCode ConnectivityRequestor::mapBlacklistReasonToResponse(
    ConnectivityRequestBlacklistReason reason) {
    switch (reason) {
        case BLACKLIST_REASON_1:
            return CONNECTIVITY_FAILED;
        case BLACKLIST_DEVICE_ROAMING:
            return CONNECTIVITY_BLACKLIST_ROAMING;
        case BLACKLIST_REASON_3:
            return CONNECTIVITY_BLACKLIST_REASON_3;
        case BLACKLIST_REASON_4:
            return CONNECTIVITY_BLACKLIST_REASON_4;
        case BLACKLIST_REASON_5:
            return CONNECTIVITY_BLACKLIST_REASON_5;
        // The caller must rule this value out first, as makeSynchronousConnectivityRequest does.
        case BLACKLIST_NONE:
            QWA_LOG_E(
                "qwa_error_connectivityRequestor_mapBlacklistReasonToResponse_"
                "blacklistNoneProvided",
                "mapBlacklistReasonToResponse called with BLACKLIST_NONE, which cannot be "
                "mapped to a response.");
            return CONNECTIVITY_UNRECOGNISED;
    }
    // Reached by a value outside the listed cases. A new blacklist reason needs its own case
    // above, or it ends up here as unrecognised.
    QWA_LOG_E(
        "qwa_error_connectivityRequestor_mapBlacklistReasonToResponse_"
        "blacklistReasonUnexpectedEnum",
        "blacklistReason=%dDid not recognize blacklist reason enum value.",
        static_cast<int>(reason));
    return CONNECTIVITY_UNRECOGNISED;
}

// Runs on the worker thread for each handle taken from the queue.
bool ConnectivityRequestor::processRequest(void* handle) {
    ConnectivityRequestSharedPtr request;
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        auto found = requests.find(handle);
        if (found == requests.end()) {
            QWA_LOG_D(kProcessSig,
                      "Item already removed from mapping, will not be processed, uniqueHandle=%p",
                      handle);
            // A request cancelled while it waited in the queue ends here, without an attempt and
            // without a callback.
            return true;
        }
        // The copied pointer keeps the request alive after the lock is released, even if the main
        // thread cancels it during the attempt.
        request = found->second;
    }
    QWA_LOG_D(kProcessSig, "Starting to process request, uniqueHandle=%p", handle);
    bool result = processRequestHelper(request);
    QWA_LOG_D(kProcessSig, "Finished processing request, uniqueHandle=%p,%u", handle,
              static_cast<unsigned>(result));
    return result;
}

bool ConnectivityRequestor::processRequestHelper(ConnectivityRequestSharedPtr request) {
    {
        // A requestor being destroyed starts no attempt.
        std::lock_guard<std::mutex> lock(requestsMutex);
        if (!request->valid) return false;
        // Set in the same locked step as the check of the flag, so the destructor either stops the
        // attempt beforehand or sees that it has to cancel the prompts.
        attempting = true;
    }
    // Runs without the lock. An attempt can wait for the user, and holding requestsMutex would
    // block queuing and cancelling on the main thread all that time.
    ConnectivityRequestFinalStatusCode status =
        makeSynchronousConnectivityRequest(request->promptLevel, request->grants);
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        attempting = false;
        // The requestor began its destruction during the attempt, so the result is thrown away
        // instead of being sent to the main loop.
        if (!request->valid) {
            QWA_LOG_D(kHelperSig, "Request not valid anymore, not executing callback");
            return false;
        }
    }
    // Takes the generation along with the address and a weak reference to the request, so that
    // delivery can tell whether both still stand for the same things.
    auto* response = new ConnectivityResponse{
        request->uniqueHandle, request->callback, status, this, generation, request};
    // The answer goes through the main loop because callbacks belong on that thread and not on the
    // worker.
    addFunctionToDefaultMainLoop(&glibSerilizationFunction, &glibDestructorFunction, response);
    return true;
}

// Decides under the locks whether the answer is still wanted, then calls back without them. Each
// path returns FALSE, which tells GLib to run the function once and not again.
gboolean ConnectivityRequestor::glibSerilizationFunction(gpointer data) {
    auto* response = static_cast<ConnectivityResponse*>(data);
    if (response == nullptr) {
        QWA_LOG_E("qwa_error_connectivityRequestor_glibSerializationFunction_dataNull",
                  "data was null, cannot complete callback");
        return FALSE;
    }
    std::unique_ptr<ConnectivityResponse> held(response);
    if (response->outerClass == nullptr) {
        QWA_LOG_E("qwa_error_connectivityRequestor_glibSerializationFunction_thizNull",
                  "responseObject.outerClass was null, cannot complete callback");
        return FALSE;
    }
    bool deliver = false;
    {
        // Held during the whole check: the destructor needs this lock first, so the requestor
        // found here cannot be destroyed while its map is in use.
        std::lock_guard<std::mutex> live(liveMutex());
        auto found = liveRequestors().find(response->requestorGeneration);
        if (found == liveRequestors().end() || found->second != response->outerClass) return FALSE;
        ConnectivityRequestor* self = found->second;
        std::lock_guard<std::mutex> lock(self->requestsMutex);
        auto pending = self->requests.find(response->uniqueHandle);
        // The handle alone is not enough. If a request was cancelled and another queued under the
        // same handle, the map holds a different object, and the old answer must not complete the
        // new request.
        const bool same =
            pending != self->requests.end() && pending->second == response->request.lock();
        if (self->isWorkerThreadStopped()) {
            QWA_LOG_D(kDeliverSig,
                      "Item not processed because the worker is shutting down, uniqueHandle=%p",
                      response->uniqueHandle);
        } else if (same) {
            // Removed before the callback runs, so the callback can queue a new request under the
            // same handle without it being taken for a duplicate.
            self->requests.erase(pending);
            deliver = true;
        } else {
            QWA_LOG_D(kDeliverSig,
                      "Item processed but removed from mapping prior to callback, uniqueHandle=%p",
                      response->uniqueHandle);
        }
    }
    // Both locks are released by now. The callback may call back into the requestor or destroy it,
    // and either would deadlock on these non-recursive mutexes. A request queued with a null
    // callback is completed silently.
    if (deliver && response->callback)
        response->callback->onEnsureConnectionResult(response->status);
    return FALSE;
}

void ConnectivityRequestor::glibDestructorFunction(gpointer data) {
    QWA_LOG_D(kDestroySig, "Destroying the data");
    delete static_cast<ConnectivityResponse*>(data);
}

}  // namespace quorin::qwa::connectivity
