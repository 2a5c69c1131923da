// Library open and close, status, event conversion, event masks and Base64.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "TestWait.h"
#include "modem_fixture.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vesk.h"

namespace {

using modemtest::ModemTest;

std::atomic<uint32_t> gAttached{99};
std::atomic<uint32_t> gAllowed{99};

void onPdp(uint16_t, uint16_t len, void* data) {
    if (len != 8) return;
    uint32_t v[2];
    memcpy(v, data, sizeof v);
    gAllowed = v[1];
    gAttached = v[0];
}

class VeskTest : public ModemTest {};

TEST_F(VeskTest, SecondOpenIsRefusedAndBadIdsAreRejected) {
    EXPECT_EQ(vesk_open(sim().path().c_str()), VESK_ALREADY_OPEN);
    EXPECT_EQ(vesklib_check_library_status(), VESK_OK);
    EXPECT_EQ(vesk_set_callback_for_event_id(9, onPdp), VESK_BAD_PARAM);
    EXPECT_EQ(vesk_set_callback_for_levent_id(4, onPdp), VESK_BAD_PARAM);
    EXPECT_EQ(vesklib_translate_status(0, 0), VESK_OK);
    EXPECT_EQ(vesklib_translate_status(0, 3), VESK_MODEM_FAILED);
    EXPECT_EQ(vesklib_translate_status(1, 0), VESK_TIMEOUT);
    EXPECT_EQ(vesklib_translate_status(3, 0), VESK_MODEM_FAILED);
}

TEST_F(VeskTest, PdpEventIsConvertedForItsCallback) {
    ASSERT_EQ(vesk_set_callback_for_event_id(VESK_EVENT_PDP_ACTIVATION_ALLOWED, onPdp), VESK_OK);
    sim().sendEvents({0x01, 0xAC, 0, 0, 0x31});
    ASSERT_TRUE(testwait::until([] { return gAttached != 99u; }));
    EXPECT_EQ(gAttached.load(), 3u);
    EXPECT_EQ(gAllowed.load(), 1u);
}

TEST_F(VeskTest, EventMaskSetsOnlyTheLibraryEventBits) {
    auto captured = std::make_shared<modemsim::Bytes>();
    modemsim::Bytes& mask_request = *captured;
    sim().on({0x82}, [captured](const modemsim::Bytes& req) {
        *captured = req;
        return std::optional<modemsim::Bytes>(modemsim::Bytes{0x82, 0});
    });
    EXPECT_EQ(vesk_set_event_mask(0xFFFFF1FF), VESK_OK);
    ASSERT_EQ(mask_request.size(), 518u);
    EXPECT_EQ(mask_request[4], 0xFF);
    EXPECT_EQ(mask_request[5], 0x0F);
    for (size_t i = 6; i < mask_request.size(); ++i) {
        const uint8_t want = i == 6 + 384 ? 0xFF : i == 6 + 385 ? 0x01 : 0x00;
        EXPECT_EQ(mask_request[i], want) << i;
    }
    EXPECT_EQ(sim().countRequests({0x60, 0x01}), 2);  // at open and before the mask
    auto captured_log = std::make_shared<modemsim::Bytes>();
    modemsim::Bytes& log_request = *captured_log;
    sim().on({0x73}, [captured_log](const modemsim::Bytes& req) {
        *captured_log = req;
        modemsim::Bytes answer(12, 0x00);
        answer[0] = 0x73;
        return std::optional<modemsim::Bytes>(answer);
    });
    EXPECT_EQ(vesk_enable_levent_mask(1), VESK_OK);
    EXPECT_EQ(log_request.size(), 528u);
    EXPECT_EQ(vesk_enable_levent_mask(0), VESK_OK);
    EXPECT_EQ(log_request.size(), 8u);
}

TEST_F(VeskTest, UnpluggedModemReportsLinkDownUntilReopened) {
    sim().hangUp();
    ASSERT_TRUE(testwait::until([] { return vesklib_check_library_status() != VESK_OK; }));
    EXPECT_EQ(vesklib_check_library_status(), VESK_LINK_DOWN);
    uint32_t card = 0, pin = 0;
    EXPECT_EQ(vesk_get_sim_status(&card, &pin), VESK_LINK_DOWN);
    vesk_close();
    EXPECT_EQ(vesklib_check_library_status(), VESK_NOT_OPEN);
    sim_ = std::make_unique<modemsim::ModemSim>();
    modemtest::putDefaultAnswers(*sim_);
    ASSERT_EQ(vesk_open(sim().path().c_str()), VESK_OK);
    EXPECT_EQ(vesk_get_sim_status(&card, &pin), VESK_OK);
    EXPECT_EQ(card, 2u);
    EXPECT_EQ(pin, 3u);
}

TEST(VeskOpen, MissingDeviceFailsAndLeavesTheLibraryClosed) {
    EXPECT_EQ(vesk_open("/nonexistent/tty"), VESK_MODEM_FAILED);
    EXPECT_EQ(vesklib_check_library_status(), VESK_NOT_OPEN);
    modemsim::ModemSim sim;
    EXPECT_EQ(vesk_open(sim.path().c_str()), VESK_OK);
    vesk_close();
}

TEST(VeskBase64, EncodeAndDecodeLimits) {
    vesklib_base64_init();
    char out[16];
    memset(out, '#', sizeof out);
    const uint8_t three[3] = {'M', 'a', 'n'};
    EXPECT_EQ(vesklib_base64_encode(three, out, 3, 4), 4);
    EXPECT_EQ(std::string(out, 5), "TWFu#");
    const uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(vesklib_base64_encode(four, out, 4, 7), -1);
    EXPECT_EQ(vesklib_base64_encode(four, out, 4, 8), 8);
    EXPECT_EQ(std::string(out, 8), "AQIDBA==");
    uint8_t dec[16];
    struct Case {
        const char* in;
        int cap;
        int want;
    };
    for (const Case& c : {Case{"TWE=", 16, 2}, Case{"TWFuTQ", 16, -1}, Case{"TWFuTWFu", 5, -1},
                          Case{"AQIDBA==", 16, 4}, Case{"TWFu", 3, 3}}) {
        EXPECT_EQ(vesklib_base64_decode(c.in, dec, static_cast<int>(strlen(c.in)), c.cap), c.want)
            << c.in;
    }
    EXPECT_EQ(memcmp(dec, "Man", 3), 0);
}

}  // namespace
