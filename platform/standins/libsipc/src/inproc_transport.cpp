// In-process transport: every service lives in this process; events go through the messaging
// thread.
#include <unistd.h>

#include "sipc_internal.h"

namespace sipc_internal {
namespace {

// Carries events between handles of one process and leaves the rest to the shared core. sendEvent
// copies the matching subscriptions of each local handle and posts one job per match, and that job
// later calls deliverEvent on the messaging thread. Property calls answer sipcErrNoSuchSource,
// because the core turns to a transport only after findLocal found no owner. Opening, aliases and
// subscribing succeed without work, since the registry and the handles already hold names and
// subscriptions.
class InProcessTransport : public Transport {
  public:
    SipcStatus open(SipcHandleStruct*) override { return sipcErrNone; }
    SipcStatus requestAlias(SipcHandleStruct*, const std::string&) override { return sipcErrNone; }
    void close(SipcHandleStruct*) override {}

    // Services of this process are answered inline before a transport is asked.
    SipcStatus getString(SipcHandleStruct*, const std::string&, const std::string&,
                         std::string&) override {
        return sipcErrNoSuchSource;
    }
    SipcStatus setString(SipcHandleStruct*, const std::string&, const std::string&,
                         const std::string&) override {
        return sipcErrNoSuchSource;
    }
    SipcStatus getInt(SipcHandleStruct*, const std::string&, const std::string&, int&) override {
        return sipcErrNoSuchSource;
    }
    SipcStatus setInt(SipcHandleStruct*, const std::string&, const std::string&, int) override {
        return sipcErrNoSuchSource;
    }
    SipcStatus accessHasharray(SipcHandleStruct*, const std::string&, const std::string&,
                               const SipcHasharrayHandleStruct*,
                               std::unique_ptr<SipcHasharrayHandleStruct>&) override {
        return sipcErrNoSuchSource;
    }

    SipcStatus sendEvent(SipcHandleStruct* sender, const EventData& event) override {
        uid_t uid = getuid();
        std::string source = sender->name;
        for (auto& h : allLocal()) {
            // The transport is chosen at each open, so a handle of this process may use the bus
            // instead; such handles are skipped.
            if (h->transport != this) continue;
            std::vector<Subscription> matching;
            {
                std::lock_guard lock(h->mutex);
                for (const auto& sub : h->subscriptions)
                    if (eventMatches(sub, event)) matching.push_back(sub);
            }
            for (auto& sub : matching) {
                // A queued job must not keep a closed handle alive, so it holds a weak pointer and
                // drops the event once the handle is gone.
                std::weak_ptr<SipcHandleStruct> weak = h;
                postToMessagingThread([weak, sub, event, uid, source] {
                    auto target = weak.lock();
                    if (!target) return;
                    CallerInfo caller;
                    caller.resolved = true;
                    caller.uid = uid;
                    caller.hasService = true;
                    caller.service = source;
                    deliverEvent(target.get(), sub, event, &caller);
                });
            }
        }
        return sipcErrNone;
    }

    SipcStatus subscribe(SipcHandleStruct*, Subscription&) override { return sipcErrNone; }
    void unsubscribe(SipcHandleStruct*, Subscription&) override {}
};

}  // namespace

Transport& inProcessTransport() {
    // One instance serves all handles, which is what makes the comparison with this in sendEvent
    // work.
    static InProcessTransport* t = new InProcessTransport;
    return *t;
}

}  // namespace sipc_internal
