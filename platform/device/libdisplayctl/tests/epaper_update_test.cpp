// Update requests that reach the panel model: explicit refreshes and their waits, clamping,
// repair updates, clearing of accumulated damage and the start-up failures.
#include <gtest/gtest.h>

#include "vigl_test_host.h"

namespace {

using vigltest::area;
using vigltest::EpaperTest;
using vigltest::linesWith;

constexpr unsigned long kSend = 0x4048462Eul;
constexpr unsigned long kDone = 0xC008462Ful;
constexpr unsigned long kSubmitted = 0x40044637ul;

// Keeps sends and waits in their order and drops other requests, so the expected lists need not
// name those.
std::vector<unsigned long> codesOf(const std::vector<devmodels::PanelRequest>& requests) {
    std::vector<unsigned long> out;
    for (const auto& r : requests)
        if (r.code == kSend || r.code == kDone || r.code == kSubmitted) out.push_back(r.code);
    return out;
}

TEST_F(EpaperTest, ExplicitRefreshesSendTheirWaveformsAndWaits) {
    struct Row {
        const char* name;
        int32_t x, y, w, h, mode;
        uint32_t waveform, bw, gray, update, flags;
        std::vector<unsigned long> codes;
    } rows[] = {
        {"full screen FULL", 0, 0, 1072, 1448, 13, 3, 1, 3, 1, 0, {kDone, kSend, kDone}},
        {"partial FULL", 10, 10, 100, 100, 13, 3, 1, 3, 1, 0, {kSend, kDone}},
        {"NONE", 10, 10, 100, 100, 0, 257, 1, 3, 0, 0, {kSend}},
        {"REAGL", 10, 10, 100, 100, 10, 8, 8, 8, 0, 0, {kSend, kDone}},
        {"XOR", 10, 10, 100, 100, 2, 1, 1, 2, 0, 3, {kSend}},
        {"negative mode", 10, 10, 100, 100, -1, 3, 1, 3, 1, 0, {kSend, kDone}},
        {"GL_FAST_FULL", 10, 10, 100, 100, 11, 6, 1, 6, 1, 0, {kSend, kDone}},
        {"FAST_WHITE", 10, 10, 100, 100, 17, 3, 1, 3, 1, 0, {kSend, kDone, kDone, kSend, kDone}},
    };
    // The mode is not the only thing that decides the waits. FULL over the whole screen first
    // waits for the previous update, sends, then waits for its own, whereas the same mode on a
    // part of the screen skips the first wait. NONE and XOR do not wait at all, and FAST_WHITE
    // sends twice.
    for (const Row& r : rows) {
        model->clearRequests();
        vigl_display_flash_rect(config, r.x, r.y, r.w, r.h, r.mode, 0);
        auto requests = model->requests();
        EXPECT_EQ(codesOf(requests), r.codes) << r.name;
        auto sent = model->updates();
        ASSERT_FALSE(sent.empty()) << r.name;
        // FAST_WHITE sends two updates, and the requested waveform is in the last one. Elements 1
        // and 2 are left and width, 4 the waveform, 5 the update mode, 7 and 8 the black-and-white
        // and grey waveforms, 10 the flags.
        const uint32_t* a = sent.back().area;
        EXPECT_EQ(a[1], uint32_t(r.x)) << r.name;
        EXPECT_EQ(a[2], uint32_t(r.w)) << r.name;
        EXPECT_EQ(a[4], r.waveform) << r.name;
        EXPECT_EQ(a[5], r.update) << r.name;
        EXPECT_EQ(a[7], r.bw) << r.name;
        EXPECT_EQ(a[8], r.gray) << r.name;
        EXPECT_EQ(a[9], 0x1001u) << r.name;
        EXPECT_EQ(a[10], r.flags) << r.name;
    }
    // The white flash went first, through the alternate buffer.
    auto sent = model->updates();
    // The model still holds the updates of the FAST_WHITE row, the last one of the table, so the
    // white flash is the one before the end.
    const uint32_t* white = sent[sent.size() - 2].area;
    EXPECT_EQ(white[10], 0x101u);
    EXPECT_EQ(white[4], 1u);
    EXPECT_EQ(white[12], 100u);  // alternate width
}

TEST_F(EpaperTest, MarkersStartAtTwoAndAreWaitedOn) {
    // A full-screen FULL refresh is used because it also waits on the marker before its own,
    // giving three requests to compare.
    vigl_display_flash_rect(config, 0, 0, 1072, 1448, 13, 0);
    auto requests = model->requests();
    ASSERT_EQ(codesOf(requests).size(), 3u);
    std::vector<devmodels::PanelRequest> keyed;
    for (auto& r : requests)
        if (r.code == kSend || r.code == kDone) keyed.push_back(r);
    EXPECT_EQ(keyed[0].value, 1);  // the previous marker's completion
    EXPECT_EQ(keyed[1].value, 2);  // the update's own marker
    EXPECT_EQ(keyed[2].value, 2);
}

TEST_F(EpaperTest, AreasBeyondTheScreenAreClampedAndEmptyOnesAreNotSent) {
    // The left edge is pulled back to 1072, which leaves a width of 0. The update is still sent,
    // since only a request that is empty from the start is turned away.
    vigl_display_flash_rect(config, 2000, 5, 100, 100, 0, 0);
    auto sent = model->updates();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].area[1], 1072u);
    EXPECT_EQ(sent[0].area[2], 0u);
    model->clearRequests();
    // Calls the slot itself with a width of 0; the request ends with a log line and nothing
    // reaches the panel.
    config->display->refresh_rect(0, 0, 0, 10, 13, 0);
    EXPECT_TRUE(model->updates().empty());
    EXPECT_FALSE(linesWith("D vigl:dbug::empty area refresh rect request").empty());
}

TEST_F(EpaperTest, TwoPassRefreshIsRepairedInGreyscaleLater) {
    vigl_display_resume(config);
    model->clearRequests();
    vigl_display_flash_rect(config, 10, 20, 300, 40, 5, 0);
    // The second update comes from a timer about 0.3 s after the first, so the test has to wait
    // for it rather than read the list at once.
    ASSERT_TRUE(waitForUpdates(2));
    auto sent = model->updates();
    EXPECT_EQ(sent[0].area[4], 1u);
    EXPECT_EQ(sent[0].area[10], 2u);
    EXPECT_EQ(sent[1].area[4], 257u);
    EXPECT_EQ(sent[1].area[5], 0u);
    EXPECT_EQ(sent[1].area[2], 300u);
    // The repair takes a marker of its own, the next one after the first pass, and covers the same
    // 300 pixels of width.
    EXPECT_EQ(sent[1].area[6], sent[0].area[6] + 1);
}

TEST_F(EpaperTest, PendingRepairDiesWithTheBackEnd) {
    vigl_display_resume(config);
    vigl_display_flash_rect(config, 10, 20, 300, 40, 5, 0);
    // Without this wait the back end could be torn down before the timer was armed, and the test
    // would pass with no repair pending.
    ASSERT_TRUE(waitForLine("timerRepair Armed the timer"));
    TearDown();  // the repair would fire 0.3 s later, over a finalised back end
    SetUp();
    // The next back end's own repair is due after the first one's: once it has come, the
    // first one would have too.
    vigl_display_resume(config);
    // A width of 200 instead of 300 tells this back end's updates from those of the one torn down.
    vigl_display_flash_rect(config, 10, 20, 200, 40, 5, 0);
    ASSERT_TRUE(waitForUpdates(2));
    const auto sent = model->updates();
    EXPECT_EQ(sent.size(), 2u);
    for (const auto& update : sent) EXPECT_EQ(update.area[2], 200u);
}

TEST(EpaperClearAccu, SentRecordsCutTheAccumulatedArea) {
    // This test runs without the fixture, so it sets the globals that _clear_accu reads. The empty
    // unpaused area matters for the inside row.
    einkx.screenWidth = 1072;
    einkx.screenHeight = 1448;
    einkx.unpaused_area = UPDATE_AREA{};
    struct Row {
        const char* name;
        UPDATE_AREA accu, sent, want;
    } rows[] = {
        {"equal", area(10, 10, 50, 50), area(10, 10, 50, 50), area(0, 0, 0, 0)},
        {"full screen", area(10, 10, 50, 50), area(5, 5, 1072, 1448), area(0, 0, 0, 0)},
        {"inside, outside unpaused", area(0, 0, 500, 500), area(10, 10, 50, 50),
         area(0, 0, 500, 500)},
        {"cut right", area(0, 0, 100, 100), area(60, 0, 100, 100), area(0, 0, 60, 100)},
        {"cut left", area(50, 0, 100, 100), area(0, 0, 100, 100), area(100, 0, 50, 100)},
        {"cut bottom", area(0, 0, 100, 100), area(0, 40, 100, 100), area(0, 0, 100, 40)},
        {"cut top", area(0, 40, 100, 100), area(0, 0, 100, 100), area(0, 100, 100, 40)},
    };
    // What is left has to be a single rectangle. For the right cut, columns 0 to 100 less 60 to
    // 160 leave 0 to 60; for the left cut, 50 to 150 less 0 to 100 leave left 100 and width 50. A
    // record in the middle would leave a hole, so the inside row expects the area unchanged.
    for (const Row& r : rows) {
        einkx.accu_area = r.accu;
        _clear_accu(&r.sent);
        EXPECT_EQ(einkx.accu_area.left, r.want.left) << r.name;
        EXPECT_EQ(einkx.accu_area.top, r.want.top) << r.name;
        EXPECT_EQ(einkx.accu_area.width, r.want.width) << r.name;
        EXPECT_EQ(einkx.accu_area.height, r.want.height) << r.name;
    }
    // The area is global, so the last row's remainder would otherwise be seen by later tests.
    einkx.accu_area = UPDATE_AREA{};
}

TEST(EpaperAreas, OverlapAndUnion) {
    UPDATE_AREA a = area(0, 0, 100, 100), b = area(50, 50, 100, 100), in = area(10, 10, 5, 5);
    // Both cover 50 to 100 on each axis, so 50 x 50 pixels are shared.
    EXPECT_EQ(prv_area_overlap_pixels(&a, &b), 2500u);
    // An area inside another overlaps by its own 5 x 5 pixels, whichever comes first.
    EXPECT_EQ(prv_area_overlap_pixels(&in, &a), 25u);
    EXPECT_EQ(prv_area_overlap_pixels(&a, &in), 25u);
    UPDATE_AREA empty = area(0, 0, 0, 5);
    EXPECT_EQ(prv_area_overlap_pixels(&a, &empty), 0u);
    a.waveform = 7;
    prv_area_union(&a, &b);
    EXPECT_EQ(a.width, 150u);
    EXPECT_EQ(a.height, 150u);
    // The union changes only the rectangle; the waveform set before it must survive.
    EXPECT_EQ(a.waveform, 7u);
}

class EpaperStartTest : public EpaperTest {
  protected:
    // Starts nothing, so that each test can call start() with the panel settings it wants to see
    // fail.
    void SetUp() override {}
};

TEST_F(EpaperStartTest, FailuresAtStartCloseTheDevice) {
    struct Row {
        const char* name;
        devmodels::PanelSettings settings;
        const char* line;
    } rows[] = {
        {"no device",
         [] {
             devmodels::PanelSettings s;
             s.openErrno = ENOENT;
             return s;
         }(),
         ""},
        {"waveform",
         [] {
             devmodels::PanelSettings s;
             s.failWaveform = true;
             return s;
         }(),
         "E vigl:waveform_type::Error getting waveform type\n"},
        {"material",
         [] {
             devmodels::PanelSettings s;
             s.failMaterial = true;
             return s;
         }(),
         "E vigl:material_type::Error getting material type\n"},
    };
    for (const Row& r : rows) {
        start(r.settings);
        // Also holds for the two rows where the open succeeds and a later query fails: a failed
        // start has to close the descriptor it got.
        EXPECT_EQ(model->openDescriptors(), 0u) << r.name;
        // The first row has an empty line, meaning that no log text is checked for it.
        if (*r.line) {
            EXPECT_EQ(linesWith(r.line).size(), 1u) << r.name;
        }
        // Ends this row's back end before the next start. The fixture runs TearDown once more
        // after the test, so it must cope with being called twice.
        TearDown();
    }
}

TEST_F(EpaperStartTest, FourBitPanelOfAnUnsupportedMaterialStillStarts) {
    devmodels::PanelSettings s;
    s.waveformType = 0;
    s.material = 2;
    start(s);
    EXPECT_EQ(
        linesWith("E vigl:xinit::4bit wabeform type for material type : 2 is not supproted").size(),
        1u);
    // The unsupported material is only logged: the device stays open, and the reader count is set
    // to 6 instead of its initial 0.
    EXPECT_EQ(model->openDescriptors(), 1u);
    EXPECT_EQ(einkx.readerCount, 6);
}

}  // namespace
