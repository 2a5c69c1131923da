// Packet requests against the simulated modem: request bytes, matching through split writes,
// bad frames, error responses and time-outs, and the sorting of events and log records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "TestWait.h"
#include "modem_fixture.h"
#include "wanmodem/pktio.h"
#include "wanmodem/vepkt.h"

namespace {

using modemtest::ModemTest;

struct Seen {
    uint16_t id;
    modemsim::Bytes payload;
};
std::mutex gSeenMutex;
std::vector<Seen> gSeen;

void record(uint16_t id, uint16_t len, void* payload) {
    std::lock_guard lock(gSeenMutex);
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    gSeen.push_back({id, p ? modemsim::Bytes(p, p + len) : modemsim::Bytes{}});
}

std::vector<Seen> waitSeen(size_t count) {
    testwait::until([count] {
        std::lock_guard lock(gSeenMutex);
        return gSeen.size() >= count;
    });
    std::lock_guard lock(gSeenMutex);
    return gSeen;
}

class VepktTest : public ModemTest {
  protected:
    void SetUp() override {
        ModemTest::SetUp();
        std::lock_guard lock(gSeenMutex);
        gSeen.clear();
    }
};

TEST_F(VepktTest, Vesk816SendsItsBytesAndReadsLittleEndian) {
    sim().answerCommand(31, {0x34, 0x12});
    uint16_t out = 0;
    EXPECT_EQ(vepkt_request_vesk_8_16(31, 2, &out), VEPKT_OK);
    EXPECT_EQ(out, 0x1234);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x1F, 0x00, 0x02}), 1);
    const modemsim::Bytes last = sim().requests().back();
    EXPECT_EQ(last, (modemsim::Bytes{0x4B, 0x00, 0x1F, 0x00, 0x02}));
}

TEST_F(VepktTest, AnsweredAfterSplitWriteAndAfterBadFrame) {
    sim().answerCommand(31, {0x01, 0x00});
    uint16_t out = 0;
    sim().splitNextResponse();
    EXPECT_EQ(vepkt_request_vesk_0_16(31, &out), VEPKT_OK);
    EXPECT_EQ(out, 1);
    // A corrupted frame is dropped and logged; the request then times out, and the next one
    // gets its own answer.
    sim().corruptNextResponse();
    out = 0;
    EXPECT_EQ(vepkt_request_vesk_0_16(31, &out), VEPKT_TIMEOUT);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(logged("bad HDLC decode"));
    sim().answerCommand(31, {0x02, 0x00});
    EXPECT_EQ(vepkt_request_vesk_0_16(31, &out), VEPKT_OK);
    EXPECT_EQ(out, 2);
}

TEST_F(VepktTest, ErrorResponsesAndLateAnswers) {
    // 0x13 carrying a copy of the pending request rejects it.
    sim().on({0x4B, 0x00, 0x14, 0x00}, [](const modemsim::Bytes& req) {
        modemsim::Bytes r = {0x13};
        r.insert(r.end(), req.begin(), req.end());
        return std::optional<modemsim::Bytes>(r);
    });
    EXPECT_EQ(vepkt_request_vesk_0_0(20), VEPKT_REJECTED);
    // A response to command 14 does not answer a pending command 15.
    sim().on({0x4B, 0x00, 0x0F, 0x00}, [](const modemsim::Bytes&) {
        return std::optional<modemsim::Bytes>(modemsim::Bytes{0x4B, 0x00, 0x0E, 0x00, 1, 2});
    });
    uint8_t buf[2];
    EXPECT_EQ(vepkt_request_vesk_0(15, buf, 2), VEPKT_TIMEOUT);
    EXPECT_EQ(vepkt_request_vesk_generic(14, modemsim::Bytes(129).data(), 129, nullptr, 0, nullptr),
              VEPKT_TOO_LONG);
    EXPECT_EQ(vepkt_request(nullptr, 1, nullptr, 0), VEPKT_FAILED);
}

TEST_F(VepktTest, LateAnswerIsNotTakenForTheNextRequest) {
    // The modem answers command 41 only once the request has given up on it, just before it
    // answers the next request.
    auto gaveUp = std::make_shared<std::atomic<bool>>(false);
    sim().on({0x4B, 0x00, 0x29, 0x00}, [gaveUp](const modemsim::Bytes& req) {
        testwait::until([&] { return gaveUp->load(); }, testwait::kHangGuard,
                        std::chrono::milliseconds(1));
        modemsim::Bytes a(req.begin(), req.begin() + 4);
        a.insert(a.end(), {0xAA, 0xAA});
        return std::optional<modemsim::Bytes>(a);
    });
    sim().answerCommand(42, {0x42, 0x00});
    uint16_t out = 0;
    EXPECT_EQ(vepkt_request_vesk_0_16(41, &out), VEPKT_TIMEOUT);
    *gaveUp = true;
    EXPECT_EQ(vepkt_request_vesk_0_16(42, &out), VEPKT_OK);
    EXPECT_EQ(out, 0x42);
}

TEST_F(VepktTest, ShortAndLongResponsesAgainstTheExpectedLength) {
    sim().answerCommand(40, {9, 8, 7, 6});
    uint8_t buf[3] = {0, 0, 0xAA};
    EXPECT_EQ(vepkt_request_vesk_0(40, buf, 2), VEPKT_OK);  // cut to the expected length
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(buf[2], 0xAA);
    EXPECT_TRUE(logged("packet size mismatch"));
}

TEST_F(VepktTest, EventReportIsSplitIntoEvents) {
    static const vepkt_callback table[] = {record, record, nullptr};
    vepkt_set_event_callbacks(table);
    vepkt_set_default_event_callback(record);
    // 0xC00, 2-byte stamp, code 1; 0xC01, 8-byte stamp, code 3 with length byte 5.
    modemsim::Bytes events = {0x00, 0xAC, 0x11, 0x22, 0x42};
    events.insert(events.end(), {0x01, 0x6C, 1, 2, 3, 4, 5, 6, 7, 8, 5, 'a', 'b', 'c', 'd', 'e'});
    // 0xCFF and 0xBFF are not queued; 0xC05 has no table entry and reaches the default.
    events.insert(events.end(), {0xFF, 0x8C, 0, 0, 0xFF, 0x8B, 0, 0, 0x05, 0x8C, 0, 0});
    sim().sendEvents(events);
    const std::vector<Seen> seen = waitSeen(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, 0xC00);
    EXPECT_EQ(seen[0].payload, modemsim::Bytes{0x42});
    EXPECT_EQ(seen[1].id, 0xC01);
    EXPECT_EQ(seen[1].payload, (modemsim::Bytes{'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(seen[2].id, 0xC05);
}

TEST_F(VepktTest, EventSlotsCarryPayloadsUpToTheirCap) {
    vepkt_set_default_event_callback(record);
    modemsim::Bytes events = {0x20, 0xEC, 0, 0, 32};  // 0xC20, length byte 32
    for (int i = 0; i < 32; ++i) events.push_back(static_cast<uint8_t>(i));
    events.insert(events.end(), {0x21, 0xEC, 0, 0, 33});  // 33 bytes do not fit a slot
    for (int i = 0; i < 33; ++i) events.push_back(static_cast<uint8_t>(i));
    sim().sendEvents(events);
    sim().sendEvents({0x20, 0xEC, 0, 0, 1, 0x7F});  // the report that follows: 0xC20 again
    const std::vector<Seen> seen = waitSeen(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].payload, modemsim::Bytes{0x7F});
    EXPECT_EQ(seen[0].id, 0xC20);
    ASSERT_EQ(seen[0].payload.size(), 32u);
    EXPECT_EQ(seen[0].payload[31], 31);
    EXPECT_TRUE(logged("event payload too long for a slot"));
}

TEST_F(VepktTest, MalformedEventsAndLogsAreDropped) {
    vepkt_set_default_event_callback(record);
    vepkt_set_default_log_callback(record);
    static const vepkt_callback logs[] = {record, record, record, record, nullptr};
    vepkt_set_log_callbacks(logs);
    // An event whose payload length runs past the declared area.
    sim().sendEvents({0x00, 0xEC, 0, 0, 40, 1, 2});
    // A log record longer than its packet, a code out of range, then a good one.
    sim().sendPacket({0x10, 0, 40, 0, 200, 0, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    sim().sendLog(0x10F, {1, 2});
    sim().sendLog(0x013, {7, 8, 9});
    const std::vector<Seen> seen = waitSeen(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 0x013);
    EXPECT_EQ(seen[0].payload, (modemsim::Bytes{7, 8, 9}));
    EXPECT_TRUE(logged("badly formed event packet"));
    EXPECT_TRUE(logged("log record length does not fit the packet"));
}

}  // namespace
