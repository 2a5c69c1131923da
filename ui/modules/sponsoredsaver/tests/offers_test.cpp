// Offers and reporting of the sponsored screensaver against test services on the in-process
// bus: unwrapping, fallbacks, child images, impressions, clicks, viewer commands and metrics.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include <cairo.h>
#include <sipc.h>
#include <syslogcap.h>

#include "adscreensaver.h"
#include "test_service.h"

extern "C" {
// The header only declares this word, so the test program has to define it. Every bit is set,
// unlike in the fuzz target, because logged() can only count lines that the module really writes.
uint32_t g_shaltor_plog_mask = 0xffffffffu;
}

namespace {

namespace fs = std::filesystem;

// Writes a 4 by 4 picture at a full path. Missing parent directories are created first, since
// cairo does not create them, and existing ones are accepted, so several pictures can share a
// folder. The content does not matter: the tests compare paths, not pixels.
void writePng(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// Gives each test its own temporary root, a reset set of module globals and an open bus handle.
// Tests place pictures below root_, while the offers name them without it: root_ +
// "/var/local/ads/a.png" is offered as "/var/local/ads/a.png". Metrics are read back from the same
// root.
class Offers : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X characters, so this must be a writable
        // array and not a pointer to a literal. root_ takes a copy before the array goes out of
        // scope.
        char templ[] = "/tmp/offers-test-XXXXXX";
        root_ = mkdtemp(templ);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        // An address inherited from the environment could lead to a real bus instead of the
        // in-process one that the test services use.
        unsetenv("SIPC_BUS_ADDRESS");
        fs::create_directories(root_ + "/var/local/ads");
        fs::create_directories(root_ + "/var/log");
        // The globals outlive a test. Without the reset, the child image index, the capability
        // flag or a raise time left by one test would change the results of the next.
        g_adscreensaver = AdscreensaverGlobals{};
        // Role 0 is what a switch to "ADULT" gives; role 1 would replace the offered picture with
        // a child image.
        g_adscreensaver.profile_role = 0;
        ctx_.sipcHandle = SipcOpen("com.vexo33.shaltor.sponsoredsaver");
        ctx_.default_image_path = "/usr/share/fallback.png";
        syslogcap::clear();
    }
    void TearDown() override {
        // current_ad stays null unless a test stores an offer in it, so the free function has to
        // accept null. An offer stored there must not be freed by the test as well.
        module_adscreensaver_free_offer(ctx_.current_ad);
        SipcClose(ctx_.sipcHandle);
        fs::remove_all(root_);
    }
    std::string root_;
    adscreensaver_ctx ctx_{};
};

// Counts captured log texts that contain the piece. A text counts once however often the piece
// occurs in it, because the comparison adds 0 or 1.
size_t logged(const std::string& piece) {
    size_t n = 0;
    for (const std::string& t : syslogcap::texts()) n += t.find(piece) != std::string::npos;
    return n;
}

// The value of a "key=value" field of a metrics line, or an empty text.
std::string metricField(const std::string& line, const std::string& key) {
    // The leading comma stops a key from matching the tail of a longer one, but it also means that
    // the first field of a line is not found. In "a=1,b=23,c=4" the key "b" is found at 3, its
    // value starts at 3 + 1 + 2 = 6, and the next comma at 8 gives "23".
    const size_t at = line.find("," + key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 2;
    // For the last field find returns npos; the count is then larger than what is left, and substr
    // stops at the end of the line.
    return line.substr(start, line.find(',', start) - start);
}

}  // namespace

// Runs each JSON text through the unwrapper and compares acceptance, campaign and default flag. A
// missing and an empty campaign both become "ad". The adID 1000200000002 is accepted as a default
// offer although no picture exists at its path.
TEST_F(Offers, UnwrappingOffers) {
    struct Case {
        const char* json;
        // Capability flag set before the row is parsed. The last row needs 1, because with 0 the
        // active path is not taken over and its bad location would go unnoticed.
        int adtcp;
        bool accepted;
        const char* campaign;
        int isDefault;
    } cases[] = {
        {R"({"adID":"7","filepath":"/var/local/ads/a.png"})", 0, true, "ad", 0},
        {R"({"adID":"7","filepath":"/var/local/ads/a.png","campaignDataType":""})", 0, true, "ad",
         0},
        {R"({"adID":"7","filepath":"/var/local/ads/a.png","campaignDataType":"qv"})", 0, true, "qv",
         0},
        {R"({"adID":"1000200000002","filepath":"/anywhere.png"})", 0, true, "ad", 1},
        {R"({"filepath":"/var/local/ads/a.png"})", 0, false, nullptr, 0},
        {R"({"adID":"7"})", 0, false, nullptr, 0},
        {"not json", 0, false, nullptr, 0},
        {R"({"adID":"7","filepath":"/var/local/../../etc/passwd"})", 0, false, nullptr, 0},
        {R"({"adID":"7","filepath":"/var/local/ads/a.png","active_filepath":"/etc/x.png"})", 1,
         false, nullptr, 0},
    };
    writePng(root_ + "/var/local/ads/a.png");
    // "/var/local/../../etc/passwd" resolves to "/etc/passwd". The picture really exists there, so
    // the refusal must come from the path leaving its directory and not from a missing file.
    writePng(root_ + "/etc/passwd");
    for (const Case& c : cases) {
        g_adscreensaver.adtcp = c.adtcp;
        adscreensaver_ad* ad = module_adscreensaver_unwrapjson(c.json);
        // A mismatch is recorded without ending the test, so the remaining rows still run; the
        // null check below is needed for that reason.
        EXPECT_EQ(ad != nullptr, c.accepted) << c.json;
        if (ad) {
            EXPECT_STREQ(ad->campaignDataType, c.campaign) << c.json;
            EXPECT_EQ(ad->is_default, c.isDefault) << c.json;
        }
        module_adscreensaver_free_offer(ad);
    }
}

// Parses one text twice, with the capability off and then on. The text colour is kept either way,
// while buttons, active path and screensaver rectangle only appear in the second offer.
TEST_F(Offers, RectanglesButtonsAndActivePathNeedTheCapability) {
    writePng(root_ + "/var/local/ads/a.png");
    const char* json =
        R"({"adID":"7","filepath":"/var/local/ads/a.png","active_filepath":"/var/local/ads/a.png",)"
        R"("cta_rect":{"x":5,"y":6},"screensvr_rect":{"x":1,"y":2,"width":3,"height":4},)"
        R"("buttons":[{"id":1}],"unlock_text_color":15})";
    g_adscreensaver.adtcp = 0;
    adscreensaver_ad* plain = module_adscreensaver_unwrapjson(json);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->buttons, nullptr);
    EXPECT_EQ(plain->active_filepath, nullptr);
    EXPECT_EQ(plain->screensvr_rect.width, 0);
    EXPECT_EQ(plain->unlock_text_color, 15);
    module_adscreensaver_free_offer(plain);
    g_adscreensaver.adtcp = 1;
    adscreensaver_ad* full = module_adscreensaver_unwrapjson(json);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(cJSON_IsArray(full->buttons));
    EXPECT_STREQ(full->active_filepath, "/var/local/ads/a.png");
    EXPECT_EQ(full->screensvr_rect.height, 4);
    EXPECT_EQ(full->cta_rect.x, 0);  // only x and y given: all zero, with a warning
    // One warning in total: the incomplete cta_rect causes it in the second parse, the complete
    // screensvr_rect causes none, and neither does the parse without the capability.
    EXPECT_EQ(logged("W adscreensaver:PARSE_JSON_SCREEN_RECT_WARN::no rect in JSON, using default"),
              1u);
    module_adscreensaver_free_offer(full);
    adscreensaver_rect out{};
    cJSON* huge = cJSON_Parse(R"({"x":0,"y":0,"width":100000,"height":5})");
    const adscreensaver_rect zero{0, 0, 0, 0};
    // A width out of range is not an error for the caller: the result is 0 and the rectangle
    // passed as third argument is used.
    EXPECT_EQ(module_adscreensaver_parse_json_screen_rect(huge, &out, &zero), 0);
    EXPECT_EQ(out.width, 0);  // beyond any screen: the default
    EXPECT_EQ(module_adscreensaver_parse_json_screen_rect(nullptr, &out, nullptr), 22);
    cJSON_Delete(huge);
}

// Asks for an offer before a rotation service exists, then starts one and switches to the child
// role. Each returned offer belongs to the caller and is freed here.
TEST_F(Offers, NextOfferFallsBackAndChildImagesRotate) {
    adscreensaver_ad* fallback = module_adscreensaver_nextad(&ctx_, 0);  // no rotation service
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->is_default, 1);
    EXPECT_EQ(fallback->unlock_text_color, 0);
    EXPECT_STREQ(fallback->filepath, "/usr/share/fallback.png");
    module_adscreensaver_free_offer(fallback);

    writePng(root_ + "/var/local/ads/a.png");
    for (const char* n : {"ss01", "ss02", "ss00"})
        writePng(root_ + "/usr/share/shaltor/adscreensaver/bg_kids_" + n + ".png");
    // Both properties answer with the same offer and picture, so the changing paths below can only
    // come from the child images.
    shtest::TestService rotation(
        "com.vexo33.adRotationManager",
        {{"nextAd", R"({"adID":"9","filepath":"/var/local/ads/a.png"})"},
         {"peekNextAd", R"({"adID":"9","filepath":"/var/local/ads/a.png"})"}});
    g_adscreensaver.profile_role = 1;
    struct Step {
        int peek;
        // Peeking moves the rotation on, and a real request keeps the image last peeked at. From
        // index 0 the two peeks give ss01 and ss02, and the request that follows gives ss02 again.
        const char* expected;
    } steps[] = {{1, "bg_kids_ss01.png"}, {1, "bg_kids_ss02.png"}, {0, "bg_kids_ss02.png"}};
    for (const Step& s : steps) {
        adscreensaver_ad* ad = module_adscreensaver_nextad(&ctx_, s.peek);
        ASSERT_NE(ad, nullptr);
        EXPECT_NE(std::string(ad->filepath).find(s.expected), std::string::npos) << ad->filepath;
        // The child image replaces both paths, so the active picture cannot still show the
        // original offer.
        EXPECT_STREQ(ad->filepath, ad->active_filepath);
        module_adscreensaver_free_offer(ad);
    }
    // 12 is the last index, so the next step wraps to 0 instead of reaching 13.
    g_adscreensaver.kid_ss_index = 12;
    module_adscreensaver_inc_kid_ss_index();
    EXPECT_EQ(g_adscreensaver.kid_ss_index, 0);
}

TEST_F(Offers, ProfileRoleFromHouseholdAndSwitch) {
    shtest::TestService household("com.vexo33.household", {{"activeProfileRole", "CHILD"}});
    EXPECT_EQ(module_adscreensaver_getActiveHouseholdProfileRole(), 1);
    ShaltorSipcEvent ev{};
    ev.param_type = SHALTOR_PARAM_STRING;
    ev.param.s = const_cast<char*>("ADULT");
    EXPECT_EQ(module_adscreensaver_profile_switch(nullptr, &ev, nullptr), 0);
    EXPECT_EQ(g_adscreensaver.profile_role, 0);
    // The union still holds the pointer to "ADULT". The 22 shows that the handler goes by
    // param_type and does not read a value that the event says it lacks.
    ev.param_type = SHALTOR_PARAM_NONE;
    EXPECT_EQ(module_adscreensaver_profile_switch(nullptr, &ev, nullptr), 22);
    // The comparison is case-sensitive: "adult" gives 2, which is neither the adult role 0 nor the
    // child role 1.
    EXPECT_EQ(module_adscreensaver_getActiveProfileRole("adult"), 2);
}

// Drives the reporting calls and then compares, in order, what each test service was sent. The
// campaign type of the current offer picks the receiver of a click: "qv" goes to the curator and
// "ad" to the ad manager.
TEST_F(Offers, ImpressionsClicksAndViewerCommands) {
    shtest::TestService adManager("com.vexo33.adManager",
                                  {{"adImpression", ""}, {"buttonClicked", ""}});
    shtest::TestService curator("com.vexo33.pruvetcurator",
                                {{"QvImpression", ""}, {"buttonClicked", ""}});
    shtest::TestService appmgr(
        "com.vexo33.appmgrd",
        {{"activeApp", "com.vexo33.reader"}, {"load", ""}, {"start", ""}, {"stop", ""}});
    module_adscreensaver_impression_start(&ctx_, "9", 5, 3);
    module_adscreensaver_impression_end(&ctx_, "9", 0, 4);
    ctx_.current_ad = module_adscreensaver_unwrapjson(
        R"({"adID":"1000200000003","filepath":"x","campaignDataType":"qv"})");
    ASSERT_NE(ctx_.current_ad, nullptr);
    module_adscreensaver_qv_impression(&ctx_);
    int button = 2;
    EXPECT_EQ(module_adscreensaver_notify_clicked_button(&ctx_, &button), 0);
    // A null button gives 5 and sends nothing, which is why the curator's list below holds a
    // single click.
    EXPECT_EQ(module_adscreensaver_notify_clicked_button(&ctx_, nullptr), 5);
    // The offer owns this string on the heap, so the old one is freed and the new one comes from
    // strdup; a literal here could not be freed with the offer.
    free(ctx_.current_ad->campaignDataType);
    ctx_.current_ad->campaignDataType = strdup("ad");
    EXPECT_EQ(module_adscreensaver_notify_clicked_button(&ctx_, &button), 0);
    EXPECT_EQ(
        adManager.sets(),
        (std::vector<std::string>{
            R"(adImpression={"adID":"9","type":"adImpressionStart","page":5,"slot":0,"trigger":3})",
            R"(adImpression={"adID":"9","type":"adImpressionEnd","page":0,"slot":0,"trigger":4})",
            R"(buttonClicked={"button-id":2})"}));
    EXPECT_EQ(
        curator.sets(),
        (std::vector<std::string>{
            R"(QvImpression={"adID":"1000200000003","type":"adImpressionStart","page":0,"slot":0})",
            R"(buttonClicked={"button-id":2})"}));
    // The last argument picks the command: 1 sends "start" and 0 sends "load", both with the same
    // address.
    EXPECT_EQ(module_adscreensaver_launch_adviewer(&ctx_, "9", 1), 0);
    EXPECT_EQ(module_adscreensaver_launch_adviewer(&ctx_, "9", 0), 0);
    EXPECT_EQ(module_adscreensaver_unload_adviewer(&ctx_), 0);
    EXPECT_EQ(appmgr.sets(), (std::vector<std::string>{"start=app://com.vexo33.adviewer/?adId=9",
                                                       "load=app://com.vexo33.adviewer/?adId=9",
                                                       "stop=com.vexo33.adviewer"}));
    EXPECT_EQ(module_adscreensaver_appmgr_command(&ctx_, nullptr, "v"), 22);
}

// The first call reports the duration and clears both raise times. The second finds no raise time
// and only logs that, so one raise cannot be reported twice.
TEST_F(Offers, DurationMetricOncePerRaise) {
    clock_gettime(CLOCK_REALTIME, &g_adscreensaver.active_start);
    clock_gettime(CLOCK_BOOTTIME, &g_adscreensaver.active_start_boot);
    module_adscreensaver_record_active_duration();
    EXPECT_EQ(g_adscreensaver.active_start.tv_sec, 0);
    EXPECT_EQ(g_adscreensaver.active_start_boot.tv_sec, 0);
    module_adscreensaver_record_active_duration();
    EXPECT_EQ(logged("adviewer_start_time_epoch does not have epoch time"), 1u);
    module_adscreensaver_emit_error_metric("9", 3, "LOAD_IMAGE_FAILED");
    std::ifstream clicks(root_ + "/var/log/non_anonymous_clickstream_metrics");
    std::stringstream c;
    c << clicks.rdbuf();
    EXPECT_NE(c.str().find("AppUsageReporter"), std::string::npos) << c.str();
    std::ifstream fast(root_ + "/var/log/fast_metrics");
    std::stringstream f;
    f << fast.rdbuf();
    EXPECT_NE(f.str().find("ereader_screensaver_error_metric"), std::string::npos) << f.str();
    EXPECT_NE(f.str().find("LOAD_IMAGE_FAILED"), std::string::npos) << f.str();
}

TEST_F(Offers, DurationMetricSpansTheBootClockWhenTheDateWentBack) {
    // Raised two seconds ago by the boot clock; since then the date was set back an hour, so the
    // date of the raise lies an hour ahead of now.
    timespec date{};
    clock_gettime(CLOCK_REALTIME, &date);
    date.tv_sec += 3600;
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    // Two seconds back on the boot clock gives a duration of about 2000 ms, whereas the changed
    // date would give about minus 3600000 ms.
    boot.tv_sec -= 2;
    g_adscreensaver.active_start = date;
    g_adscreensaver.active_start_boot = boot;
    module_adscreensaver_record_active_duration();
    std::ifstream clicks(root_ + "/var/log/non_anonymous_clickstream_metrics");
    std::string line;
    ASSERT_TRUE(std::getline(clicks, line));
    // The leading "0" turns a missing field into 0, which fails the check below, where stol would
    // throw on an empty text. "02003" is still read as decimal 2003.
    const long duration = std::stol("0" + metricField(line, "durationMS"));
    EXPECT_GE(duration, 2000) << line;
    EXPECT_LT(duration, 2000 + 60000) << line;  // the rest is this test's own run time
    // The date reported is still the one the layer was raised at.
    EXPECT_EQ(metricField(line, "startTimeEpoch"),
              std::to_string(int64_t{date.tv_sec} * 1000 + date.tv_nsec / 1000000))
        << line;
}
