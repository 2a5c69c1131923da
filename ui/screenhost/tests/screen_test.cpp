// The host's screen part under Xvfb: metrics, frame-buffer modes, module windows and their
// titles, the ping answer, shut-down order; and the drawing services.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <libintl.h>
#include <locale.h>
#include <string.h>

#include <device_models.h>

#include "host_fixture.h"

using shtest::logLinesWith;
using shtest::probeLines;
using shtest::XHost;

namespace {

std::string windowTitle(Window w) {
    char* name = nullptr;
    XFetchName(shaltor_image_screendisplay(), w, &name);
    std::string out = name ? name : "";
    if (name) XFree(name);
    return out;
}

// A module record the window calls accept (they only read its name, window and X mask).
ShaltorModule fakeModule(const char* name) {
    ShaltorModule m{};
    m.name = const_cast<char*>(name);
    return m;
}

}  // namespace

TEST_F(XHost, ScreenMetricsAndPointsToPixels) {
    EXPECT_EQ(shaltor_image_screenwidth(), 1264);
    EXPECT_EQ(shaltor_image_screenheight(), 1680);
    EXPECT_EQ(shaltor_image_screendpi(), 300);
    EXPECT_EQ(shaltor_image_screenweight(), 1264L * 1680 * 24 / 8);
    EXPECT_EQ(shaltor_screen_convert_pixel_from_point(12.0f), 50);
    EXPECT_EQ(conf_.initialised, 1);
    EXPECT_GE(conf_.screen.fb_fd, 0);
}

TEST_F(XHost, FrameBufferModesAreDriverRequests) {
    auto* panel = static_cast<devmodels::DeviceModel*>(qz_devseam_current());
    panel->clearRequests();
    EXPECT_EQ(shaltor_image_set_fbdev_mode(0), 0);
    EXPECT_EQ(shaltor_image_set_fbdev_mode(1), 0);
    EXPECT_EQ(shaltor_image_set_fbdev_mode(2), 38);
    std::vector<devmodels::PanelRequest> requests = panel->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, 0x40044633ul);
    EXPECT_EQ(requests[1].code, 0x40044635ul);
}

TEST_F(XHost, ModuleWindowsAreTitledSavedAndReused) {
    ShaltorModule saver = fakeModule("saver");
    Window w = 0;
    shaltor_image_get_window(&saver, &w, "ss", SHALTOR_WINDOW_SCREENSAVER, -1);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(saver.window, w);
    std::string title = windowTitle(w);
    EXPECT_EQ(title.rfind("L:SS_N:screenSaver", 0), 0u) << title;
    for (const char* hint : {"_ID:ss", "_FS:F", "_FH:F", "_O:U", "_module:saver"})
        EXPECT_NE(title.find(hint), std::string::npos) << hint << " in " << title;
    Window again = 0;
    shaltor_image_get_window(&saver, &again, "other", SHALTOR_WINDOW_DIALOG, -1);
    EXPECT_EQ(again, w);
    EXPECT_EQ(logLinesWith("W getWindow:WINDOW_EXISTS:module=saver").size(), 1u);

    ShaltorModule active = fakeModule("active");
    Window a = 0;
    shaltor_image_get_window(&active, &a, "act", SHALTOR_WINDOW_ACTIVE_SS, 0xffffff);
    std::string activeTitle = windowTitle(a);
    EXPECT_EQ(activeTitle.rfind("L:SS_N:activeSS", 0), 0u) << activeTitle;
    for (const char* hint : {"_SHOWT1:25", "_RC:0", "_BW:0"})
        EXPECT_NE(activeTitle.find(hint), std::string::npos) << hint << " in " << activeTitle;

    // The process id is set for the window manager's ping.
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(shaltor_image_screendisplay(), w, NET_WM_PID_ATOM, 0, 1, False,
                                 XA_CARDINAL, &type, &format, &items, &left, &data),
              Success);
    ASSERT_EQ(items, 1u);
    EXPECT_EQ(*reinterpret_cast<long*>(data), static_cast<long>(getpid()));
    XFree(data);

    shaltor_image_window_bringup(&saver, w);
    pumpUntil([&] { return viewable(w); });
    EXPECT_TRUE(viewable(w));
    shaltor_image_window_teardown(&saver, w);
    pumpUntil([&] { return !viewable(w); });
    EXPECT_FALSE(viewable(w));
    EXPECT_EQ(saver.window, w);
    shaltor_image_window_destroy(&saver, w);
    EXPECT_EQ(saver.window, 0u);
    shaltor_image_window_destroy(&active, a);
}

TEST_F(XHost, PingIsAnsweredByTheHostNotTheModule) {
    root_.installProbe("probe_a");
    ASSERT_EQ(shaltor_loader_load(&conf_, "probe_a"), 0);
    ShaltorModule* m = conf_.modules_head;
    Window w = 0;
    shaltor_image_get_window(m, &w, "probe", SHALTOR_WINDOW_DIALOG, -1);
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = w;
    ping.xclient.message_type = WM_PROTOCOLS_ATOM;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(NET_WM_PING_ATOM);
    EXPECT_EQ(shaltor_event_handler_x11(&conf_, &ping), 0);
    EXPECT_TRUE(wm()->waitForMessage("WM_PROTOCOLS"));
    std::vector<std::string> lines = probeLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("probe_a:x11", 0) == 0; }));
    XEvent other{};
    other.xany.type = KeyPress;
    other.xany.window = 12345;
    EXPECT_EQ(shaltor_event_handler_x11(&conf_, &other), 2);
    shaltor_image_window_destroy(m, w);
}

TEST_F(XHost, ShutDownUnloadsInLoadOrderWithoutAnnouncing) {
    root_.installProbe("probe_a");
    root_.installProbe("probe_b");
    ASSERT_EQ(shaltor_loader_load(&conf_, "probe_a"), 0);
    ASSERT_EQ(shaltor_loader_load(&conf_, "probe_b"), 0);
    EXPECT_EQ(deinitNow(), 0);
    std::vector<std::string> deinits;
    for (const std::string& l : probeLines())
        if (l.find(":deinit") != std::string::npos) deinits.push_back(l);
    EXPECT_EQ(deinits, (std::vector<std::string>{"probe_a:deinit", "probe_b:deinit"}));
    EXPECT_TRUE(logLinesWith("moduleUnloaded").empty());
    EXPECT_EQ(conf_.initialised, 0);
    EXPECT_EQ(readFd_, -1);
    EXPECT_EQ(g_shaltor_screen, nullptr);
}

class Drawing : public XHost {};

TEST_F(Drawing, ImagesAreFittedIntoTheirBox) {
    struct Case {
        int w, h, boxW, boxH;
        ShaltorBox expected;
    } cases[] = {{200, 100, 100, 100, {0, 25, 100, 50}}, {100, 300, 300, 300, {100, 0, 100, 300}}};
    for (const Case& c : cases) {
        std::string image = root_.real("/img.png");
        shtest::writeGrayPng(image, c.w, c.h, 0.0);
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 400);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        ShaltorBox box{};
        EXPECT_EQ(shaltor_image_renderer(cr, "/img.png", 0, 0, c.boxW, c.boxH, 0, 0, &box, nullptr),
                  0);
        EXPECT_EQ(box.x, c.expected.x);
        EXPECT_EQ(box.y, c.expected.y);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        cairo_surface_flush(target);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target));
        int stride = cairo_image_surface_get_stride(target) / 4;
        EXPECT_EQ(px[(box.y + box.height / 2) * stride + box.x + box.width / 2] & 0xff, 0u);
        EXPECT_EQ(px[(c.boxH + 10) * stride + 5] & 0xff, 0xffu);  // outside the box
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t* cr = cairo_create(t);
    EXPECT_EQ(shaltor_image_renderer(cr, "/missing.png", 0, 0, 10, 10, 0, 0, nullptr, nullptr), 2);
    root_.writeFile("/broken.jpg", "not a picture");
    EXPECT_EQ(shaltor_image_renderer(cr, "/broken.jpg", 0, 0, 10, 10, 0, 0, nullptr, nullptr), 77);
    cairo_destroy(cr);
    cairo_surface_destroy(t);
}

TEST_F(Drawing, AssetNamesPreferBpgThenJpg) {
    auto name = [](const char* n, const char* type) {
        char* p = shaltor_image_get_asset_name("ota", n, type);
        std::string out = p ? p : "";
        free(p);
        return out;
    };
    EXPECT_EQ(name("default", "bg"), "/usr/share/shaltor/ota/bg_default.png");
    root_.writeFile("/usr/share/shaltor/ota/bg_default.jpg", "x");
    EXPECT_EQ(name("default", "bg"), "/usr/share/shaltor/ota/bg_default.jpg");
    root_.writeFile("/usr/share/shaltor/ota/bg_default.bpg", "x");
    EXPECT_EQ(name("default", "bg"), "/usr/share/shaltor/ota/bg_default.bpg");
    EXPECT_EQ(name("success", "ov"), "/usr/share/shaltor/ota/ov_default_success.png");
    char* dyn = shaltor_image_get_asset_name_dynamic("/custom", "ss01", "bg");
    EXPECT_STREQ(dyn, "/custom/bg_ss01.png");
    free(dyn);
    EXPECT_EQ(shaltor_image_get_asset_name(nullptr, "a", "bg"), nullptr);
}

TEST_F(Drawing, StarRatings) {
    const std::string full = "\xE2\x98\x85", half = "\xEF\xA1\x86", empty = "\xE2\x98\x86";
    struct Case {
        float rating;
        std::string expected;
    } cases[] = {{3.7f, full + full + full + half + empty},
                 {5.0f, full + full + full + full + full},
                 {0.2f, empty + empty + empty + empty + empty},
                 {2.25f, full + full + half + empty + empty}};
    for (const Case& c : cases) {
        char* s = shaltor_utils_get_star_rating(c.rating);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s, c.expected) << c.rating;
        free(s);
    }
    EXPECT_EQ(shaltor_utils_get_star_rating(5.1f), nullptr);
    EXPECT_EQ(shaltor_utils_get_star_rating(-0.1f), nullptr);
}

TEST_F(Drawing, ProgressBarGeometryAndFill) {
    ShaltorProgressBar* bar = nullptr;
    EXPECT_EQ(shaltor_image_progressbar_init(&bar, 10, 20, 2, 0), 22);
    EXPECT_EQ(shaltor_image_progressbar_init(&bar, 400, 20, 11, 0), 22);
    ASSERT_EQ(shaltor_image_progressbar_init(&bar, 400, 20, 2, 0), 0);
    EXPECT_EQ(bar->length, 380u);
    EXPECT_FLOAT_EQ(bar->step, 3.8f);
    EXPECT_EQ(bar->inner_width, 16u);
    EXPECT_EQ(bar->last, -1);
    cairo_surface_t* s = shaltor_image_progressbar_get_surface(bar);
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(s);
        auto* data = cairo_image_surface_get_data(s);
        return reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
    };
    EXPECT_EQ(pixel(0, 0) >> 24, 0u);         // outside the rounded end: transparent
    EXPECT_EQ(pixel(200, 1) & 0xffffff, 0u);  // the border: black
    EXPECT_EQ(pixel(385, 10) & 0xff, 0xffu);  // the empty track: white
    EXPECT_EQ(shaltor_image_progressbar_update(bar, -5), 0);
    EXPECT_EQ(bar->last, 0);
    EXPECT_EQ(shaltor_image_progressbar_update(bar, 150), 0);
    EXPECT_EQ(bar->last, 100);
    EXPECT_EQ(pixel(385, 10) & 0xff, 0u);  // filled to the end
    EXPECT_EQ(shaltor_image_progressbar_destroy(bar), 0);
    EXPECT_EQ(shaltor_image_progressbar_update(nullptr, 5), 22);
}

TEST_F(Drawing, TranslatedMessagesAreCheckedBeforeFormatting) {
    setlocale(LC_ALL, "C.utf8");
    bindtextdomain("shaltor_test", SHALTOR_LOCALE_DIR);
    bind_textdomain_codeset("shaltor_test", "UTF-8");
    textdomain("shaltor_test");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 100);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    EXPECT_EQ(shaltor_image_gettext_draw_defaults(cr, 0, 1, nullptr, "test.missing", nullptr), 2);
    EXPECT_EQ(logLinesWith("E drawDefaults:GET_PARAM:err=2,id=test.missing,param=message").size(),
              1u);
    // "Count %d" would read a text argument as a number: refused.
    EXPECT_EQ(shaltor_image_gettext_draw_defaults(cr, 0, 1, nullptr, "test.counted", "7", nullptr),
              22);
    // "Hello %s" without a text given would read past the arguments: refused.
    EXPECT_EQ(shaltor_image_gettext_draw_defaults(cr, 0, 1, nullptr, "test.greeting", nullptr), 22);
    DrawTextResult result{};
    EXPECT_EQ(shaltor_image_gettext_draw_defaults_with_results(cr, 0, 1, nullptr, &result,
                                                               "test.greeting", "world", nullptr),
              0);
    EXPECT_GE(result.lineCount, 1);
    const char* args[1] = {"you"};
    char* text = shaltor_utils_format_translation("test.greeting", 1, args);
    EXPECT_STREQ(text, "Hello you");
    free(text);
    EXPECT_EQ(shaltor_utils_format_translation("test.counted", 1, args), nullptr);
    EXPECT_EQ(shaltor_image_gettext_draw_defaults(nullptr, 0, 1, nullptr, "test.greeting", nullptr),
              22);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST_F(Drawing, FullScreenSurfaceAndBorder) {
    cairo_surface_t* s = nullptr;
    cairo_t* cr = nullptr;
    ASSERT_EQ(create_full_screen_surface(&s, &cr, 1), 0);
    EXPECT_EQ(cairo_image_surface_get_width(s), 1264);
    EXPECT_EQ(cairo_image_surface_get_height(s), 1680);
    cairo_new_path(cr);
    draw_border(cr, 100, 100, 50, 50, 3, 0);  // colour 0 strokes white; width 3 becomes 4
    draw_border(cr, 300, 300, 50, 50, 3, 1);  // colour 1 strokes black
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    auto px = [&](int x, int y) {
        return reinterpret_cast<uint32_t*>(data + y * stride)[x] & 0xff;
    };
    EXPECT_EQ(px(0, 0), 0xffu);
    EXPECT_EQ(px(299, 325), 0u);
    EXPECT_EQ(px(296, 325), 0u);
    EXPECT_EQ(px(295, 325), 0xffu);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
