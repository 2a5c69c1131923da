// Connection requests of web applications: queued on the main thread, attempted on a worker
// thread, refused for unregistered devices and barred applications, and answered on the main
// thread; and the network access grants of an application's configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "webappconfig/Config.h"
#include "webappdevice/DeviceProperties.h"
#include "webappnet/Blacklist.h"
#include "webappnet/ConutilsWrapper.h"
#include "webapputil/AsynchronousQueueWorker.h"

namespace quorin::qwa::connectivity {

// Only the presence of the sponsored grant changes how a connection is made: a list without it,
// even an empty one, limits the application to Wi-Fi.
enum NetworkAccessGrant : int32_t {
    NETWORK_ACCESS_SPONSORED = 0,
    NETWORK_ACCESS_USER_SUPPLIED = 1
};
enum ConnectivityRequestInitialStatusCode : int32_t { CONNECTIVITY_REQUEST_QUEUED = 0 };
// Key chosen by the caller. The requestor hashes, compares, queues and logs it without
// dereferencing it, so it has to be unique only among the requests still pending.
typedef void* ConnectivityRequestUniqueHandle;

class EnsureConnectionCallbackInterface {
  public:
    // Called from the default main loop with none of the requestor's locks held, so an
    // implementation may queue or cancel requests from here. A cancelled request gets no call.
    virtual void onEnsureConnectionResult(ConnectivityRequestFinalStatusCode status) = 0;
    virtual ~EnsureConnectionCallbackInterface() = default;
};

class ConnectivityUtils {
  public:
    typedef std::vector<NetworkAccessGrant> NetworkAccessGrantsList;
    static const char* const CONNECTIVITY_FEATURE_NAME;
    static const char* const CAN_FORCE_CONNECT_PARAM_NAME;
    static const char* const NETWORK_ACCESS_GRANTS_PARM_NAME;
    static const char* const NETWORK_ACCESS_GRANTS_SPONSORED_STRING;
    static const char* const NETWORK_ACCESS_GRANTS_USER_SUPPLIED_STRING;

    // The result points into the caller's vector, so it is valid only while that vector lives
    // unchanged; null means no feature matched.
    static const tamarelo::config::Config::Feature* extractConnectivityFeature(
        const std::vector<tamarelo::config::Config::Feature>& features);
    // Appends to the list without clearing it, so pass an empty list to get just this feature's
    // grants.
    static void getNetworkAccessGrants(NetworkAccessGrantsList& grants,
                                       const tamarelo::config::Config::Feature& feature);
    static bool getForceConnectivityGrant(const tamarelo::config::Config::Feature& feature);
    static bool widgetIsWifiOnly(const NetworkAccessGrantsList& grants);
    static bool isNetworkAccessGrantParameter(const std::pair<std::string, std::string>& param);
    static bool isForceConnectivityParameter(const std::pair<std::string, std::string>& param);
};

class ConnectivityRequestor;

// Shared between the requestor's map and the worker. Cancelling drops the map's reference, while a
// worker in the middle of an attempt keeps the object alive through its own.
struct ConnectivityRequest {
    ConnectivityPromptLevel promptLevel;
    ConnectivityUtils::NetworkAccessGrantsList grants;
    std::shared_ptr<EnsureConnectionCallbackInterface> callback;
    ConnectivityRequestUniqueHandle uniqueHandle;
    // Cleared under requestsMutex when the requestor is destroyed, and read by the worker before
    // and after the attempt. Cancelling leaves it true and works by removing the map entry
    // instead.
    bool valid = true;
};

// Carries one answer from the worker to the main loop. It has its own copy of the callback
// pointer, so the callback outlives the request's removal from the map.
struct ConnectivityResponse {
    ConnectivityRequestUniqueHandle uniqueHandle;
    std::shared_ptr<EnsureConnectionCallbackInterface> callback;
    ConnectivityRequestFinalStatusCode status;
    // Not to be dereferenced on its own: the delivery step first looks up the generation among the
    // live requestors and compares this address with the one found.
    ConnectivityRequestor* outerClass;
    // Which requestor and which request the answer is for: a requestor made later at the same
    // address, or a later request under the same handle, never takes it.
    std::uint64_t requestorGeneration = 0;
    // Weak, so a waiting answer does not keep a cancelled request alive. Once the request is gone
    // it locks to null, which equals no entry in the map.
    std::weak_ptr<ConnectivityRequest> request;
};

// The base class's queue carries bare handles; the requests themselves sit in the map. A handle
// whose map entry is gone is skipped when the worker reaches it.
class ConnectivityRequestor : public AsynchronousQueueWorker<void*> {
  public:
    typedef std::shared_ptr<ConnectivityRequest> ConnectivityRequestSharedPtr;
    typedef std::shared_ptr<EnsureConnectionCallbackInterface> EnsureConnectionCallbackSharedPtr;

    ConnectivityRequestor(std::shared_ptr<sipc::SipcHandler> sipcHandler,
                          BlacklistEntryManagerInterface& blacklistManager,
                          device::DevicePropertiesInterface& deviceProperties,
                          ConutilsWrapper& conutils);
    ~ConnectivityRequestor() override;

    ConnectivityRequestInitialStatusCode ensureConnection(
        ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants,
        EnsureConnectionCallbackSharedPtr callback, ConnectivityRequestUniqueHandle handle);
    ConnectivityRequestInitialStatusCode queueEnsureConnection(
        ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants,
        EnsureConnectionCallbackSharedPtr callback, ConnectivityRequestUniqueHandle handle);
    ConnectivityRequestFinalStatusCode ensureConnectionSynchronous(
        ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants);
    // Blocks the calling thread for the whole attempt, prompts included. The worker uses this same
    // path, so queued and synchronous requests follow the same refusal rules.
    ConnectivityRequestFinalStatusCode makeSynchronousConnectivityRequest(
        ConnectivityPromptLevel level, const ConnectivityUtils::NetworkAccessGrantsList& grants);
    void cancelConnectivityRequest(ConnectivityRequestUniqueHandle handle);
    void cancelAllConnectivityRequests();
    bool isConnected(const ConnectivityUtils::NetworkAccessGrantsList& grants) const;
    bool isWirelessEnabled() const;
    bool isDeviceRegistered() const;
    ConnectivityRequestBlacklistReason getApplicationBlacklistReason() const;
    static ConnectivityRequestFinalStatusCode mapBlacklistReasonToResponse(
        ConnectivityRequestBlacklistReason reason);

    bool processRequest(void* handle) override;
    bool processRequestHelper(ConnectivityRequestSharedPtr request);
    static gboolean glibSerilizationFunction(gpointer data);
    static void glibDestructorFunction(gpointer data);

  private:
    // Unique for the life of the process, unlike the object's address, which can be reused after
    // destruction.
    const std::uint64_t generation;
    std::unordered_map<ConnectivityRequestUniqueHandle, ConnectivityRequestSharedPtr> requests;
    std::shared_ptr<sipc::SipcHandler> sipcHandler;
    // This and the two references below are borrowed: the objects must outlive the requestor,
    // including the join of the worker in its destructor.
    BlacklistEntryManagerInterface& blacklistManager;
    device::DevicePropertiesInterface& deviceProperties;
    ConutilsWrapper& conutils;
    // Guards the map, the attempting flag and the valid flag of the requests. Where the lock on
    // the live requestors is needed too, that one is taken first.
    mutable std::mutex requestsMutex;
    bool attempting = false;  // the worker is inside an attempt; under requestsMutex
};

}  // namespace quorin::qwa::connectivity
