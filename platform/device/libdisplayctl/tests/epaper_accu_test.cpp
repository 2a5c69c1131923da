// Reported damage: merged bursts, the unpaused area, a paused driver, rotation around pauses.
#include <gtest/gtest.h>

#include "TestWait.h"
#include "vigl_test_host.h"

namespace {

using vigltest::EpaperTest;
using vigltest::linesWith;

// The accumulation thread logs this line each time it has taken damage off its queue.
constexpr const char* kAccuTurn = "vigl:perf::AccuGlobal";

// Waits until the accumulation thread has ended `turns` more turns than `before` lines show.
bool waitForAccuTurns(size_t before, size_t turns) {
    return testwait::until([&] { return linesWith(kAccuTurn).size() >= before + turns; });
}

// The accumulated area, read under the lock its threads hold while they look at it.
UPDATE_AREA accumulated() {
    pthread_mutex_lock(&einkx.stateLock);
    UPDATE_AREA area = einkx.accu_area;
    pthread_mutex_unlock(&einkx.stateLock);
    return area;
}

TEST_F(EpaperTest, DamageBurstIsMergedIntoOneUpdate) {
    vigl_display_resume(config);
    model->clearRequests();
    pthread_mutex_lock(&zizaDev.initLock);  // keeps the accumulation thread from merging yet
    vigl_display_damage_notify(config, 10, 10, 20, 20);
    vigl_display_damage_notify(config, 100, 50, 10, 10);
    vigl_display_damage_notify(config, 40, 200, 5, 5);
    pthread_mutex_unlock(&zizaDev.initLock);
    ASSERT_TRUE(waitForUpdates(1));
    // The update took the whole accumulated area and the queue is empty: no thread has more to
    // send.
    EXPECT_EQ(accumulated().width, 0u);
    EXPECT_EQ(vigl_display_rect_queue_size(&einkx.queue), 0);
    auto sent = model->updates();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].area[0], 10u);  // top
    EXPECT_EQ(sent[0].area[1], 10u);  // left
    EXPECT_EQ(sent[0].area[2], 100u);
    EXPECT_EQ(sent[0].area[3], 195u);
    EXPECT_EQ(sent[0].area[5], 0u);
    EXPECT_EQ(linesWith("P vigl:perf::AccuDamaged").size(), 1u);
}

TEST_F(EpaperTest, WithRefreshOffOnlyTheUnpausedPartIsSent) {
    vigl_display_unpaused_rect(config, 0, 0, 100, 100);
    vigl_display_damage_notify(config, 50, 50, 200, 200);
    ASSERT_TRUE(waitForUpdates(1));
    auto sent = model->updates();
    EXPECT_EQ(sent[0].area[0], 50u);
    EXPECT_EQ(sent[0].area[1], 50u);
    EXPECT_EQ(sent[0].area[2], 50u);
    EXPECT_EQ(sent[0].area[3], 50u);
}

TEST_F(EpaperTest, EmptyUnpausedAreaHoldsDamageUntilRefreshIsOn) {
    const size_t turns = linesWith(kAccuTurn).size();
    vigl_display_damage_notify(config, 0, 0, 300, 300);
    // The damage is accumulated; with nothing unpaused nothing is left to send until resumed.
    ASSERT_TRUE(waitForAccuTurns(turns, 1));
    EXPECT_EQ(accumulated().width, 300u);
    EXPECT_TRUE(model->updates().empty());
    vigl_display_resume(config);
    ASSERT_TRUE(waitForUpdates(1));
    EXPECT_EQ(model->updates()[0].area[2], 300u);
}

TEST_F(EpaperTest, DamageWhileTheDriverIsPausedIsDropped) {
    vigl_display_resume(config);
    config->display->pause_epdc_updates(1);
    const size_t turns = linesWith(kAccuTurn).size();
    vigl_display_damage_notify(config, 0, 0, 300, 300);
    // The accumulation thread has taken the damage and dropped it: nothing is left to send.
    ASSERT_TRUE(waitForAccuTurns(turns, 1));
    EXPECT_TRUE(model->updates().empty());
    EXPECT_EQ(einkx.accu_area.width, 0u);
    config->display->pause_epdc_updates(0);
}

TEST_F(EpaperTest, UnpausedAreaIsClampedToTheScreen) {
    vigl_display_unpaused_rect(config, -5, -5, 10000, 10000);
    EXPECT_EQ(einkx.unpaused_area.left, 0u);
    EXPECT_EQ(einkx.unpaused_area.top, 0u);
    EXPECT_EQ(einkx.unpaused_area.width, 1072u);
    EXPECT_EQ(einkx.unpaused_area.height, 1448u);
}

TEST_F(EpaperTest, RotationToTheCurrentOrientationOnlyPausesAndResumes) {
    model->clearRequests();
    EXPECT_EQ(vigl_rotation_set_orientation(config, 0), 22);
    auto requests = model->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, 0x40044633ul);
    EXPECT_EQ(requests[1].code, 0x40044635ul);
    EXPECT_TRUE(linesWith("D vigl:dbug::rotated to").empty());
    config->display->handle_rotation_event(0);
    EXPECT_EQ(einkx.screenWidth, 1448);
    EXPECT_EQ(einkx.screenHeight, 1072);
}

TEST(EpaperQueue, FinalisedQueueRefusesWork) {
    vigl_display_rect_queue q;
    ASSERT_EQ(vigl_display_rect_queue_init(&q), 0);
    vigl_display_rect r{1, 2, 3, 4};
    EXPECT_EQ(vigl_display_rect_queue_enqueue(&q, &r), 0);
    EXPECT_EQ(vigl_display_rect_queue_size(&q), 1);
    vigl_display_rect_queue_deinit(&q);
    EXPECT_EQ(vigl_display_rect_queue_enqueue(&q, &r), 22);
    EXPECT_EQ(vigl_display_rect_queue_size(&q), -1);
}

TEST(ViglRotation, VariantsCheckTheOrientationAndReportAMissingExtension) {
    g_vigl_log_mask = 0xfff8000u;
    EXPECT_EQ(vigl_rotation_tirro_set_orientation(4), 22);
    EXPECT_EQ(linesWith("E vigl:invrot::Invalid rotation: 4").size(), 1u);
    // The test server has no "imx-ext": the rotation fails and the orientation stays.
    EXPECT_EQ(vigl_rotation_tirro_set_orientation(3), 10);
    EXPECT_EQ(vigl_rotation_tirro_get_orientation(), 0);
    EXPECT_FALSE(linesWith("E vigl:scrfail::Failed to rotate screen: 10").empty());
    EXPECT_EQ(vigl_rotation_orlina_set_orientation(1), 10);
    EXPECT_EQ(vigl_set_grip_suppression(nullptr, 257), 0);
    g_vigl_log_mask = 0xfff0000u;
}

}  // namespace
