// The publisher-to-GTK bridge when its UI object goes while one of its writes is being applied:
// a UI object that closes itself on "kill", and a detach from another thread during a write.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "IpcTestSupport.h"
#include "private_bus.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/SipcPropertyPublisherToGTKBridge.h"

using namespace webappipc_test;

namespace {

const BridgePropertyTable kClosingTable{{"kill", {false, true}}, {"title", {true, true}}};

// What the UI objects of one test were given, kept apart from them so it outlives them.
class WriteJournal {
  public:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    bool has(const std::string& line) {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A UI object that records its writes and its end; on "kill" it closes, deleting itself. While
// `duringNextWrite` is set, the next write calls it before returning.
class ClosingUi : public SipcPropertyPublisherUI<const char*> {
  public:
    ClosingUi(std::shared_ptr<SipcHandler> handler, WriteJournal& journal, std::string id)
        : bridge(createNewBridge<const char*>(std::move(handler), this, kClosingTable)),
          journal_(journal),
          id_(std::move(id)) {}
    ~ClosingUi() override {
        journal_.add(id_ + " gone");
        bridge->detachFromUI();
    }
    void getValue(const char*, const char** out) override { *out = "open"; }
    void setValue(const char* name, const char* value) override {
        const std::string property = name;
        journal_.add(id_ + " " + property + "=" + value);
        if (duringNextWrite) {
            auto once = std::move(duringNextWrite);
            duringNextWrite = nullptr;
            once();
        }
        if (property == "kill") delete this;
    }
    std::shared_ptr<SipcPropertyPublisherToUIBridge<const char*>> bridge;
    std::function<void()> duringNextWrite;

  private:
    WriteJournal& journal_;
    std::string id_;
};

struct Transport {
    bool overTheBus;
    const char* service;
    // Rounds of UI objects closing on "kill"; fewer over the bus, where each round starts writing
    // processes, slow under the race checker.
    int rounds;
};

// Writes text properties of the service in turn, as a client would: from another thread of this
// process, or from another process on the bus.
void writeAsClient(const Transport& transport,
                   const std::vector<std::pair<std::string, std::string>>& writes) {
    if (!transport.overTheBus) {
        auto client = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.closingclient");
        std::thread writer([&] {
            for (const auto& [property, value] : writes)
                client->setStringProperty(transport.service, property.c_str(), value.c_str());
        });
        writer.join();
        return;
    }
    std::string script;
    for (const auto& [property, value] : writes)
        script += std::string(script.empty() ? "" : " && ") + "TSAN_OPTIONS=report_bugs=0 " +
                  SIPC_PROP + " " + transport.service + " " + property + " " + value;
    pid_t writer = sipc_testing::spawn("/bin/sh", {"-c", script});
    ASSERT_GT(writer, 0);
    ASSERT_EQ(0, sipc_testing::waitExit(writer)) << script;
}

// Round after round a UI object gets "kill" and then "title"; the "kill" runs first and the UI
// object deletes itself in it. The "title" queued after it never reaches the deleted object; a
// UI object made afterwards gets its writes, which come after anything left from the rounds.
void closeOnKillRoundAfterRound(const Transport& transport) {
    std::unique_ptr<sipc_testing::PrivateBus> bus;
    if (transport.overTheBus) {
        bus = std::make_unique<sipc_testing::PrivateBus>();
        ASSERT_TRUE(bus->running());
    }
    auto handler = SipcHandlerFactory::getSipcHandler(transport.service);
    WriteJournal journal;
    std::vector<std::string> expected;
    for (int round = 1; round <= transport.rounds; ++round) {
        const std::string id = "round " + std::to_string(round);
        new ClosingUi(handler, journal, id);  // deletes itself on "kill"
        ASSERT_NO_FATAL_FAILURE(writeAsClient(transport, {{"kill", "now"}, {"title", "late"}}));
        ASSERT_TRUE(pumpUntil([&] { return journal.has(id + " gone"); })) << id;
        expected.push_back(id + " kill=now");
        expected.push_back(id + " gone");
    }
    auto after = std::make_unique<ClosingUi>(handler, journal, "after");
    ASSERT_NO_FATAL_FAILURE(writeAsClient(transport, {{"title", "shown"}}));
    ASSERT_TRUE(pumpUntil([&] { return journal.has("after title=shown"); }));
    expected.push_back("after title=shown");
    EXPECT_EQ(expected, journal.lines());
}

}  // namespace

TEST(SipcPropertyPublisherToGTKBridge, AUiObjectClosingOnKillLeavesTheProcessWhole) {
    closeOnKillRoundAfterRound(Transport{false, "com.vexo33.webapptest.closing", 30});
}

TEST(SipcPropertyPublisherToGTKBridge, AUiObjectClosingOnKillLeavesTheProcessWholeOverTheBus) {
    closeOnKillRoundAfterRound(Transport{true, "com.vexo33.webapptest.closingbus", 10});
}

// The main loop applies a write while another thread detaches the bridge: the write being applied
// ends normally and the one queued after it is dropped, each freed once; a UI object made
// afterwards gets its writes.
TEST(SipcPropertyPublisherToGTKBridge, ADetachFromAnotherThreadDuringAWriteEndsCleanly) {
    constexpr const char* kService = "com.vexo33.webapptest.closingdetach";
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    WriteJournal journal;
    auto ui = std::make_unique<ClosingUi>(handler, journal, "first");
    std::atomic<bool> detached{false};
    std::thread detacher;
    ui->duringNextWrite = [&] {
        detacher = std::thread([&] {
            ui->bridge->detachFromUI();
            detached = true;
        });
        EXPECT_TRUE(testwait::until([&] { return detached.load(); }));
    };
    ui->bridge->setValue("title", "applied");
    ui->bridge->setValue("title", "dropped");
    ASSERT_TRUE(pumpUntil([&] { return detached.load(); }));
    detacher.join();
    ui.reset();

    auto after = std::make_unique<ClosingUi>(handler, journal, "after");
    ASSERT_NO_FATAL_FAILURE(writeAsClient(Transport{false, kService, 1}, {{"title", "shown"}}));
    ASSERT_TRUE(pumpUntil([&] { return journal.has("after title=shown"); }));
    EXPECT_EQ((std::vector<std::string>{"first title=applied", "first gone", "after title=shown"}),
              journal.lines());
}
