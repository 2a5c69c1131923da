// The status report against the simulated modem's state: numbered lines, detail pages,
// neighbour tables, log lines and name tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modem_fixture.h"
#include "wanmodem/wabs.h"

namespace {

// A WCDMA common snapshot answer: camped on 310-260, two neighbours, an attach rejection.
modemsim::Bytes wcdmaCommon() {
    // Offsets not set here stay zero. Values of several bytes have the low byte first: 0x34, 0x12
    // is 0x1234, which the report prints as 4660, and 0x39, 0x30 is 0x3039, or 12345.
    modemsim::Bytes a(252, 0);
    memcpy(a.data(), "Home Net", 8);
    a[32] = 0x13;
    a[33] = 0x00;
    a[34] = 0x62;
    a[36] = 1;     // roaming off
    a[38] = 0x34;  // LAC 0x1234
    a[39] = 0x12;
    a[40] = 7;  // RAC
    a[41] = 1;  // WCDMA
    a[44] = 4;  // band IMT-2K-I
    a[48] = 2;  // CS in service
    a[49] = 1;  // PS limited
    a[55] = 2;  // attach rejected
    a[56] = 7;  // GPRS_SERVICES_NOT_ALLOWED
    a[57] = 0x13;
    a[58] = 0x00;
    a[59] = 0x62;
    a[65] = 19;  // MM IDLE
    a[66] = 8;
    a[67] = 3;     // GMM REGISTERED
    a[72] = 2;     // PDP ACTIVE
    a[76] = 0x39;  // cell id 12345
    a[77] = 0x30;
    a[82] = 2;
    // A record is the code 0x64 = 100, the channel 0x042A = 1066, then RSCP and EcIo as signed
    // 16-bit values and the cell set. RSSI is not sent but derived as RSCP minus EcIo: -95 + 7 =
    // -88 here, and -100 + 16 = -84 for the second one. Sets 1 and 2 print as A and M.
    const uint8_t n1[10] = {0x64, 0,    0x2A, 0x04, 0xA1,
                            0xFF, 0xF9, 0xFF, 1,    0};  // RSCP -95, EcIo -7
    const uint8_t n2[10] = {0x65, 0, 0x2A, 0x04, 0x9C, 0xFF, 0xF0, 0xFF, 2, 0};
    memcpy(a.data() + 84, n1, 10);
    memcpy(a.data() + 94, n2, 10);
    return a;
}

class ReportTest : public modemtest::ModemTest {
  protected:
    void SetUp() override {
        // The base class has to run first, since it creates the simulator and opens the library
        // that the lines below use.
        ModemTest::SetUp();
        sim().answerCommand(7, {0});
        sim().answerCommand(8, wcdmaCommon());
        modemsim::Bytes w(396, 0);
        w[16] = 0x10;  // target SIR = 2 * 335544 = 671088 = 0x000A3D70
        w[16] = 0x70;
        w[17] = 0x3D;
        // The report shows this target SIR as 0.2, so 335544 units make a tenth.
        w[18] = 0x0A;
        w[20] = 1;  // HSDPA capable
        sim().answerCommand(9, w);
        sim().answerCommand(16, {0, 0, 0, 1, 0x45, 0, 3, 0});
        sim().answerCommand(6, {0, 4});
        sim().answerCommand(31, {0, 2});
        // The lock is held until SetUp returns, so anything that needs the simulator's state has
        // to come before it.
        std::lock_guard lock(sim().stateMutex());
        sim().state().network_names["310260"] = "Home Net";
        // The static line appears once per log initialisation, so starting again here makes it
        // visible in each test regardless of the order they run in.
        prv_veskd_log_init();
        wabs_set_log_mask(0xFFFFFFFF);
    }
    void TearDown() override {
        // The mask is global and is switched off before the library closes, so later tests do not
        // inherit it.
        wabs_set_log_mask(0);
        ModemTest::TearDown();
    }
    std::string report(uint32_t flags, int capacity = 16384) {
        std::string buf(static_cast<size_t>(capacity), '\0');
        int size = capacity;
        // The size is the capacity going in and the number of bytes written coming out. It is kept
        // in size_ so that tests can check it after the call.
        EXPECT_EQ(vesk_module_get_log_string(buf.data(), &size, flags), 0);
        size_ = size;
        return std::string(buf.c_str());
    }
    int size_ = 0;
};

TEST_F(ReportTest, NumberedReportMatchesTheModemState) {
    const std::string r = report(VESK_LOG_REPORT);
    // The terminator is not part of the returned size.
    EXPECT_EQ(size_, static_cast<int>(r.size()));
    // Each line joins scripted values. RSSI -88 and ECIO -7 can only come from the first
    // neighbour, the bars from command 6 and the SIM status from the fixture's command 11. The
    // lines are searched one by one, so neither their order nor the text between them is checked.
    const std::vector<std::string> lines = {
        "2.1  Firmware:  FW-1.2.3\n",
        "3.1  ICCID   :  \n",  // hidden on a production device
        "4.1  MCC MNC:    310-260  \n",
        "4.2  BAND   :  (4) IMT-2K-I  \n",
        "4.3  C3 :  12345     \n",
        "4.4  L3   :  4660 \n",
        "5.1 Bars:  4\n",
        "5.2 RSSI:  -88\n",
        "5.3 RAT :  (1) WCDMA\n",
        "6.1 Service Status(CS,PS): (2,1)In Service/Limited\n",
        "6.2 MM State/Sub: (19,8)IDLE/NORMAL_SERVICE\n",
        "6.4 GMM Attach State: (2)REJECTED\n",
        "6.7 PDP State: (2)ACTIVE \n",
        "6.8 SIM Status: (2, 3) VALID_CARD/PIN_VERIFIED \n",
        "7.1 MM LU Rej Cause:  (0)None    \n",
        "7.2 GMM Attach Rej Cause: (7)GPRS_SERVICES_NOT_ALLOWED-310/260\n",
        "8.1 ECIO               :   -7\n",
        "8.2 HSDPA Indication   :  (1) Enabled\n",
        "11.1 HPLMN:[Home Net]310260   \n",
        "11.2 RPLMN(CS/PS):310260/26201\n",
    };
    for (const std::string& l : lines) EXPECT_NE(r.find(l), std::string::npos) << l << "\n" << r;
}

TEST_F(ReportTest, DetailPagesAndNeighbourTables) {
    const std::string p = report(VESK_LOG_PAGES);
    for (const char* l : {"IMEI: 394104591717933\nIMSI: 310260123456789\n",
                          "******** WCDMA neighbor cell (2) ********\n",
                          "      rssi:    -88    -84 \n", "   cellSet:      A      M \n",
                          "Target SIR = 0.2\n", "Proximity: 2\n", "Roaming: OFF "}) {
        EXPECT_NE(p.find(l), std::string::npos) << l << "\n" << p;
    }
}

TEST_F(ReportTest, BufferLimitsAndBadKinds) {
    int size = 10;
    // A null buffer is an error only if text output is asked for; with no flags, or with log kinds
    // alone, the buffer and size may both be null.
    EXPECT_EQ(vesk_module_get_log_string(nullptr, &size, VESK_LOG_REPORT), WABS_NO_OUTPUT);
    EXPECT_EQ(vesk_module_get_log_string(nullptr, nullptr, 0), 0);
    char small[1] = {'x'};
    size = 0;
    // With no room the call still succeeds but writes nothing, not even a terminator, as the
    // untouched x shows.
    EXPECT_EQ(vesk_module_get_log_string(small, &size, VESK_LOG_REPORT | VESK_LOG_PAGES), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(small[0], 'x');
    // A report that overflows stops inside the piece that partly fit.
    const std::string cut = report(VESK_LOG_REPORT, 200);
    // A cut report fills the buffer to the last byte and still returns 0, so a size equal to the
    // capacity is the sign of missing text.
    EXPECT_EQ(size_, 200);
    EXPECT_EQ(cut.find("5  ******** STATE"), std::string::npos);
    // 0x06 sets two bits at once, which is not a valid kind. The refusal is checked through the
    // log.
    vesk_module_get_log_string(nullptr, nullptr, 0x06);
    EXPECT_TRUE(logged("E vesk:prv_vesk_getsyslog_snapshot:bad param:bad parameters"));
}

TEST_F(ReportTest, LogLinesOfEachKind) {
    vesk_module_get_log_string(nullptr, nullptr, VESK_LOG_KIND4);
    EXPECT_TRUE(logged("I vesk:static:FW_Ver=FW-1.2.3,HW_Ver=0x21,SN=,library_Ver=121"));
    EXPECT_TRUE(
        logged("num_wcdma_nghbrs=2,num_gsm_nghbrs=0,wcdma_nghbrs_cell_val=100;1066;-88;-95;"
               "-7;A|101;1066;-84;-100;-16;M,TX_Power=0,"));
    EXPECT_TRUE(logged("L3=4660,R3=7,C3=12345,OK_To_Start_PDP=0,"));
    EXPECT_TRUE(logged("GMM_Attach_Rej=0x7;GPRS_SERVICES_NOT_ALLOWED,Attach_Rej_MCCMNC=310/260,"));
    EXPECT_TRUE(
        logged("RAT=WCDMA,MCCMNC=310/260,ARFCN=0,Band=IMT-2K-I,GMM_State=REGISTERED/"
               "NORMAL_SERVICE,MM_State=IDLE/NORMAL_SERVICE:"));
    // The log is cleared between kinds. Without this the static line of the first call would still
    // be there and the check for its absence would fail.
    syslogcap::clear();
    vesk_module_get_log_string(nullptr, nullptr, VESK_LOG_KIND8);
    EXPECT_TRUE(logged("I vesk:diagw:TX_Power=0,"));
    EXPECT_TRUE(logged("Target_SIR=0.2,HSDPA_capability=1,"));
    EXPECT_TRUE(logged("I vesk:diagc:Version=100,Network=Home Net,Roaming=OFF,"));
    EXPECT_FALSE(logged("I vesk:static:"));  // once per log initialisation
    syslogcap::clear();
    vesk_module_get_log_string(nullptr, nullptr, VESK_LOG_KIND16);
    EXPECT_TRUE(logged("I vesk:rplmn_update:RAT=WCDMA,MCCMNC=310/260,"));
    EXPECT_TRUE(logged("cs_rplmn=310260(0),ps_rplmn=26201(0),FPLMN=,PDP_FPLMN=:"));
}

TEST_F(ReportTest, PlmnListLinesSettleAfterTwoSeconds) {
    prv_veskd_update_plmn_list(1);  // the first update logs both list groups
    EXPECT_TRUE(
        logged("I vesk:plmn:HPLMN=Home Net|310260W,cs_rplmn=310260(0),ps_rplmn=26201(0),"
               "FPLMN=,PDP_FPLMN=,OPLMN=,D_APPLMN=,S_APPLMN=:"));
    // The argument acts as the time. At 2, one second after the first update, no line appears; at
    // 3 only the group with the registered and forbidden networks is logged again, without the
    // home list. The three calls depend on this order.
    syslogcap::clear();
    prv_veskd_update_plmn_list(2);
    EXPECT_FALSE(logged("I vesk:plmn:"));
    prv_veskd_update_plmn_list(3);
    EXPECT_TRUE(logged("I vesk:plmn:cs_rplmn=310260(0),ps_rplmn=26201(0),FPLMN=,PDP_FPLMN=:"));
}

TEST_F(ReportTest, NasSearchEndListsItsNetworksWhenDetailed) {
    // Eight header bytes are followed by 8 bytes per network, with the count in byte 4. The
    // payload really has room for 11 networks, so "invalid_num" comes from the limit on the count
    // and not from a short payload.
    uint8_t payload[8 + 8 * 11] = {1, 1, 0, 0, 11};
    gLogDebugMode = 1;
    prv_event_log_nas_pre_camp(VESK_LEVENT_NAS_PLMN_SEARCH_END, sizeof payload, payload);
    EXPECT_TRUE(logged("num_available_plmns=11,pplmns=invalid_num:"));
    payload[4] = 1;
    // An entry starts with the three network bytes, followed by the two values printed as 0x5 and
    // 9. The length 16 in the next call is the header and exactly one entry; 12 cuts that entry in
    // half.
    payload[8] = 0x13;
    payload[9] = 0x00;
    payload[10] = 0x62;
    payload[11] = 0x05;
    payload[12] = 9;
    prv_event_log_nas_pre_camp(VESK_LEVENT_NAS_PLMN_SEARCH_END, 16, payload);
    EXPECT_TRUE(logged("num_available_plmns=1,pplmns=310_260,0x5,9|:"));
    // An entry the payload does not hold is not read.
    prv_event_log_nas_pre_camp(VESK_LEVENT_NAS_PLMN_SEARCH_END, 12, payload);
    EXPECT_TRUE(logged("num_available_plmns=1,pplmns=:"));
    // The debug mode is a global and must be put back for the tests that follow.
    gLogDebugMode = 0;
    prv_event_log_nas_pre_camp(7, sizeof payload, payload);
    EXPECT_TRUE(logged("E vesk:levt_pre_camp_id:id=0x7:invalid levent id"));
}

TEST_F(ReportTest, GsmStatisticsPageAndLines) {
    modemsim::Bytes common = wcdmaCommon();
    // Radio type 0 makes the library ask for command 10 instead of the WCDMA part, and it takes
    // the cell id from offsets 46 and 47. 0x1122 is logged as 4386, not the 12345 that still
    // stands at offset 76.
    common[41] = 0;     // GSM
    common[44] = 9;     // DCS1800
    common[46] = 0x22;  // GSM cell id 0x1122
    common[47] = 0x11;
    sim().answerCommand(8, common);
    modemsim::Bytes g(72, 0);
    // 0xB5 and 0xFF are the low and high byte of 0xFFB5, which is -75 as a signed value.
    g[0] = 0xB5;  // RSSI -75
    g[1] = 0xFF;
    g[2] = 33;  // BSIC
    g[4] = 20;  // C2
    g[8] = 10;  // C1
    g[24] = 1;  // EGPRS capable
    g[30] = 5;  // CS1 blocks
    g[40] = 6;  // MCS2 blocks
    sim().answerCommand(10, g);
    const std::string p = report(VESK_LOG_PAGES);
    for (const char* l : {"S3 / rssi:  33 / -75\n", "Serving Cell c1 / c2:      20 / 10\n",
                          "CS1:  5     CS2:  0", "MCS1: 0     MCS2: 6", "mac_mode:     0"}) {
        EXPECT_NE(p.find(l), std::string::npos) << l << "\n" << p;
    }
    vesk_module_get_log_string(nullptr, nullptr, VESK_LOG_KIND8);
    EXPECT_TRUE(logged("I vesk:diagg:S3=33,SC_rssi=-75,SC_c2=20,SC_c1=10,"));
    // The log lists only coding schemes with blocks, as index;count, while the page above also
    // prints those with zero.
    EXPECT_TRUE(logged("CS=1;5|,MCS=2;6|,mac_mode=0,"));
    EXPECT_TRUE(logged("C3=4386,"));
    EXPECT_TRUE(logged("RAT=GSM,MCCMNC=310/260,ARFCN=0,Band=DCS1800,"));
}

TEST(ReportNames, EnumToStrEdges) {
    struct Case {
        int table, value;
        const char* name;
    };
    // The tables are looked up by value, not position, as the sparse 64 and 255 show. A value
    // without a name gives "N/A" or "Null" depending on the table, and a table number of 26 gives
    // "Invalid Map", so a printable string comes back in each case.
    for (const Case& c :
         {Case{26, 0, "Invalid Map"}, Case{24, 0, "N/A"}, Case{25, 3, "N/A"}, Case{2, 18, "Null"},
          Case{2, 11, "PLMN_NOT_ALLOWED"}, Case{11, 64, "W-B-2100"}, Case{11, 2, "PCS-1900"},
          Case{9, 255, "INVALID"}, Case{23, 5, "PIN_PERM_DISABL"}, Case{15, 4, "Null"}}) {
        EXPECT_STREQ(vesk_module_enum_to_str(c.table, c.value), c.name)
            << c.table << "/" << c.value;
    }
}

}  // namespace

namespace {

TEST(NeighbourTables, ColumnsCountsAndHiddenLabels) {
    vesk_common_snapshot snap{};
    char buf[4096] = {0};
    char* pos = buf;
    int space = sizeof buf;
    // The function writes at pos and moves pos and space together, so calls can be chained on one
    // buffer. With no neighbours both must stay as they were.
    EXPECT_EQ(prv_print_neighbor_cells(&pos, &space, &snap, 0), 0);
    EXPECT_EQ(pos, buf);  // no neighbours: nothing written
    EXPECT_EQ(space, static_cast<int>(sizeof buf));
    EXPECT_EQ(prv_print_neighbor_cells(&pos, &space, nullptr, 0), VESK_BAD_PARAM);

    // The count 9 exceeds the six slots: the heading repeats it, but only six columns are printed.
    snap.num_wcdma_nghbrs = 9;
    for (int i = 0; i < 6; ++i) snap.wcdma_nghbrs[i] = {static_cast<uint16_t>(i), 10, -95, -7, 1};
    snap.num_gsm_nghbrs = 1;
    snap.gsm_nghbrs[0] = {20, 9, 5, -70, 321, 12, 0, 1, {0, 0}};
    ASSERT_EQ(prv_print_neighbor_cells(&pos, &space, &snap, VESK_LOG_HIDE), 0);
    // What was written plus what is left must always add up to the buffer size, or the next writer
    // in a chain would run too far.
    EXPECT_EQ(space, static_cast<int>(sizeof buf) - static_cast<int>(pos - buf));
    const std::string text(buf);
    EXPECT_NE(text.find("******** WCDMA neighbor cell (9) ********\n"), std::string::npos);
    EXPECT_NE(text.find("      rssi:    -88    -88    -88    -88    -88    -88 \n"),
              std::string::npos)
        << text;
    // With VESK_LOG_HIDE the fields 5 and 321 both stand under the neutral label S3, and the word
    // "bsic" must not appear anywhere.
    EXPECT_NE(text.find("        S3: 5       \n"), std::string::npos) << text;
    EXPECT_NE(text.find("        S3: 321     \n"), std::string::npos) << text;
    EXPECT_NE(text.find("      band: DCS1800 \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("bsic"), std::string::npos);
}

}  // namespace
