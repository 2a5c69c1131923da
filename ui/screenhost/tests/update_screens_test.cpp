// The update progress, progress splash and blank window modules loaded by the host under
// Xvfb; the update installer is a test service sending their events.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>
#include <string.h>

#include <filesystem>

#include <device_models.h>
#include <sipc.h>

#include "host_fixture.h"
#include "test_service.h"

using shtest::XHost;

namespace {

// Layout of the test catalogue at 300 dpi: the bar at (208, 1250), 833 x 41, border 2; the
// overlays 100 points (416 px) from the top; the error-code line from y 1416.
constexpr int kBarX = 208, kBarMid = 1270;
// 100 points at 300 dpi are 100 * 300 / 72 = 416.67, cut to 416.
constexpr int kOverlayY = 416;
constexpr int kCodeY = 1416, kCodeH = 125;

}  // namespace

// Loads real screen modules into the host, drives them with bus events and judges them by what
// they draw. A test loads a module, sends events from a TestService, pumps the host until a pixel,
// a log line or the module's state shows the effect, and then asserts on it. Pumping comes before
// the checks because the events are handled by the host's loop, not by the send call.
class UpdateScreens : public XHost {
  protected:
    void SetUp() override {
        XHost::SetUp();
        // gettext looks up no translations in the plain "C" locale, so a UTF-8 locale is chosen
        // before the catalogue is bound.
        setlocale(LC_ALL, "C.utf8");
        bindtextdomain("shaltor_test", SHALTOR_LOCALE_DIR);
        textdomain("shaltor_test");
        // Both modules get the same pictures, so the same pixel positions and shades serve the
        // tests of either.
        for (const char* stem : {"ota", "dilo"}) {
            std::string dir = std::string("/usr/share/shaltor/") + stem + "/";
            shtest::writeGrayPng(root_.real(dir + "bg_default.png"), 1264, 1680, 1.0);
            // The overlays are flat grays, 0x40 for success and 0x90 for failure, on a white
            // background, so one pixel tells which of them is on the screen.
            shtest::writeGrayPng(root_.real(dir + "ov_default_success.png"), 200, 100,
                                 0x40 / 255.0);
            shtest::writeGrayPng(root_.real(dir + "ov_default_failure.png"), 200, 100,
                                 0x90 / 255.0);
        }
        root_.installModule(SHALTOR_OTA_SO, "ota.so");
        root_.installModule(SHALTOR_DILO_SO, "dilo.so");
        root_.installModule(SHALTOR_BLANKSCREEN_SO, "blankscreen.so");
    }
    // A failed load is recorded by EXPECT without ending the test, which goes on with what the
    // lookup by name returns.
    ShaltorModule* loadModule(const char* name) {
        EXPECT_EQ(shaltor_loader_load(&conf_, name), 0);
        return shaltor_loader_module_find(conf_.modules_head, name);
    }
    // Reads the int at the very start of the module's private data, so a module tested this way
    // has to keep its state as the first member.
    int stateOf(ShaltorModule* m) { return *static_cast<int*>(m->data); }
    // Pumps until the window is viewable, the state is 3 and the caller's condition holds. The
    // result is then taken afresh from the window and the condition; the state takes part in the
    // waiting alone.
    bool settles(ShaltorModule* m, const std::function<bool()>& shown) {
        pumpUntil([&] { return viewable(m->window) && stateOf(m) == 3 && shown(); });
        return viewable(m->window) && shown();
    }
};

// No otaSplashInit is sent, so the progress event by itself has to bring up the window. The bar
// starts at x 208 and is 833 wide, so at 50 the fill ends near 208 + 416 = 624: the pixel at 328
// is black and the one at 908 still white.
TEST_F(UpdateScreens, ProgressRightAfterLoadingShowsAHalfFilledBar) {
    ShaltorModule* m = loadModule("ota");
    shtest::TestService installer("com.vexo33.shaltor.ota");
    installer.sendInt("otaSplashProgress", 50);
    EXPECT_TRUE(settles(m, [&] { return windowPixel(m->window, kBarX + 120, kBarMid) == 0; }));
    EXPECT_EQ(windowPixel(m->window, kBarX + 700, kBarMid), 0xff);  // the empty track
    EXPECT_GT(darkPixels(m->window, 41, 41, 600, 80), 0);           // the header
    shtest::expectGolden(m->window, "ota_progress");

    // A text where a number belongs: refused, nothing changes.
    installer.sendText("otaSplashProgress", "60");
    const char* refused = "W ota:INVALID_SIPC_PARAM:type=1,expected=0:";
    // A refused event leaves the picture as it was, so the log line is the sign to wait for before
    // the pixel is checked.
    pumpUntil([&] { return !shtest::logLinesWith(refused).empty(); });
    EXPECT_EQ(shtest::logLinesWith(refused).size(), 1u);
    EXPECT_EQ(windowPixel(m->window, kBarX + 500, kBarMid), 0xff);

    installer.sendInt("otaSplashProgress", 100);
    // The outcome of the wait is dropped and the pixel compared again below, so a timeout reports
    // the shade that was found.
    pumpUntil([&] { return windowPixel(m->window, kBarX + 700, kBarMid) == 0; });
    EXPECT_EQ(windowPixel(m->window, kBarX + 700, kBarMid), 0);
}

TEST_F(UpdateScreens, SuccessAndFailureOverlaysWithAndWithoutCode) {
    ShaltorModule* m = loadModule("ota");
    shtest::TestService installer("com.vexo33.shaltor.ota");
    installer.send("otaSplashInit");
    installer.send("otaSplashSuccess");
    // Samples the middle of the overlay: x 632 is half of the 1264 pixel width, and 50 is half of
    // the picture's height of 100.
    EXPECT_TRUE(settles(m, [&] { return windowPixel(m->window, 632, kOverlayY + 50) == 0x40; }));
    shtest::expectGolden(m->window, "ota_success");
    installer.sendText("otaSplashError", "E42");
    pumpUntil([&] { return windowPixel(m->window, 632, kOverlayY + 50) == 0x90; });
    EXPECT_EQ(windowPixel(m->window, 632, kOverlayY + 50), 0x90);
    EXPECT_GT(darkPixels(m->window, 41, kCodeY, 600, kCodeH), 0);
    shtest::expectGolden(m->window, "ota_failure");
    installer.send("otaSplashError");  // without a code: the code line is cleared
    EXPECT_TRUE(pumpUntil([&] { return darkPixels(m->window, 41, kCodeY, 600, kCodeH) == 0; }));
    // Cleanup hides the window and returns the state to 0 while the module stays loaded, so m can
    // still be read afterwards.
    installer.send("otaSplashCleanup");
    pumpUntil([&] { return !viewable(m->window); });
    EXPECT_FALSE(viewable(m->window));
    EXPECT_EQ(stateOf(m), 0);
}

TEST_F(UpdateScreens, UpdateIntrospectionCarriesTheScreenSize) {
    ShaltorModule* m = loadModule("ota");
    // This text is pasted into the reply as raw JSON, so it comes back as an object and not as a
    // quoted string.
    char requestString[] = R"({"q":1})";
    ShaltorZelmRequest rq{};
    rq.requestString = requestString;
    rq.mode = SHALTOR_ZELM_LIST;
    // The handler is called directly, without the bus, and its reply is a heap string that the
    // caller has to free.
    char* list = m->zelm_handler(m, &rq, &conf_);
    EXPECT_STREQ(list, R"({"value":"{\"widgets\":[\"ota\"]}","requestString":{"q":1}})");
    free(list);
    // A query of another widget is answered with none; of the module's, with its label.
    rq.mode = SHALTOR_ZELM_QUERY;
    char other[] = R"({"widget":"dilo"})";
    rq.request = other;
    char* none = m->zelm_handler(m, &rq, &conf_);
    EXPECT_STREQ(none, R"({"value":"{\"properties\":[]}","requestString":{"q":1}})");
    free(none);
    char named[] = R"({"widget":"ota"})";
    rq.request = named;
    char* query = m->zelm_handler(m, &rq, &conf_);
    ASSERT_NE(query, nullptr);
    std::string text = query;
    free(query);
    // The value is JSON held inside a JSON string, so its own quotes carry one backslash. Quotes
    // within the label are escaped at both levels and appear as three backslashes and a quote.
    EXPECT_NE(text.find(R"(\"size\":{\"width\":1264,\"height\":1680})"), std::string::npos) << text;
    // The label's quotes stay inside the text.
    EXPECT_NE(text.find(R"(\"aria-label\":\"Updating \\\"now\\\"\")"), std::string::npos) << text;
}

TEST_F(UpdateScreens, UpdateScreensBecomeLowLevelImages) {
    root_.writeFile("/var/local/devcaps.conf", "[framebuffer]\nstride=1264\n");
    // The default images are just a word of text; the test looks at whether an entry ends up as a
    // link or not, and not at a picture.
    root_.writeFile("/opt/quorin/low_level_screens/update_initial.raw.gz", "default");
    root_.writeFile("/opt/quorin/low_level_screens/shutdown.raw.gz", "default");
    ASSERT_EQ(shaltor_localize_low_level_images(nullptr), 0);
    std::string images = root_.real("/var/local/shaltor/low_level_screens/images/");
    for (const char* name : {"update_initial", "update_success", "update_failure"})
        EXPECT_FALSE(std::filesystem::is_symlink(images + name + ".raw.gz")) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(images + "shutdown.raw.gz"));
}

TEST_F(UpdateScreens, SplashShowsTheFailureScreenWithTheCodeWhenGiven) {
    ShaltorModule* m = loadModule("dilo");
    // Built by hand and given straight to the handler, so the test does not depend on when the X
    // server would send an expose.
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = m->window;
    EXPECT_EQ(shaltor_event_handler_x11(&conf_, &expose), 0);  // nothing shown yet: ignored
    EXPECT_EQ(stateOf(m), 0);
    shtest::TestService sender("com.vexo33.shaltor.dilo");
    sender.sendText("showError", "E7");
    EXPECT_TRUE(settles(m, [&] { return windowPixel(m->window, 632, kOverlayY + 50) == 0x90; }));
    EXPECT_EQ(windowPixel(m->window, kBarX + 700, kBarMid), 0);  // the bar is full
    EXPECT_GT(darkPixels(m->window, 41, kCodeY, 600, kCodeH), 0);
    shtest::expectGolden(m->window, "dilo_failure");
    sender.send("showError");  // without a code: the code line is cleared
    EXPECT_TRUE(pumpUntil([&] { return darkPixels(m->window, 41, kCodeY, 600, kCodeH) == 0; }));
    // Covers the whole run: neither form of showError, with or without a code, may have failed in
    // dispatch.
    EXPECT_TRUE(shtest::logLinesWith("EVENT_DISPATCH_FAILED").empty());
}

TEST_F(UpdateScreens, BlankWindowLivesWhileTheModuleIsLoaded) {
    ShaltorModule* m = loadModule("blankscreen");
    // The id is kept apart from the module so that the window can still be looked for after the
    // unload.
    Window w = m->window;
    pumpUntil([&] { return viewable(w); });
    EXPECT_TRUE(viewable(w));
    EXPECT_NE(XHost::windowPixel(w, 10, 10), -1);
    shtest::expectGolden(w, "blankscreen");
    // The module is taken out of the host's list before it is unloaded. Clearing both ends does
    // this because the test has loaded just one module; with more, the others would be dropped
    // too.
    pthread_mutex_lock(&conf_.module_mutex);
    conf_.modules_head = conf_.modules_tail = nullptr;
    pthread_mutex_unlock(&conf_.module_mutex);
    EXPECT_EQ(shaltor_loader_unload(&conf_, m), 0);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // The window is searched for among the root's children, since asking the server about a
    // destroyed window would raise an X error.
    XQueryTree(shaltor_image_screendisplay(), shaltor_image_screenrootwin(), &root, &parent,
               &children, &count);
    EXPECT_EQ(std::count(children, children + count, w), 0);
    if (children) XFree(children);
}

// Adds the shutdown module and a white background for three of its screens to the update setup,
// and gives access to the panel requests recorded by the device model.
class ShutdownScreens : public UpdateScreens {
  protected:
    void SetUp() override {
        UpdateScreens::SetUp();
        for (const char* screen : {"reboot", "fontupdate", "cust_service"})
            shtest::writeGrayPng(
                root_.real(std::string("/usr/share/shaltor/shutdown/bg_") + screen + ".png"), 1264,
                1680, 1.0);
        root_.installModule(SHALTOR_SHUTDOWN_SO, "shutdown.so");
    }
    // Counts the recorded requests with this code, the comparison adding 1 or 0. The count covers
    // the model's whole record, so a test that expects exactly 1 also rules out a repeat.
    int fbRequests(unsigned long code) {
        auto* panel = static_cast<devmodels::DeviceModel*>(qz_devseam_current());
        int n = 0;
        for (const auto& r : panel->requests()) n += r.code == code;
        return n;
    }
};

TEST_F(ShutdownScreens, RebootIsPaintedHeldAndReported) {
    ShaltorModule* m = loadModule("shutdown");
    // Subscribed before showScreen is sent, as a showScreenDone sent earlier would be missed.
    shtest::EventRecorder watcher("com.vexo33.shaltor.shutdown", {"showScreenDone"});
    shtest::TestService hal("com.vexo33.hal.shutdown");
    hal.sendText("showScreen", "reboot");
    pumpUntil([&] { return static_cast<int>(watcher.count()) == 1; });
    EXPECT_EQ(static_cast<int>(watcher.count()), 1);
    EXPECT_EQ(fbRequests(0x40044633ul), 1);  // held in mode 0
    EXPECT_GT(darkPixels(m->window, 41, 41, 600, 80), 0);
    shtest::expectGolden(m->window, "shutdown_reboot");
    hal.sendText("hideScreen", "reallyUnmap");
    // The request marks that the hide has been carried out; the window id is read after it and has
    // to be 0 by then.
    pumpUntil([&] { return fbRequests(0x40044635ul) == 1; });
    EXPECT_EQ(fbRequests(0x40044635ul), 1);
    EXPECT_EQ(m->window, 0u);
}

TEST_F(ShutdownScreens, FontUpdateNeedsNoHoldAndScreensAreNotStacked) {
    ShaltorModule* m = loadModule("shutdown");
    shtest::EventRecorder watcher("com.vexo33.shaltor.shutdown", {"showScreenDone"});
    shtest::TestService hal("com.vexo33.hal.shutdown");
    hal.sendText("showScreen", "fontupdate");
    pumpUntil([&] { return static_cast<int>(watcher.count()) == 1; });
    EXPECT_EQ(static_cast<int>(watcher.count()), 1);
    EXPECT_EQ(fbRequests(0x40044633ul), 0);
    shtest::expectGolden(m->window, "shutdown_fontupdate");
    // Sent with no hideScreen in between, so the module has to refuse it and keep the first
    // screen.
    hal.sendText("showScreen", "reboot");
    const char* stacked = "E shutdown:CLIP_REGION_EXISTS::cleanup is required";
    pumpUntil([&] { return !shtest::logLinesWith(stacked).empty(); });
    EXPECT_EQ(shtest::logLinesWith(stacked).size(), 1u);
    ShaltorZelmRequest rq{};
    char requestString[] = R"("as is")";
    rq.requestString = requestString;
    char named[] = R"({"widget":"shutdown"})";
    rq.request = named;
    rq.mode = SHALTOR_ZELM_QUERY;
    char* reply = m->zelm_handler(m, &rq, &conf_);
    ASSERT_NE(reply, nullptr);
    // The label still speaks of fonts, which shows that the refused reboot screen did not replace
    // the current one.
    EXPECT_NE(std::string(reply).find("Fonts are updating"), std::string::npos) << reply;
    free(reply);
    // After this hide the next showScreen gets as far as looking up its screen and fails there,
    // instead of being refused as stacked.
    hal.sendText("hideScreen", "later");
    hal.sendText("showScreen", "sleep");
    const char* unknown = "E shutdown:SELECT_SCREEN_FAILED:err=2,screen=sleep";
    pumpUntil([&] { return !shtest::logLinesWith(unknown).empty(); });
    EXPECT_EQ(shtest::logLinesWith(unknown).size(), 1u);
    EXPECT_FALSE(viewable(m->window));  // a window is made for it, but nothing is mapped
}

TEST_F(ShutdownScreens, RepairImageUsesPlaceholdersAndForgetsTheHaltReason) {
    root_.writeFile("/var/local/devcaps.conf", "[framebuffer]\nstride=1264\n");
    root_.writeFile("/var/local/halt_reason", "41\n");
    // A value the module does not accept as a serial number: it logs the error checked below, and
    // the repair image is still made.
    root_.writeFile("/proc/usid", "SHORT");
    // The default has a name that neither checked image shares, so repair and reboot cannot come
    // from the defaults.
    root_.writeFile("/opt/quorin/low_level_screens/other.raw.gz", "default");
    ASSERT_EQ(shaltor_localize_low_level_images(nullptr), 0);
    std::string images = root_.real("/var/local/shaltor/low_level_screens/images/");
    EXPECT_TRUE(std::filesystem::is_regular_file(images + "repair.raw.gz"));
    EXPECT_TRUE(std::filesystem::is_regular_file(images + "reboot.raw.gz"));
    EXPECT_FALSE(std::filesystem::exists(root_.real("/var/local/halt_reason")));
    // The colon right after 41 shows that the newline of the file was dropped from the code.
    EXPECT_EQ(shtest::logLinesWith("I shutdown:CUST_SERVICE:RepairCode=41:").size(), 1u);
    EXPECT_EQ(shtest::logLinesWith("E shutdown:GET_DEVICE_DSN_FAILED:reason=5:").size(), 1u);
}
