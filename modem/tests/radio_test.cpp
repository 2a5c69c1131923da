// Radio controls and status queries against the simulated modem.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "modem_fixture.h"
#include "wanmodem/vesk.h"

namespace {

// Sends radio settings and status queries to the scripted modem and checks how its answers become
// results. Some answers open with a status byte that turns into an error code, others carry the
// value directly. Outputs are preset to unlikely values, so the tests can see whether a call wrote
// them. The rejection rule is a plain function of its argument and runs without the fixture.
class RadioTest : public modemtest::ModemTest {};

TEST_F(RadioTest, BarsPeriodAndTable) {
    sim().answerCommand(5, {});
    for (uint32_t ok : {0u, 3u, 255u}) EXPECT_EQ(vesk_set_bars_update_period(ok), VESK_OK) << ok;
    for (uint32_t bad : {1u, 2u, 256u}) {
        EXPECT_EQ(vesk_set_bars_update_period(bad), VESK_BAD_PARAM) << bad;
    }
    sim().answerCommand(3, {});
    // Index 255 ends a table. A table with nothing before it is accepted, and no entry request is
    // sent.
    const vesk_bars_entry none[] = {{255, 0, 0, 0, 0}};
    EXPECT_EQ(vesk_set_bars_table(none), VESK_OK);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x04, 0x00}), 0);

    // The modem refuses the 16th entry of 20: loading stops there.
    auto added = std::make_shared<int>(0);
    // The handler echoes the four request bytes and adds a status that becomes 1 from the 16th
    // call on. The counter is shared because the handler stays with the simulator while the test
    // still reads the count.
    sim().on({0x4B, 0x00, 0x04, 0x00}, [added](const modemsim::Bytes& req) {
        modemsim::Bytes a(req.begin(), req.begin() + 4);
        a.push_back(++*added >= 16 ? 1 : 0);
        return std::optional<modemsim::Bytes>(a);
    });
    vesk_bars_entry table[21];
    for (int i = 0; i < 20; ++i) table[i] = {static_cast<uint32_t>(i % 2), 90, 5, 3, 0};
    table[20] = {255, 0, 0, 0, 0};
    EXPECT_EQ(vesk_set_bars_table(table), VESK_MODEM_FAILED);
    // The refused request is counted too, while the log reports the 15 entries that were accepted.
    EXPECT_EQ(*added, 16);
    EXPECT_TRUE(logged("tabsiz:n=15:too many entries in table"));
}

TEST_F(RadioTest, StatusQueries) {
    // The single byte 0x10 carries both results: attached is 1 and allowed is 0.
    sim().answerCommand(22, {0x10});
    uint32_t attached = 9, allowed = 9;
    ASSERT_EQ(vesk_get_pdp_context_activation_allowed(&attached, &allowed), VESK_OK);
    EXPECT_EQ(attached, 1u);
    EXPECT_EQ(allowed, 0u);
    sim().answerCommand(31, {1, 5});
    uint8_t power = 77;
    EXPECT_EQ(vesk_get_max_tx_power(&power), VESK_MODEM_FAILED);
    // A non-zero status leaves the caller's value alone; the 5 that came with it is not stored.
    EXPECT_EQ(power, 77);
    sim().answerCommand(31, {0, 5});
    EXPECT_EQ(vesk_get_max_tx_power(&power), VESK_OK);
    EXPECT_EQ(power, 5);
    sim().answerCommand(6, {1, 0});
    uint32_t bars = 0;
    EXPECT_EQ(vesk_get_bars(&bars), VESK_MODEM_FAILED);
    EXPECT_TRUE(logged("bars table is empty"));
    sim().answerCommand(28, {2});
    uint32_t roaming = 0;
    EXPECT_EQ(vesk_get_roaming_status(&roaming), VESK_OK);
    EXPECT_EQ(roaming, 2u);
    sim().answerCommand(17, {1});
    // The status 1 is reported here as VESK_LINK_DOWN and not as VESK_MODEM_FAILED, as it is for
    // the power query above.
    EXPECT_EQ(vesk_begin_factory_test(), VESK_LINK_DOWN);
}

TEST(RadioRules, HomeNetworkPermanentRejection) {
    struct Case {
        uint8_t cause;
        uint32_t serv_mnc;
        int want;
    };
    // The answer is 1 only for cause 11 while the serving network is the home network 214-7, which
    // is also the one that rejected. Serving network 214-1 or cause 13 gives 0.
    for (const Case& c : {Case{11, 7, 1}, Case{11, 1, 0}, Case{13, 7, 0}}) {
        vesk_reject_info r{};
        r.lu_rej_cause = c.cause;
        r.home_mcc = r.rej_mcc = r.serv_mcc = 214;
        r.home_mnc = r.rej_mnc = 7;
        r.serv_mnc = c.serv_mnc;
        EXPECT_EQ(vesk_check_hplmn_rej(r), c.want) << int(c.cause) << "/" << c.serv_mnc;
    }
}

TEST_F(RadioTest, FactoryTestResultIsCutToTheBuffer) {
    char text[10];
    uint32_t size = sizeof text;
    ASSERT_EQ(vesk_end_factory_test(text, &size), VESK_OK);
    EXPECT_EQ(strlen(text), 9u);
    const std::string full =
        "8901260123456789012,394104591717933,310260123456789,0,FW-1.2.3,"
        "394104591717933";
    // The full text has 78 characters, built from the identities in the fixture. That length is
    // returned even though only 9 characters and the terminator fit.
    EXPECT_EQ(size, full.size());
    EXPECT_EQ(std::string(text), full.substr(0, 9));
    uint32_t zero = 0;
    EXPECT_EQ(vesk_end_factory_test(text, &zero), VESK_BAD_PARAM);
}

}  // namespace
