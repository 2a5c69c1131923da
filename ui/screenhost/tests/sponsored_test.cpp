// The sponsored screensaver module loaded by the host under Xvfb: the offer shown on going to
// the screensaver, the active layer on waking, taps that dismiss or call to action, the
// fallback image, the module's property and its introspection answer.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>

#include "host_fixture.h"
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

class Sponsored : public XHost {
  protected:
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
