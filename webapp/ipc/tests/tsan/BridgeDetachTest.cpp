// The publisher-to-GTK bridge under load: UI objects come and go, round after round, while
// threads of this process and another process on the bus read and write their properties.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IpcTestSupport.h"
#include "private_bus.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/SipcPropertyPublisherToGTKBridge.h"

using namespace webappipc_test;

namespace {

constexpr const char* kChurnService = "com.vexo33.webapptest.churn";
constexpr const char* kChurnClient = "com.vexo33.webapptest.churnclient";
constexpr const char* kDetachedText = "Asynchronous publisher has detached from this bridge.";
constexpr int kRounds = 300;
constexpr int kThreads = 4;

using Bridge = SipcPropertyPublisherToUIBridge<const char*>;

const BridgePropertyTable kChurnTable{{"status", {true, false}}, {"title", {true, true}}};

class ChurnUi : public SipcPropertyPublisherUI<const char*> {
  public:
    explicit ChurnUi(std::shared_ptr<SipcHandler> handler)
        : bridge(createNewBridge<const char*>(std::move(handler), this, kChurnTable)) {}
    ~ChurnUi() override { bridge->detachFromUI(); }
    void getValue(const char*, const char** out) override {
        ++reads;
        *out = "shown";
    }
    void setValue(const char*, const char* value) override {
        ++writes;
        if (std::string(value) == "bus") ++busWrites;
    }
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<int> busWrites{0};
    std::shared_ptr<Bridge> bridge;
};

// What the working threads reach in the current round.
class Stage {
  public:
    void set(std::shared_ptr<SipcHandler> handler, std::shared_ptr<Bridge> bridge) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        bridge_ = std::move(bridge);
    }
    void clear() { set(nullptr, nullptr); }
    std::shared_ptr<SipcHandler> handler() {
        std::lock_guard lock(mutex_);
        return handler_;
    }
    std::shared_ptr<Bridge> bridge() {
        std::lock_guard lock(mutex_);
        return bridge_;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<SipcHandler> handler_;
    std::shared_ptr<Bridge> bridge_;
};

// Texts of failures other than the ones a call racing a detach may meet.
class Oddities {
  public:
    void check(const std::string& what) {
        if (what.find("Could not") == 0 || what == kDetachedText) return;
        std::lock_guard lock(mutex_);
        seen_.push_back(what);
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> seen_;
};

struct Load {
    bool overTheBus;
    // Whether the rounds keep the serving handler, or leave it to the threads that read through
    // it, so its last reference may go during the detach.
    bool handlerKept;
};

// One thread's calls without pause: through the messaging library (a client's handler, or the
// serving handler itself) and straight to the bridge.
void work(Stage& stage, Oddities& odd, const std::shared_ptr<SipcHandler>& client,
          const std::atomic<bool>& stop) {
    while (!stop) {
        std::shared_ptr<SipcHandler> via = client ? client : stage.handler();
        try {
            if (via) {
                via->getStringProperty(kChurnService, "title");
                via->setStringProperty(kChurnService, "title", "local");
            }
        } catch (const SipcException& e) {
            odd.check(e.what());
        }
        via.reset();
        if (auto bridge = stage.bridge()) {
            const char* out = nullptr;
            try {
                bridge->getValue("status", &out);
                bridge->setValue("title", "direct");
            } catch (const SipcException& e) {
                odd.check(e.what());
            }
        }
    }
}

// One round on the main-loop thread: a UI object that answers, then goes. Without a kept
// handler, the serving handler is held only by the stage and the threads reading through it.
void churnRound(Stage& stage, const std::shared_ptr<SipcHandler>& kept, bool waitForBus,
                std::vector<std::string>& afterDetach) {
    std::shared_ptr<SipcHandler> handler =
        kept ? kept : SipcHandlerFactory::getSipcHandler(kChurnService);
    auto ui = std::make_unique<ChurnUi>(handler);
    stage.set(std::move(handler), ui->bridge);
    ASSERT_TRUE(pumpUntil(
        [&] { return ui->reads > 0 && ui->writes > 0 && (!waitForBus || ui->busWrites > 0); }));
    std::shared_ptr<Bridge> bridge = ui->bridge;
    stage.clear();
    ui.reset();  // detaches with calls in flight
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                bridge->getValue("title", nullptr);
            else
                bridge->setValue("title", "late");
            afterDetach.push_back("answered");
        } catch (const SipcException& e) {
            afterDetach.push_back(e.what());
        }
    }
}

// UI objects destroyed round after round under the load; a hang guard ends a hung detach.
void churn(const Load load) {
    std::unique_ptr<sipc_testing::PrivateBus> bus;
    if (load.overTheBus) {
        bus = std::make_unique<sipc_testing::PrivateBus>();
        ASSERT_TRUE(bus->running());
    }
    std::shared_ptr<SipcHandler> kept;
    if (load.handlerKept) kept = SipcHandlerFactory::getSipcHandler(kChurnService);
    std::shared_ptr<SipcHandler> client;
    if (load.handlerKept) client = SipcHandlerFactory::getSipcHandler(kChurnClient);
    Stage stage;
    Oddities odd;
    std::atomic<bool> stop{false};
    pid_t peer = -1;
    if (load.overTheBus) {
        peer = sipc_testing::spawn(
            "/usr/bin/env",
            {"TSAN_OPTIONS=report_bugs=0", WEBAPPIPC_PROPERTY_HAMMER, kChurnService, "title"});
        ASSERT_GT(peer, 0);
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i)
        workers.emplace_back(work, std::ref(stage), std::ref(odd), i % 2 == 0 ? client : nullptr,
                             std::cref(stop));

    // The rounds run on a thread of their own, which is the main loop's; this one guards them.
    std::atomic<int> rounds{0};
    std::vector<std::string> afterDetach;
    auto done = std::async(std::launch::async, [&] {
        for (int i = 0; i < kRounds && !::testing::Test::HasFatalFailure(); ++i) {
            churnRound(stage, kept, load.overTheBus && i == 0, afterDetach);
            ++rounds;
        }
    });
    for (int seen = -1; done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;) {
        seen = rounds;
        if (!testwait::until([&] {
                return rounds != seen ||
                       done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            })) {
            ADD_FAILURE() << "a detach hung in round " << seen + 1;
            if (peer > 0) kill(peer, SIGKILL);
            std::abort();  // the hung threads use what this frame owns
        }
    }
    done.get();
    stop = true;
    for (auto& w : workers) w.join();
    if (peer > 0) {
        kill(peer, SIGTERM);
        EXPECT_EQ(0, sipc_testing::waitExit(peer)) << "the bus peer never read and wrote";
    }
    EXPECT_EQ(kRounds, rounds.load());
    EXPECT_EQ(std::vector<std::string>(2 * kRounds, kDetachedText), afterDetach);
    EXPECT_EQ(std::vector<std::string>{}, odd.seen());
}

}  // namespace

TEST(SipcPropertyPublisherToGTKBridge, DetachesEndWithCallsInFlightOverTheBus) {
    churn(Load{true, true});
}

TEST(SipcPropertyPublisherToGTKBridge, DetachesEndWhenTheHandlerGoesWithThem) {
    churn(Load{false, false});
}
