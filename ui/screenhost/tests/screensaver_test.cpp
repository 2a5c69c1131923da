// The screensaver module loaded by the host under Xvfb: the rotation of default images, blank
// screens, deferred book covers, unmap announcements and introspection answers. The power,
// household and curated-content services are test peers on the bus.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>
#include <string.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <sipc.h>

#include "host_fixture.h"
#include "test_service.h"

using shtest::XHost;

namespace {

// Each test prepares its inputs, loads the module itself, sends it events from the bus peers, and
// then judges it by the window's pixels, the stored rotation state, the peers' properties or the
// introspection reply. Inputs the module reads at start, such as the power state or the rotation
// file, have to be in place before load(). The bus and the window change asynchronously, so checks
// on them mostly follow a pumpUntil wait. The centre pixel identifies the picture because the
// prepared images have different grays.
constexpr int kCx = 632, kCy = 840;  // the screen's centre

}  // namespace

class Screensaver : public XHost {
  protected:
    void SetUp() override {
        XHost::SetUp();
        setlocale(LC_ALL, "C.utf8");
        bindtextdomain("shaltor_test", SHALTOR_LOCALE_DIR);
        textdomain("shaltor_test");
        // These answers are defaults: a test replaces one by serving the same property again
        // before load().
        powerd_.serve("state", "active");
        household_.serve("activeProfileRole", "ADULT");
        curator_.serve("bookInfo", "");
        curator_.serve("bookCoverImpression", "");
        const char* dir = "/usr/share/shaltor/screensaver/";
        // The numbering has a gap on purpose: 00 and 07 exist, 08 does not. The gray is given as a
        // fraction and read back as a byte, so 0x20 / 255.0 is expected as 0x20.
        shtest::writeGrayPng(root_.real(std::string(dir) + "bg_ss00.png"), 100, 100, 0x20 / 255.0);
        shtest::writeGrayPng(root_.real(std::string(dir) + "bg_ss07.png"), 100, 100, 0x70 / 255.0);
        shtest::writeGrayPng(root_.real(std::string(dir) + "bg_qvblackbackground.png"), 1264, 1680,
                             0.0);
        root_.installModule(SHALTOR_SCREENSAVER_SO, "screensaver.so");
    }
    void TearDown() override { XHost::TearDown(); }
    // Takes the head of the module list, so it relies on the test loading no other module. A
    // failed load is reported but does not stop the test, hence the null checks in callers.
    ShaltorModule* load() {
        EXPECT_EQ(shaltor_loader_load(&conf_, "screensaver"), 0);
        return conf_.modules_head;
    }
    // Maps the screensaver and waits until the repaint shows the expected gray at the centre.
    bool shows(ShaltorModule* m, int gray) {
        // The order matters: the pixel is read only once the window is viewable.
        return pumpUntil(
            [&] { return viewable(m->window) && windowPixel(m->window, kCx, kCy) == gray; });
    }
    // The label of the screen's widget, as the introspection's list-and-query answers it.
    static std::string label(ShaltorModule* m, ShaltorConf* conf) {
        ShaltorZelmRequest rq{};
        rq.mode = SHALTOR_ZELM_LIST_AND_QUERY;
        // The whole reply is returned, and callers search it for the fragment they expect. The
        // caller owns the reply; a null one becomes an empty string, and free accepts null.
        char* reply = m->zelm_handler(m, &rq, conf);
        std::string text = reply ? reply : "";
        free(reply);
        return text;
    }
    // Returns the exact file content, or an empty string when the file cannot be opened.
    std::string lastSs() {
        std::ifstream in(root_.real("/var/local/shaltor/screensaver/last_ss"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // As fixture members, the peers exist before SetUp runs and outlive TearDown.
    shtest::TestService powerd_{"com.vexo33.powerd"};
    shtest::TestService household_{"com.vexo33.household"};
    shtest::TestService curator_{"com.vexo33.pruvetcurator"};
};

TEST_F(Screensaver, DefaultImagesRotateAndStartAgainAfterAGap) {
    root_.writeFile("/var/local/shaltor/screensaver/last_ss", "ss07");
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(viewable(m->window));  // the device was active: nothing shown at start
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 0x70));
    // The file names the next image to try, not the one on screen: ss07 was shown, so ss08 is
    // stored.
    EXPECT_EQ(lastSs(), "ss08");
    powerd_.send("outOfScreenSaver");
    pumpUntil([&] { return !viewable(m->window); });
    EXPECT_FALSE(viewable(m->window));
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 0x20));  // no image 08: back to 00
    EXPECT_EQ(lastSs(), "ss01");
}

TEST_F(Screensaver, UnreadableRotationStateShowsTheFirstImage) {
    // The prefix is not "ss", so the stored text gives no position; the rotation starts at image
    // 00 and stores ss01.
    root_.writeFile("/var/local/shaltor/screensaver/last_ss", "xx12");
    powerd_.serve("state", "screenSaver");  // not active: the module maps itself at start
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(shows(m, 0x20));
    EXPECT_EQ(lastSs(), "ss01");
}

TEST_F(Screensaver, BlankScreensAndTheScreenOffLabel) {
    ShaltorModule* m = load();
    powerd_.send("userShutdown");
    EXPECT_TRUE(shows(m, 0xff));
    shtest::expectGolden(m->window, "screensaver_blank");
    powerd_.sendInt("goingToScreenSaver", 6);
    const std::string screenOff = R"("aria-label":"Screen off")";
    // The screen is already white from the shutdown, so a pixel could not show that the second
    // event was handled. Only the label tells the two states apart.
    pumpUntil([&] { return label(m, &conf_).find(screenOff) != std::string::npos; });
    EXPECT_NE(label(m, &conf_).find(screenOff), std::string::npos) << label(m, &conf_);
    EXPECT_EQ(windowPixel(m->window, kCx, kCy), 0xff);
}

TEST_F(Screensaver, UnmapAnnouncesEvenWhenHidden) {
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    // The recorder has to listen before the event is sent, or it could miss the announcements.
    shtest::EventRecorder log("com.vexo33.screensaver",
                              {"unmap_screensaver", "nonDtcpScreensaverOut"});
    powerd_.send("outOfScreenSaver");
    pumpUntil([&] { return log.seen().size() == 2; });
    // Compares the order as well as the names.
    EXPECT_EQ(log.seen(), (std::vector<std::string>{"unmap_screensaver", "nonDtcpScreensaverOut"}));
}

TEST_F(Screensaver, IntrospectionListsAndQueriesWidgets) {
    // No screensaver event follows, so the expected "is_visible":true does not depend on the
    // window being mapped.
    ShaltorModule* m = load();
    ShaltorZelmRequest rq{};
    // Writable arrays, because the request's fields are plain char pointers.
    char requestString[] = R"({"id":3})";
    char request[] = R"({"widget":"screensaver"})";
    rq.requestString = requestString;
    rq.request = request;
    struct Case {
        int mode;
        std::string expected;
    } cases[] = {
        {SHALTOR_ZELM_LIST, R"({"widgets":["screensaver"],"requestString":{"id":3}})"},
        {SHALTOR_ZELM_QUERY,
         R"({"properties":{"name":"screensaver","is_enabled":true,"is_visible":true,)"
         R"("value":"screensaver","position":{"top":0,"left":0},)"
         R"("size":{"width":1264,"height":1680}},"requestString":{"id":3}})"},
    };
    for (const Case& c : cases) {
        rq.mode = c.mode;
        char* reply = m->zelm_handler(m, &rq, &conf_);
        // Stops here on null, since the next line compares the reply as a string.
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply, c.expected);
        free(reply);
    }
}

TEST_F(Screensaver, ImageCoverWithoutPanelSizeFallsBackToDefault) {
    curator_.serve("bookInfo",
                   R"({"bookCoverTemplate":1,"imagePath":"/mnt/us/c.png","imageMaxWidth":0,)"
                   R"("imageMaxHeight":300,"bookTitle":"T"})");
    ShaltorModule* m = load();
    powerd_.sendInt("goingToScreenSaver", 1);
    // No rotation file was written, so the default is image 00, gray 0x20.
    EXPECT_TRUE(shows(m, 0x20));
}

TEST_F(Screensaver, ImageCoverIsDrawnAfterExposeWithAFlashTrigger) {
    // White differs from both the black background and the default image's 0x20, so the centre
    // pixel shows which was drawn.
    shtest::writeGrayPng(root_.real("/mnt/us/covers/c.png"), 300, 400, 1.0);
    curator_.serve("bookInfo", R"({"bookCoverTemplate":1,"imagePath":"/mnt/us/covers/c.png",)"
                               R"("imageMaxWidth":600,"imageMaxHeight":800,"bookTitle":"T"})");
    ShaltorModule* m = load();
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 0xff));
    EXPECT_TRUE(wm()->waitForMessage("vexo33_create_trigger"));
    EXPECT_EQ(windowPixel(m->window, 10, 10), 0);  // the black background around the cover
    // Read without a further wait, so the impression has to be written by the time the trigger
    // message has been seen.
    EXPECT_EQ(curator_.value("bookCoverImpression"),
              R"({"bookCoverType":1,"page":0,"slot":0,"displayReason":""})");
}

TEST_F(Screensaver, CoverOutsideTheCoverFoldersIsRefused) {
    // The file exists and has the same size as the accepted cover in the test above, so the path
    // is what differs. That path begins with /mnt/us but resolves to /etc/secret.png.
    shtest::writeGrayPng(root_.real("/etc/secret.png"), 300, 400, 1.0);
    curator_.serve("bookInfo",
                   R"({"bookCoverTemplate":1,"imagePath":"/mnt/us/../../etc/secret.png",)"
                   R"("imageMaxWidth":600,"imageMaxHeight":800,"bookTitle":"T"})");
    ShaltorModule* m = load();
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 0x20));  // the first default image instead of the cover
    EXPECT_EQ(shtest::logLinesWith("screensaver:COVER_REFUSED").size(), 1u);
}
