// The sponsored screensaver module loaded by the host under Xvfb: the offer shown on going to
// the screensaver, the active layer on waking, taps that dismiss or call to action, the
// fallback image, the module's property and its introspection answer; buttons, swipes and every
// other event of the module's table.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "TestWait.h"
#include "host_fixture.h"
#include "private_bus.h"
#include "test_service.h"

using shtest::XHost;

namespace {

const char kOffer[] =
    R"({"adID":"11","filepath":"/var/local/ads/offer.png","active_filepath":"/var/local/ads/active.png",)"
    R"("cta_rect":{"x":100,"y":100,"width":200,"height":200}})";

bool hasSet(shtest::TestService& s, const std::string& prefix) {
    for (const std::string& line : s.sets())
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

// Starts a private bus before the test services open their handles, for the tests that reach
// the module from another process.
class BusFirst {
  protected:
    explicit BusFirst(bool onTheBus) {
        if (onTheBus) bus_ = std::make_unique<sipc_testing::PrivateBus>();
    }
    std::unique_ptr<sipc_testing::PrivateBus> bus_;
};

class Sponsored : public XHost, protected BusFirst {
  protected:
    explicit Sponsored(bool onTheBus = false) : BusFirst(onTheBus) {}
    void SetUp() override {
        XHost::SetUp();
        setlocale(LC_ALL, "C.utf8");
        bindtextdomain("shaltor_test", SHALTOR_LOCALE_DIR);
        textdomain("shaltor_test");
        root_.writeFile("/var/local/devcaps.conf", "[features]\nadtcp=1\n");
        shtest::writeGrayPng(root_.real("/var/local/ads/offer.png"), 1264, 1680, 0x60 / 255.0);
        shtest::writeGrayPng(root_.real("/var/local/ads/active.png"), 100, 100, 0x30 / 255.0);
        shtest::writeGrayPng(root_.real("/usr/share/shaltor/adscreensaver/fallback.png"), 1264,
                             1680, 0xa0 / 255.0);
        root_.installModule(SHALTOR_SPONSORED_SO, "sponsoredsaver.so");
    }
    ShaltorModule* load() {
        EXPECT_EQ(shaltor_loader_load(&conf_, "sponsoredsaver"), 0);
        return shaltor_loader_module_find(conf_.modules_head, "sponsoredsaver");
    }
    bool shows(ShaltorModule* m, int x, int y, int gray) {
        pumpUntil([&] { return viewable(m->window) && windowPixel(m->window, x, y) == gray; });
        return viewable(m->window) && windowPixel(m->window, x, y) == gray;
    }
    void click(ShaltorModule* m, int x, int y) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent ev{};
            ev.xbutton.type = type;
            ev.xbutton.window = m->window;
            ev.xbutton.button = 1;
            ev.xbutton.x = x;
            ev.xbutton.y = y;
            EXPECT_EQ(shaltor_event_handler_x11(&conf_, &ev), 0);
        }
    }
    shtest::TestService powerd_{"com.vexo33.powerd", {{"state", "active"}}};
    shtest::TestService household_{"com.vexo33.household", {{"activeProfileRole", "ADULT"}}};
    shtest::TestService adManager_{"com.vexo33.adManager",
                                   {{"adImpression", ""}, {"buttonClicked", ""}}};
    shtest::TestService appmgr_{
        "com.vexo33.appmgrd", {{"activeApp", "reader"}, {"load", ""}, {"start", ""}, {"stop", ""}}};
};

TEST_F(Sponsored, OfferShownThenActiveLayerThenDismissedByATapBelow) {
    shtest::TestService rotation("com.vexo33.adRotationManager",
                                 {{"nextAd", kOffer}, {"peekNextAd", kOffer}});
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    shtest::EventRecorder events("com.vexo33.shaltor.sponsoredsaver",
                                 {"dtcp_show_ad", "dtcp_active_dismiss", "raiseActive"});
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    EXPECT_TRUE(hasSet(
        adManager_,
        R"(adImpression={"adID":"11","type":"adImpressionStart","page":0,"slot":0,"trigger":9})"));
    EXPECT_TRUE(hasSet(appmgr_, "load=app://com.vexo33.adviewer/?adId=11"));
    SipcHandleStruct* reader = SipcOpen("com.test.reader");
    int showing = -1;
    EXPECT_EQ(SipcGetIntProperty(reader, "com.vexo33.shaltor.sponsoredsaver", "screensaver_showing",
                                 &showing),
              0u);
    EXPECT_EQ(showing, 1);

    powerd_.sendInt("outOfScreenSaver", 1);
    EXPECT_TRUE(shows(m, 10, 10, 0x30));  // the active image over the offer
    shtest::expectGolden(m->window, "sponsored_active");
    char* centre = nullptr;
    EXPECT_EQ(SipcGetStringProperty(reader, "com.vexo33.shaltor.sponsoredsaver",
                                    "activeButtonCoordinate", &centre),
              0u);
    EXPECT_STREQ(centre, "200,200");
    SipcFreeString(centre);
    SipcClose(reader);

    click(m, 600, 1600);  // below the tap limit: dismissed
    pumpUntil([&] { return events.count() >= 3; });
    EXPECT_EQ(events.seen(),
              (std::vector<std::string>{"dtcp_show_ad", "raiseActive", "dtcp_active_dismiss"}));
    EXPECT_FALSE(viewable(m->window));
}

TEST_F(Sponsored, TapOnTheCallToActionStartsTheViewer) {
    shtest::TestService rotation("com.vexo33.adRotationManager",
                                 {{"nextAd", kOffer}, {"peekNextAd", kOffer}});
    ShaltorModule* m = load();
    shtest::EventRecorder events("com.vexo33.shaltor.sponsoredsaver", {"dtcp_active_cta"});
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    powerd_.sendInt("outOfScreenSaver", 1);
    EXPECT_TRUE(shows(m, 10, 10, 0x30));
    click(m, 150, 150);  // inside the offer's call-to-action area
    pumpUntil([&] { return events.count() == 1; });
    EXPECT_EQ(events.count(), 1u);
    EXPECT_TRUE(hasSet(appmgr_, "start=app://com.vexo33.adviewer/?adId=11"));
}

TEST_F(Sponsored, WithoutTheRotationServiceTheFallbackImageShows) {
    ShaltorModule* m = load();
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0xa0));
    ShaltorZelmRequest rq{};
    char requestString[] = R"({"r":1})";
    rq.requestString = requestString;
    rq.mode = SHALTOR_ZELM_LIST;
    char* reply = m->zelm_handler(m, &rq, &conf_);
    EXPECT_STREQ(reply, R"({"requestString":{"r":1},"widgets":["adScreensaver"]})");
    free(reply);
    powerd_.sendInt("goingToScreenSaver", 6);  // the white screen over the offer
    EXPECT_TRUE(shows(m, 632, 840, 0xff));
    rq.mode = SHALTOR_ZELM_LIST_AND_QUERY;
    reply = m->zelm_handler(m, &rq, &conf_);
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(std::string(reply).find(R"(\"aria-label\":\"Screen off\")"), std::string::npos)
        << reply;
    free(reply);
    powerd_.sendInt("outOfScreenSaver", 1);  // only leaves the white screen
    pumpUntil([&] { return !viewable(m->window); });
    EXPECT_FALSE(viewable(m->window));
}

TEST_F(Sponsored, CuratedOfferGetsItsScreenAndCallToActionButton) {
    const char* curated =
        R"({"adID":"12","filepath":"/var/local/ads/book.png","campaignDataType":"qv","title":"A book",)"
        R"("buttonText":"Read now","screensvr_tmpl":"2"})";
    shtest::writeGrayPng(root_.real("/var/local/ads/book.png"), 300, 400, 0x20 / 255.0);
    shtest::writeGrayPng(root_.real("/usr/share/shaltor/adscreensaver/qv.png"), 1264, 1680,
                         0x50 / 255.0);
    shtest::TestService rotation("com.vexo33.adRotationManager",
                                 {{"nextAd", curated}, {"peekNextAd", curated}});
    shtest::TestService curator("com.vexo33.pruvetcurator",
                                {{"QvImpression", ""}, {"buttonClicked", ""}});
    ShaltorModule* m = load();
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x50));
    EXPECT_TRUE(hasSet(curator, R"(QvImpression={"adID":"12")"));
    powerd_.sendInt("outOfScreenSaver", 1);
    // The composed screen: the book image inside its border, drawn at (208, 250).
    EXPECT_TRUE(shows(m, 632, 800, 0x20));
    shtest::expectGolden(m->window, "sponsored_curated_active");
    ShaltorZelmRequest rq{};
    char request[] = R"({"widget":"button.1.widget"})";
    rq.request = request;
    rq.mode = SHALTOR_ZELM_QUERY;
    char* reply = m->zelm_handler(m, &rq, &conf_);
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(std::string(reply).find(R"("value":"A book,Read now")"), std::string::npos) << reply;
    EXPECT_NE(std::string(reply).find(R"("custom_data":{"adType":"qv"})"), std::string::npos)
        << reply;
    free(reply);
    // A tap on the call-to-action button (250 points down: 1041 px, above the tap limit)
    // reports the click to the curated-content service.
    click(m, 632, 1041 + 40);
    pumpUntil([&] { return hasSet(curator, "buttonClicked="); });
    EXPECT_TRUE(hasSet(curator, R"(buttonClicked={"button-id":0})"));
}

namespace {

// An offer with two buttons whose hotspots overlap in (100..300, 100..300).
const char kButtonsOffer[] =
    R"({"adID":"21","filepath":"/var/local/ads/offer.png","buttons":[)"
    R"({"id":1,"enabled":true,"img-src":"/var/local/ads/b0.png","accessibility":"Unlock",)"
    R"("img-location":{"x":0,"y":0,"width":200,"height":100},)"
    R"("img-hotspot":{"x":0,"y":0,"width":300,"height":300}},)"
    R"({"id":2,"enabled":true,"img-src":"/var/local/ads/b1.png","accessibility":"Shop now",)"
    R"("img-location":{"x":300,"y":0,"width":200,"height":100},)"
    R"("img-hotspot":{"x":100,"y":100,"width":300,"height":300}}]})";

std::string impression(const char* id, const char* type, int page, int trigger) {
    return std::string(R"(adImpression={"adID":")") + id + R"(","type":")" + type + R"(","page":)" +
           std::to_string(page) + R"(,"slot":0,"trigger":)" + std::to_string(trigger) + "}";
}

size_t countSets(shtest::TestService& s, const std::string& line) {
    size_t n = 0;
    for (const std::string& set : s.sets()) n += set == line;
    return n;
}

}  // namespace

class SponsoredEvents : public Sponsored {
  protected:
    void SetUp() override {
        Sponsored::SetUp();
        shtest::writeGrayPng(root_.real("/var/local/ads/b0.png"), 200, 100, 0x30 / 255.0);
        shtest::writeGrayPng(root_.real("/var/local/ads/b1.png"), 200, 100, 0x40 / 255.0);
    }
    void press(ShaltorModule* m, int type, unsigned button, int x, int y) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.window = m->window;
        ev.xbutton.button = button;
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        EXPECT_EQ(shaltor_event_handler_x11(&conf_, &ev), 0);
    }
    int showing() {
        SipcHandleStruct* reader = SipcOpen("com.test.reader");
        int value = -1;
        SipcGetIntProperty(reader, "com.vexo33.shaltor.sponsoredsaver", "screensaver_showing",
                           &value);
        SipcClose(reader);
        return value;
    }
    // "activeButtonCoordinate", empty when the module has none.
    std::string coordinate() {
        SipcHandleStruct* reader = SipcOpen("com.test.reader");
        char* value = nullptr;
        SipcStatus sts = SipcGetStringProperty(reader, "com.vexo33.shaltor.sponsoredsaver",
                                               "activeButtonCoordinate", &value);
        std::string out = sts == 0 && value ? value : "";
        SipcFreeString(value);
        SipcClose(reader);
        return out;
    }
    std::string zelm(ShaltorModule* m, int mode, const char* request = nullptr) {
        ShaltorZelmRequest rq{};
        char requestString[] = R"({"r":2})";
        rq.requestString = requestString;
        rq.request = const_cast<char*>(request);
        rq.mode = mode;
        char* reply = m->zelm_handler(m, &rq, &conf_);
        std::string out = reply ? reply : "";
        free(reply);
        return out;
    }
};

// Taps on overlapping hotspots, button visibility from the ad manager, and a swipe.
TEST_F(SponsoredEvents, ButtonsAreHitLastFirstFollowVisibilityAndASwipeDismisses) {
    shtest::TestService rotation("com.vexo33.adRotationManager",
                                 {{"nextAd", kButtonsOffer}, {"peekNextAd", kButtonsOffer}});
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    shtest::EventRecorder events("com.vexo33.shaltor.sponsoredsaver", {"dtcp_active_dismiss"});
    // While the layer is down, visibility changes nothing.
    adManager_.sendText("updateVisibility", R"({"buttons":[{"enabled":false},{"enabled":false}]})");
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    powerd_.sendInt("outOfScreenSaver", 1);
    EXPECT_TRUE(shows(m, 100, 50, 0x30));  // button images over the offer
    EXPECT_TRUE(shows(m, 400, 50, 0x40));
    EXPECT_EQ(coordinate(), "250,250");  // button 1's hotspot
    EXPECT_EQ(zelm(m, SHALTOR_ZELM_LIST),
              R"({"requestString":{"r":2},"widgets":["button.0.widget","button.1.widget"]})");
    EXPECT_NE(zelm(m, SHALTOR_ZELM_LIST_AND_QUERY).find(R"("aria-label":"Shop now")"),
              std::string::npos);

    const std::string second = R"(buttonClicked={"button-id":2})";
    const std::string first = R"(buttonClicked={"button-id":1})";
    click(m, 150, 150);  // inside both hotspots: the later button wins
    pumpUntil([&] { return countSets(adManager_, second) == 1; });
    EXPECT_EQ(countSets(adManager_, second), 1u);
    EXPECT_TRUE(viewable(m->window));  // a plain offer stays up after a click
    // One entry too many: no button changes.
    adManager_.sendText("updateVisibility",
                        R"({"buttons":[{"enabled":true},{"enabled":false},{"enabled":true}]})");
    pumpUntil([&] { return !shtest::logLinesWith("countMissmatch").empty(); });
    click(m, 150, 150);
    pumpUntil([&] { return countSets(adManager_, second) == 2; });
    EXPECT_EQ(countSets(adManager_, second), 2u);
    // Button 1 hidden: the tap falls to button 0.
    adManager_.sendText("updateVisibility", R"({"buttons":[{"enabled":true},{"enabled":false}]})");
    pumpUntil([&] { return coordinate().empty(); });  // no coordinate without button 1
    click(m, 150, 150);
    pumpUntil([&] { return countSets(adManager_, first) == 1; });
    EXPECT_EQ(countSets(adManager_, first), 1u);
    EXPECT_TRUE(events.seen().empty());
    // A swipe (button 4) inside a hotspot dismisses.
    press(m, ButtonPress, 4, 150, 150);
    press(m, ButtonRelease, 4, 150, 150);
    pumpUntil([&] { return events.count() == 1; });
    EXPECT_EQ(events.seen(), std::vector<std::string>{"dtcp_active_dismiss"});
    EXPECT_FALSE(viewable(m->window));
    EXPECT_EQ(countSets(adManager_, first), 1u);
    EXPECT_TRUE(hasSet(adManager_, impression("21", "adImpressionEnd", 5, 7)));
}

// Offer images named by the bus load only from the offer folders and up to a size: other
// offers are refused whole.
TEST_F(SponsoredEvents, OfferImagesOutsideTheFoldersOrTooLargeAreRefused) {
    root_.writeFile("/etc/b.png", "");
    shtest::writeGrayPng(root_.real("/etc/b.png"), 200, 100, 0x30 / 255.0);
    // A valid image that only its size refuses: the decoder never reads the zeros after it.
    const std::string big = root_.real("/var/local/ads/big.png");
    shtest::writeGrayPng(big, 1264, 1680, 0x70 / 255.0);
    ASSERT_EQ(truncate(big.c_str(), (32L << 20) + 1), 0);
    std::string outsideButton = kButtonsOffer;
    outsideButton.replace(outsideButton.find("/var/local/ads/b0.png"),
                          strlen("/var/local/ads/b0.png"), "/etc/b.png");
    const std::string tooLarge = R"({"adID":"23","filepath":"/var/local/ads/big.png"})";
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    for (const std::string& offer : {outsideButton, tooLarge}) {
        shtest::TestService rotation("com.vexo33.adRotationManager",
                                     {{"nextAd", offer}, {"peekNextAd", offer}});
        const size_t before = shtest::logLinesWith("reason=imagePathRefused").size();
        powerd_.sendInt("goingToScreenSaver", 1);
        pumpUntil([&] { return viewable(m->window); });
        EXPECT_GT(shtest::logLinesWith("reason=imagePathRefused").size(), before) << offer;
        powerd_.sendInt("PowerButtonHeld", 7);
        pumpUntil([&] { return !viewable(m->window); });
    }
    for (const std::string& set : adManager_.sets())  // never shown, so never counted
        EXPECT_EQ(set.find("adImpressionStart"), std::string::npos) << set;
}

// The power service's other events, the hardware screensaver source, rotation, offer changes,
// drive mode, the user store, orientation, night mode and the ad manager's dismissal.
TEST_F(SponsoredEvents, EveryOtherEventOfTheTable) {
    shtest::TestService rotation("com.vexo33.adRotationManager",
                                 {{"nextAd", kOffer}, {"peekNextAd", kOffer}});
    shtest::TestService hal("com.vexo33.hal.screensaver");
    shtest::TestService volumd("com.vexo33.volumd");
    shtest::TestService winmgr("com.vexo33.winmgr");
    ShaltorModule* m = load();
    ASSERT_NE(m, nullptr);
    shtest::EventRecorder events("com.vexo33.shaltor.sponsoredsaver",
                                 {"dtcp_active_generic_ad_click"});
    hal.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    // Rotation, and an offer change that is not "ads_dirty" (nothing) or is (a rotation).
    adManager_.send("adScreensaverRotation");
    pumpUntil(
        [&] { return countSets(adManager_, impression("11", "adImpressionEnd", 0, 2)) == 1; });
    adManager_.sendText("adEvent", "something_else");
    adManager_.sendText("adEvent", "ads_dirty");
    pumpUntil(
        [&] { return countSets(adManager_, impression("11", "adImpressionEnd", 0, 2)) == 2; });
    EXPECT_EQ(countSets(adManager_, impression("11", "adImpressionStart", 0, 2)), 2u);
    // The white screen for a shutdown, and back.
    powerd_.sendInt("userShutdown", 0);
    EXPECT_TRUE(shows(m, 632, 840, 0xff));
    EXPECT_EQ(showing(), 1);
    EXPECT_TRUE(hasSet(adManager_, impression("11", "adImpressionEnd", 0, 1)));
    powerd_.sendInt("outOfShutdown", 0);
    pumpUntil([&] { return !viewable(m->window); });
    EXPECT_EQ(showing(), 0);
    // Power buttons: 3 is not for us, 7 leaves the screen.
    powerd_.sendInt("goingToScreenSaver", 2);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    powerd_.sendInt("PowerButtonQuickPress", 3);
    powerd_.sendInt("PowerButtonHeld", 7);
    pumpUntil([&] { return !viewable(m->window); });
    EXPECT_EQ(showing(), 0);
    EXPECT_TRUE(hasSet(adManager_, impression("11", "adImpressionEnd", 0, 9)));
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    powerd_.sendInt("PowerButtonQuickPress", 16);
    pumpUntil([&] { return !viewable(m->window); });
    // Drive mode takes the screen down without composing; the user store composes again.
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    volumd.sendInt("driveModeStateChanged", 3);
    pumpUntil([&] { return !viewable(m->window); });
    EXPECT_TRUE(hasSet(adManager_, impression("11", "adImpressionEnd", 0, 8)));
    volumd.send("userstoreAvailable");
    household_.sendText("profileGoingToSwitch", "ADULT");
    winmgr.send("nightModeStateChanged");
    // Orientation while the layer is up, then the ad manager's generic-click dismissal.
    powerd_.sendInt("goingToScreenSaver", 1);
    EXPECT_TRUE(shows(m, 632, 840, 0x60));
    powerd_.sendInt("outOfScreenSaver", 1);
    EXPECT_TRUE(shows(m, 10, 10, 0x30));
    press(m, ButtonPress, 1, 10, 10);  // any X event lets the next orientation repaint
    winmgr.send("orientationChange");
    pumpUntil([&] { return !shtest::logLinesWith("Received orientation change").empty(); });
    EXPECT_FALSE(shtest::logLinesWith("Received orientation change").empty());
    adManager_.sendInt("dismissAd", 102);
    pumpUntil([&] { return events.count() == 1; });
    EXPECT_EQ(events.seen(), std::vector<std::string>{"dtcp_active_generic_ad_click"});
    EXPECT_FALSE(viewable(m->window));
}

namespace {

// The letters the property reader appended to its file so far, counted as the file grows.
class ReaderLetters {
  public:
    explicit ReaderLetters(std::string path) : path_(std::move(path)) {}
    size_t count(char letter) {
        readNew();
        return counts_[static_cast<unsigned char>(letter)];
    }
    size_t total() {
        readNew();
        return read_;
    }

  private:
    void readNew() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(read_));
        char buffer[4096];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i)
                ++counts_[static_cast<unsigned char>(buffer[i])];
            read_ += static_cast<size_t>(in.gcount());
        }
    }
    std::string path_;
    size_t read_ = 0;
    std::array<size_t, 256> counts_{};
};

// The reader process, ended when the test is.
class ReaderProcess {
  public:
    ReaderProcess(const char* service, const std::string& letters)
        : pid_(sipc_testing::spawn(SHALTOR_PROP_READER, {service, letters})) {}
    ~ReaderProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        sipc_testing::waitExit(pid_);
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_;
};

// Ends the process when one cycle of the test hangs past the guard: a host deadlocked in a
// module's call can be left no other way.
class HangWatch {
  public:
    explicit HangWatch(int cycle)
        : thread_([this, cycle] {
              std::unique_lock lock(mutex_);
              if (testwait::on(changed_, lock, [this] { return finished_; })) return;
              fprintf(stderr, "cycle %d of loading and unloading the module hung\n", cycle);
              std::abort();
          }) {}
    ~HangWatch() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace

class SponsoredOnTheBus : public Sponsored {
  protected:
    SponsoredOnTheBus() : Sponsored(true) {}
};

// Another process reads both properties without a pause while the module is loaded, shown,
// raised and unloaded, again and again: the getters answer on the messaging thread meanwhile,
// and no load, event or unload of the module waits for them. Each unload asks the application
// manager what runs; that answer waits until the messaging thread has served more reads, or
// sleeps on a lock, so the unload goes on while a read is being answered.
TEST_F(SponsoredOnTheBus, PropertiesReadFromAnotherProcessWhileTheModuleComesAndGoes) {
    constexpr int kCycles = 8;
    constexpr size_t kMoreAnswers = 16;  // beyond the answers under way in the reader's threads
    ASSERT_TRUE(bus_ && bus_->running());
    shtest::TestService rotation("com.vexo33.adRotationManager",
                                 {{"nextAd", kOffer}, {"peekNextAd", kOffer}});
    ReaderLetters letters(root_.path() + "/reader-letters");
    ReaderProcess reader("com.vexo33.shaltor.sponsoredsaver", root_.path() + "/reader-letters");
    ASSERT_TRUE(reader.started());
    std::atomic<bool> unloading{false};
    appmgr_.onGet([&](const std::string& property) {
        if (!unloading || property != "activeApp") return;
        const size_t answered = letters.total();
        EXPECT_TRUE(testwait::until([&] {
            return sipc_testing::sleepsOnALock(sipc_testing::messagingThreadId()) ||
                   letters.total() > answered + kMoreAnswers;
        }));
    });
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        HangWatch watch(cycle);
        ShaltorModule* m = load();
        ASSERT_NE(m, nullptr);
        const size_t shown = letters.count('S');
        powerd_.sendInt("goingToScreenSaver", 1);
        ASSERT_TRUE(pumpUntil([&] { return letters.count('S') > shown; })) << "cycle " << cycle;
        const size_t centres = letters.count('c');
        powerd_.sendInt("outOfScreenSaver", 1);  // the active layer: a button centre to serve
        ASSERT_TRUE(pumpUntil([&] { return letters.count('c') > centres; })) << "cycle " << cycle;
        unloading = true;
        ASSERT_EQ(unloadByName("sponsoredsaver"), 0) << "cycle " << cycle;
        unloading = false;
    }
    appmgr_.onGet(nullptr);
}
