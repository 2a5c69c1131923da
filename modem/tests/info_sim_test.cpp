// Modem information, conversions, NV items and faults; SIM state, lists, names and time;
// cell snapshots. All against the simulated modem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modem_fixture.h"
#include "wanmodem/vesk.h"

namespace {

using modemtest::ModemTest;

// Checks the conversion helpers on their own, then the modem, SIM and snapshot queries against
// scripted answers. The conversion tests need no modem. The fixture tests script a command's
// answer or edit the simulator's state under its mutex, call the library, and compare the
// converted fields, the log and the number of requests sent. Request counts separate a cached
// result or an early refusal from real traffic. Order matters within a test: a new answer shows
// only in a fetch made after it, and cached data hides it until the cache is renewed.
TEST(VeskConversions, ImeiIdentityElements) {
    struct Case {
        std::vector<uint8_t> id;
        int rc;
        const char* text;
    };
    // The first digit is the high nibble of byte 1; each later byte gives its low nibble, then its
    // high one. So 0x3A, 0x49, 0x01 read 3, 94, 10, and the final 0x03 gives the 14th digit, 3.
    // The 15th is a computed Luhn check digit: 3 for the first row, 9 for a 1 followed by thirteen
    // zeros. The refused rows each change one thing: the length byte 8, the low nibble A of byte
    // 1, or the zero high nibble of the last byte.
    const Case cases[] = {
        {{0x08, 0x3A, 0x49, 0x01, 0x54, 0x19, 0x17, 0x97, 0x03}, 0, "394104591717933"},
        {{0x08, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, "100000000000009"},
        {{0x09, 0x3A, 0x49, 0x01, 0x54, 0x19, 0x17, 0x97, 0x03}, -1, ""},
        {{0x08, 0x39, 0x49, 0x01, 0x54, 0x19, 0x17, 0x97, 0x03}, -1, ""},
        {{0x08, 0x3A, 0x49, 0x01, 0x54, 0x19, 0x17, 0x97, 0xF3}, -1, ""},
    };
    for (const Case& c : cases) {
        // Fifteen digits and the terminator fill this buffer exactly.
        char text[16] = {0};
        EXPECT_EQ(vesklib_convert_imei(c.id.data(), text), c.rc);
        if (c.rc == 0) {
            EXPECT_STREQ(text, c.text);
        }
    }
}

TEST(VeskConversions, PlmnBothWays) {
    struct Case {
        uint8_t plmn[3];
        const char* mcc;
        const char* mnc;
        bool back;
    };
    // Digits are stored with nibbles swapped, and the third MNC digit sits in the high nibble of
    // byte 1. 0x13 0x00 0x62 gives MCC 3-1-0 and MNC 2-6-0. In 0x62 0xF2 0x10 that nibble is F,
    // which marks a two-digit MNC, so the result is "01". When every nibble is F, all three places
    // are kept as "fff"; that row is not converted back.
    const Case cases[] = {{{0x13, 0x00, 0x62}, "310", "260", true},
                          {{0x62, 0xF2, 0x10}, "262", "01", true},
                          {{0xFF, 0xFF, 0xFF}, "fff", "fff", false}};
    for (const Case& c : cases) {
        char mcc[4], mnc[4];
        ASSERT_EQ(vesklib_plmn_get_mcc_mnc(c.plmn, mcc, mnc), 0);
        EXPECT_STREQ(mcc, c.mcc);
        EXPECT_STREQ(mnc, c.mnc);
        if (!c.back) continue;
        uint8_t plmn[3];
        ASSERT_EQ(vesklib_mccmnc_to_plmn(c.mcc, c.mnc, plmn), 0);
        EXPECT_EQ(memcmp(plmn, c.plmn, 3), 0);
    }
    EXPECT_EQ(vesklib_plmn_get_mcc_mnc(nullptr, nullptr, nullptr), -1);
}

TEST(VeskConversions, Sha1OfAbc) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, reinterpret_cast<const unsigned char*>("abc"), 3);
    // Here 1 means success and 0 failure, the reverse of the conversion helpers above, which
    // return 0 when they succeed.
    ASSERT_EQ(SHA1Result(&ctx), 1);
    EXPECT_EQ(ctx.Message_Digest[0], 0xA9993E36u);
    EXPECT_EQ(ctx.Message_Digest[4], 0x9CD0D89Du);
    SHA1Input(&ctx, reinterpret_cast<const unsigned char*>("x"), 1);
    EXPECT_EQ(SHA1Result(&ctx), 0);  // input after the result corrupts the context
}

class InfoTest : public ModemTest {};

// The fields come from the fixture's answer to command 14, except diag_version, which is the 111
// in the answer to command 0, and lib_version, which no scripted answer contains.
TEST_F(InfoTest, ModemInfoIsConvertedAndCachedPastUnplugging) {
    vesk_modem_info info{};
    ASSERT_EQ(vesk_get_modem_info(&info), VESK_OK);
    EXPECT_STREQ(info.imei, "394104591717933");
    EXPECT_STREQ(info.fw_version, "FW-1.2.3");
    EXPECT_STREQ(info.serial_number, "SN0001");
    EXPECT_STREQ(info.cust_mcc, "310");
    EXPECT_STREQ(info.cust_mnc, "260");
    EXPECT_EQ(info.hw_version, 0x21);
    EXPECT_EQ(info.lib_version, 121);
    EXPECT_EQ(info.diag_version, 111);
    // With the line hung up no new answer can arrive, so the second call can succeed only from the
    // copy kept by the first. The null check still comes before that copy is used.
    sim().hangUp();
    vesk_modem_info again{};
    EXPECT_EQ(vesk_get_modem_info(&again), VESK_OK);
    EXPECT_STREQ(again.imei, "394104591717933");
    EXPECT_STREQ(vesklib_get_modem_fw_version(), "FW-1.2.3");
    EXPECT_EQ(vesk_get_modem_info(nullptr), VESK_BAD_PARAM);
}

// One bad field fails the whole fetch: the length byte 0x09 makes the IMEI conversion fail, and no
// IMEI is kept for the later getter. This works only because vesk_open leaves no modem information
// cached, so the replaced answer is the one fetched.
TEST_F(InfoTest, BadImeiFailsTheFetch) {
    sim().answerCommand(14, modemsim::modemInfoAnswer("FW", {0x09, 0x3A}, "S", 1, 0, {0, 0, 0}));
    vesk_modem_info info{};
    EXPECT_EQ(vesk_get_modem_info(&info), VESK_MODEM_FAILED);
    EXPECT_EQ(vesklib_get_modem_imei(), nullptr);
    EXPECT_TRUE(logged("imei conversion failed"));
}

TEST_F(InfoTest, NvItemsAndPreferences) {
    uint8_t buf[129] = {0};
    // A size of 129 is refused before anything is sent, as the zero count of 0x26 requests shows.
    // The read of 4 bytes does reach the modem and fails there, hence the different return value.
    EXPECT_EQ(vesklib_nv_read(10, buf, 129), -1);
    EXPECT_EQ(sim().countRequests({0x26}), 0);
    EXPECT_EQ(vesklib_nv_read(10, buf, 4), VESK_MODEM_FAILED);  // the modem has no item 10
    const uint8_t data[3] = {7, 8, 9};
    // The write creates the item. Three bytes are stored and four read back, so the comparison
    // expects 7, 8, 9 and then a zero.
    EXPECT_EQ(vesklib_nv_write(10, data, 3), 0);
    EXPECT_EQ(vesklib_nv_read(10, buf, 4), 0);
    EXPECT_EQ(memcmp(buf, "\x07\x08\x09\x00", 4), 0);

    // Offset 2 becomes nw_select_mode, offset 4 band_pref and offset 6 ps_mode.
    sim().answerCommand(16, {0, 0, 1, 0, 0x45, 0x00, 0x03, 0x00});
    vesk_modem_prefs prefs{};
    ASSERT_EQ(vesk_get_modem_prefs(&prefs), VESK_OK);
    EXPECT_EQ(prefs.nw_select_mode, 1);
    EXPECT_EQ(prefs.band_pref, 0x45);
    EXPECT_EQ(prefs.ps_mode, 3);
}

TEST_F(InfoTest, FaultRecordsAreLoggedAndCleared) {
    {
        // The simulator's state is shared, so it is edited under its mutex, and the inner block
        // releases the mutex before the library asks for the faults.
        std::lock_guard lock(sim().stateMutex());
        modemsim::Bytes& f = sim().state().fault_answer;
        f[0] = 3;
        for (int i = 0; i < 3; ++i) {
            // The record count is in byte 0 and the records start at offset 4, 13 bytes apart, so
            // the third begins at 4 + 26 = 30. Byte 1 of a record is the number that opens its log
            // entry: 1 gives "faults=1;".
            uint8_t* r = f.data() + 4 + 13 * i;
            r[1] = static_cast<uint8_t>(i + 1);
            memcpy(r + 2, "file.c", 6);
            r[10] = 10;
        }
    }
    EXPECT_EQ(vesklib_log_fault_codes(), VESK_OK);
    std::string line;
    for (const std::string& t : syslogcap::texts()) {
        if (t.find("modem fault occurred") != std::string::npos) line = t;
    }
    EXPECT_NE(line.find("num_faults=3,num_ignored=0,faults=1;"), std::string::npos) << line;
    // This finds the "faults=" inside "num_faults=", so the slice also holds the counts. They
    // contain no space, and the two spaces counted are therefore the separators between three
    // entries.
    const size_t from = line.find("faults=");
    const std::string entries = line.substr(from, line.find(":modem") - from);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), ' '), 2) << line;
    EXPECT_EQ(sim().countRequests({0x2B, 0xFF}), 1);
    {
        std::lock_guard lock(sim().stateMutex());
        sim().state().fault_answer[0] = 0;
    }
    syslogcap::clear();
    EXPECT_EQ(vesklib_log_fault_codes(), VESK_OK);
    EXPECT_FALSE(logged("modem fault occurred"));
    // The request goes out on each call, even when the modem reports no faults and no line is
    // logged.
    EXPECT_EQ(sim().countRequests({0x2B, 0xFF}), 2);
}

TEST_F(InfoTest, StartupStatusLogsTheRejectHistory) {
    modemsim::Bytes history(640, 0);
    // Bytes 0 to 2 are the network 310-260, byte 4 the reject cause 0x0B, byte 8 the reject count
    // 2 and byte 18 the sequence number 7. The record is copied to offset 20, behind 20 zero
    // bytes, so the logger has to look past an empty start to find it.
    const uint8_t rec[20] = {0x13, 0x00, 0x62, 0, 0x0B, 0, 0, 0, 2, 0,
                             0,    0,    0,    0, 0,    0, 0, 0, 7, 0};
    memcpy(history.data() + 20, rec, sizeof rec);
    sim().answerCommand(29, history);
    EXPECT_EQ(vesk_log_startup_status(), VESK_OK);
    EXPECT_TRUE(
        logged("plmn_history:mcc=310,mnc=260,seqno=7,no_ps_svr_cnt=0,lu_last_rej_cause=0xb,"
               "lu_rej_cnt=2,"));
}

class SimTest : public ModemTest {
  protected:
    // Scripts a new answer to command 12 but does not touch what the library has cached. The last
    // two values differ from the fixture's 0x1234 and 0x56, which lets the network time test tell
    // an old answer from a new one.
    void setSimAnswer(const std::string& iccid, std::vector<uint16_t> lists) {
        sim().answerCommand(
            12, modemsim::simInfoAnswer(0, {0x13, 0x00, 0x62}, {0x62, 0xF2, 0x10}, iccid,
                                        "310260123456789", lists, 0x4321, 0x99));
    }
};

// The fixture's ICCID ends in the filler F, which is dropped to leave 19 digits, while a full
// 20-digit one is kept whole.
TEST_F(SimTest, IccidEndingAndCache) {
    vesk_sim_info info{};
    ASSERT_EQ(vesk_get_sim_info(&info), VESK_OK);
    EXPECT_STREQ(info.iccid, "8901260123456789012");
    EXPECT_STREQ(info.imsi, "310260123456789");
    // The count is compared with itself rather than with a fixed number, so the test does not
    // depend on how many SIM requests were made before.
    const int asked = sim().countRequests({0x4B, 0x00, 0x0C, 0x00});
    ASSERT_EQ(vesk_get_sim_info(&info), VESK_OK);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x0C, 0x00}), asked);
    vesklib_reset_sim_info();
    setSimAnswer("89012601234567890123", {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(vesk_get_sim_info(&info), VESK_OK);
    EXPECT_STREQ(info.iccid, "89012601234567890123");
    // A first argument of 1 makes the SIM unavailable. The call must then also empty the caller's
    // record, which still holds the ICCID of the previous success.
    sim().answerCommand(12, modemsim::simInfoAnswer(1, {0, 0, 0}, {0, 0, 0}, "", "", {}, 0, 0));
    vesklib_reset_sim_info();
    EXPECT_EQ(vesk_get_sim_info(&info), VESK_NOT_AVAILABLE);
    EXPECT_STREQ(info.iccid, "");
}

TEST_F(SimTest, ListsAreCappedAndOverlongAnswersRefused) {
    std::vector<modemsim::Bytes> home;
    for (int i = 0; i < 12; ++i) home.push_back({static_cast<uint8_t>(i), 0x13, 0x00, 0x62});
    {
        std::lock_guard lock(sim().stateMutex());
        // List 1 comes back as hplmn and list 3 as fplmn, while their lengths are entries 0 and 2
        // of the vector given to setSimAnswer. The lists and the lengths must agree.
        sim().state().sim_lists[1] = home;
        sim().state().sim_lists[3] = {{0, 0x62, 0xF2, 0x10}};
    }
    setSimAnswer("8901", {12, 0, 1, 0, 0, 0});
    auto record = std::make_unique<vesk_sim_plmn_info>();
    ASSERT_EQ(vesk_get_sim_plmn_info(record.get(), 3), VESK_OK);
    EXPECT_STREQ(record->cs_mcc, "310");
    EXPECT_STREQ(record->ps_mnc, "01");
    // The length stays at the 12 the SIM reports although the entries are capped, so code that
    // walks a list must limit its index itself and not trust list_len.
    EXPECT_EQ(record->list_len[0], 12);
    EXPECT_EQ(record->hplmn[9].attr, 9);
    EXPECT_STREQ(record->fplmn[0].mcc, "262");
    EXPECT_EQ(vesk_get_sim_plmn_info(record.get(), 0), VESK_BAD_PARAM);

    // This handler replaces the simulator's own list answer. It echoes the four request bytes and
    // claims 11 entries in byte 5, one more than the limit, and the call has to fail instead of
    // shortening the list.
    sim().on({0x4B, 0x00, 0x0D, 0x00}, [](const modemsim::Bytes& req) {
        modemsim::Bytes a(req.begin(), req.begin() + 4);
        a.resize(48, 0);
        a[5] = 11;
        return std::optional<modemsim::Bytes>(a);
    });
    EXPECT_EQ(vesk_get_sim_plmn_info(record.get(), 2), VESK_MODEM_FAILED);
    EXPECT_TRUE(logged("Modem returned more than 10 entries"));
}

TEST_F(SimTest, NetworkNameSizes) {
    {
        std::lock_guard lock(sim().stateMutex());
        sim().state().network_names["310260"] = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    }
    char name[64];
    // The size is the buffer's capacity on the way in and the name's full length on the way out.
    // With 20, 19 characters and the terminator are written and 25 is returned, which tells the
    // caller that the name was cut. It must be set again before each call.
    uint32_t size = 20;
    ASSERT_EQ(vesk_get_name_for_plmn(name, &size, "310", "260"), VESK_OK);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(size, 25u);
    size = 100;
    ASSERT_EQ(vesk_get_name_for_plmn(name, &size, "310", "260"), VESK_OK);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    size = 10;
    EXPECT_EQ(vesk_get_name_for_plmn(name, &size, "262", "01"), VESK_MODEM_FAILED);
    EXPECT_EQ(vesk_get_name_for_plmn(nullptr, &size, "262", "01"), VESK_BAD_PARAM);
}

TEST_F(SimTest, NetworkTimeCarriesTheGuardWord) {
    {
        std::lock_guard lock(sim().stateMutex());
        // The year is stored low byte first: 0xEA and 0x07 make 0x07EA, which is 2026.
        sim().state().network_time = {0, 6, 15, 12, 30, 45, 0xEA, 0x07, 8, 0, 0, 0};
    }
    uint8_t t[12];
    // Before any SIM answer since the restart the guard is not the modem's: no time.
    vesk_sim_info info{};
    ASSERT_EQ(vesk_get_sim_info(&info), VESK_OK);
    ASSERT_EQ(vesk_get_network_time(t), VESK_OK);
    EXPECT_EQ(t[1], 6);
    EXPECT_EQ(t[6] | (t[7] << 8), 2026);
    // Only the modem's side changes here. The library still holds the guard of its earlier fetch,
    // so the time is refused until vesk_get_sim_plmn_info has fetched a SIM answer again.
    setSimAnswer("8901", {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(vesk_get_network_time(t), VESK_NOT_AVAILABLE);  // guard of the older answer
    auto record = std::make_unique<vesk_sim_plmn_info>();
    ASSERT_EQ(vesk_get_sim_plmn_info(record.get(), 1), VESK_OK);
    EXPECT_EQ(vesk_get_network_time(t), VESK_OK);
    EXPECT_EQ(vesk_get_network_time(nullptr), VESK_BAD_PARAM);
}

// Common snapshot answer with the fields the combined status and the tests look at.
modemsim::Bytes commonAnswer(uint8_t rat, uint8_t wcdma_count, uint8_t ok_pdp, uint8_t attach_cause,
                             uint8_t pdp_state = 0, uint8_t pdp_cause = 0) {
    // Offsets 46 and 47 hold 0x1234 and offsets 76 to 79 hold 0x12345678, so a test can see which
    // cell id was chosen for the radio type. All six neighbour slots, 10 bytes apart from offset
    // 84, are filled with codes 1 to 6 whatever wcdma_count says.
    modemsim::Bytes a(252, 0);
    memcpy(a.data(), "Test Network", 12);
    a[32] = 0x13;
    a[33] = 0x00;
    a[34] = 0x62;
    a[41] = rat;
    a[44] = 0x09;
    a[45] = 0x01;
    a[46] = 0x34;
    a[47] = 0x12;
    a[56] = attach_cause;
    a[72] = pdp_state;
    a[73] = pdp_cause;
    a[74] = ok_pdp;
    a[76] = 0x78;
    a[77] = 0x56;
    a[78] = 0x34;
    a[79] = 0x12;
    a[82] = wcdma_count;
    for (int i = 0; i < 6; ++i) a[84 + 10 * i] = static_cast<uint8_t>(i + 1);
    return a;
}

TEST_F(SimTest, CommonSnapshotConversion) {
    // A zero answer to command 7 lets the snapshot go ahead; the last part of this test shows what
    // a 1 does.
    sim().answerCommand(7, {0});
    sim().answerCommand(8, commonAnswer(1, 8, 0, 0));
    sim().answerCommand(9, modemsim::Bytes(396, 0x5A));
    auto snap = std::make_unique<vesk_snapshot>();
    uint32_t rat = 99;
    ASSERT_EQ(vesk_get_snapshot(snap.get(), &rat), VESK_OK);
    EXPECT_EQ(rat, 1u);
    EXPECT_EQ(snap->common.version, 100u);
    EXPECT_STREQ(snap->common.network_name, "Test Network");
    EXPECT_EQ(snap->common.cell_id, 0x12345678u);
    EXPECT_EQ(snap->common.band, 9);
    // The count is passed on as the modem gave it, 8, although the answer has six slots. Readers
    // of the neighbour array must limit their own index.
    EXPECT_EQ(snap->common.num_wcdma_nghbrs, 8);
    EXPECT_EQ(snap->common.wcdma_nghbrs[5].psc, 6);
    EXPECT_EQ(snap->rat_part[395], 0x5A);

    // Radio type 0 takes the 16-bit cell id. With a count of 2 the third slot must come out as
    // zero, although the answer carries code 3 there.
    sim().answerCommand(8, commonAnswer(0, 2, 0, 0));
    vesk_common_snapshot common{};
    ASSERT_EQ(vesklib_get_common_snapshot(&common), VESK_OK);
    EXPECT_EQ(common.cell_id, 0x1234u);
    EXPECT_EQ(common.wcdma_nghbrs[2].psc, 0);

    sim().answerCommand(8, commonAnswer(255, 0, 0, 0));
    ASSERT_EQ(vesk_get_snapshot(snap.get(), &rat), VESK_OK);
    EXPECT_EQ(rat, 255u);

    // Forgetting the earlier requests makes the zero count below prove that a refusal by command 7
    // stops the call before command 8.
    sim().clearRequests();
    sim().answerCommand(7, {1});
    EXPECT_EQ(vesk_get_snapshot(snap.get(), &rat), VESK_MODEM_FAILED);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x08, 0x00}), 0);
}

TEST_F(SimTest, CombinedSimServiceStatus) {
    sim().answerCommand(7, {0});
    struct Case {
        uint8_t card, pin;
        modemsim::Bytes common;
        uint32_t want;
    };
    // Cards other than 2 are decided without a common snapshot, so their rows leave it empty. For
    // card 2 with ok_pdp 0x00, attach causes 7 and 3 give 8 and no cause gives 7. With 0x10 the
    // PDP fields decide: state 2 gives 11, cause 33 gives 10 and cause 29 gives 9.
    const Case cases[] = {
        {1, 4, {}, 3},
        {3, 3, {}, 0},
        {6, 0, {}, 6},
        {0, 0, {}, 1},
        {7, 0, {}, 5},
        {2, 0, commonAnswer(1, 0, 0x00, 7), 8},  // serving network in the home list
        {2, 0, commonAnswer(1, 0, 0x00, 3), 8},
        {2, 0, commonAnswer(1, 0, 0x00, 0), 7},
        {2, 0, commonAnswer(1, 0, 0x10, 0, 2), 11},
        {2, 0, commonAnswer(1, 0, 0x10, 0, 0, 33), 10},
        {2, 0, commonAnswer(1, 0, 0x10, 0, 0, 29), 9},
    };
    for (const Case& c : cases) {
        sim().answerCommand(11, {c.card, c.pin});
        if (!c.common.empty()) sim().answerCommand(8, c.common);
        uint32_t result = 99;
        ASSERT_EQ(vesk_get_tq4_sim_status(&result), VESK_OK);
        EXPECT_EQ(result, c.want) << int(c.card) << "/" << int(c.pin);
    }
    {
        std::lock_guard lock(sim().stateMutex());
        // Same snapshot as the first card 2 row, but the home list now holds 262-01 instead of the
        // serving 310-260, which turns the 8 into a 7. The list is therefore read anew and not
        // remembered from the loop.
        sim().state().sim_lists[1] = {{0, 0x62, 0xF2, 0x10}};
    }
    sim().answerCommand(11, {2, 0});
    sim().answerCommand(8, commonAnswer(1, 0, 0x00, 7));
    uint32_t result = 0;
    ASSERT_EQ(vesk_get_tq4_sim_status(&result), VESK_OK);
    EXPECT_EQ(result, 7u);  // not in the home list
}

}  // namespace
