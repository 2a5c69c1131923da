// Copies of the frame buffer from the panel model: row packing, device fallbacks, inversion.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <plog.h>
#include <sipc.h>

#include "device_models.h"
#include "fbinfo.h"
#include "syslogcap.h"

namespace {

// Runs the frame buffer functions against a model of the panel instead of a real device. Each test
// fills the model's memory with a known pattern, installs the model, takes a copy and uninstalls
// the model before checking the result. Copy frees the returned buffer even when an assertion
// leaves the test early. The log is captured as well, because failures are told apart by the line
// they write.
struct Copy {
    unsigned char* data = nullptr;
    int32_t width = 0, height = 0, bpp = 0;
    ~Copy() { free(data); }
};

// The model's picture: each visible pixel holds (x + 3 y) & 0xff, the extra columns 0xEE.
void paint(devmodels::DeviceModel& model) {
    auto& s = model.settings();
    // The factor 3 makes neighbouring rows differ, so a copy that slips by a row or by the padding
    // shows up. For example x = 1071, y = 1 gives 1074, stored as 50.
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.virtualWidth; ++x)
            model.memory()[y * s.virtualWidth + x] =
                x < s.width ? static_cast<unsigned char>(x + 3 * y) : 0xEE;
}

TEST(FrameBufferCopy, VisibleRowsArePackedWithoutTheExtraColumns) {
    devmodels::DeviceModel model;
    paint(model);
    devmodels::install(&model);
    Copy c;
    c.data = getScreenInfo(&c.width, &c.height, &c.bpp);
    // The model is a local object, so it is uninstalled before the first assertion that could
    // return and leave a pointer to it behind.
    devmodels::install(nullptr);
    ASSERT_NE(c.data, nullptr);
    EXPECT_EQ(c.width, 1072);
    EXPECT_EQ(c.height, 1448);
    EXPECT_EQ(c.bpp, 8);
    // The first and last columns are the ones that would reveal a wrong row length, and the last
    // row shows an error that adds up.
    for (int y : {0, 1, 700, 1447})
        for (int x : {0, 1071})
            ASSERT_EQ(c.data[y * 1072 + x], static_cast<unsigned char>(x + 3 * y)) << y << "," << x;
    EXPECT_EQ(model.openDescriptors(), 0u);
}

TEST(FrameBufferCopy, DevicesAndFailures) {
    g_vexo33_log_mask = 0xfff0000u;
    // An empty line means that nothing may be logged; otherwise the text has to occur somewhere in
    // the captured lines.
    struct Row {
        const char* name;
        devmodels::PanelSettings settings;
        bool copied;
        const char* line;
    } rows[] = {
        {"second device",
         [] {
             devmodels::PanelSettings s;
             // The model answers only to the second path, so the first open fails. That fallback
             // has to stay silent.
             s.path = "/dev/fb/0";
             return s;
         }(),
         true, ""},
        {"no permission",
         [] {
             devmodels::PanelSettings s;
             // EACCES is 13 on Linux, the number in the expected line, and it must not lead to a
             // try of the second device.
             s.openErrno = EACCES;
             return s;
         }(),
         false, "E fbinfo:directFBOpenFailed:errno=13:"},
        {"no information",
         [] {
             devmodels::PanelSettings s;
             s.failInfo = true;
             return s;
         }(),
         false, "E fbinfo:ioctlFailed::Can't retrieve frame buffer screen info"},
        {"narrow virtual width",
         [] {
             devmodels::PanelSettings s;
             s.width = 64;
             s.virtualWidth = 32;
             s.height = 4;
             return s;
         }(),
         true, "W fbinfo:FrameBufferResolutionWarning:xRes=64,virtualXRes=32:"},
    };
    for (const Row& r : rows) {
        syslogcap::clear();
        devmodels::DeviceModel model(r.settings);
        // The non-zero fill makes the later check for zeros meaningful: a single byte copied from
        // the frame buffer would show as 0x5A.
        std::fill(model.memory().begin(), model.memory().end(), 0x5A);
        devmodels::install(&model);
        Copy c;
        c.data = getScreenInfo(&c.width, &c.height, &c.bpp);
        devmodels::install(nullptr);
        EXPECT_EQ(c.data != nullptr, r.copied) << r.name;
        std::string lines;
        for (auto& l : syslogcap::texts()) lines += l + "\n";
        if (*r.line) {
            EXPECT_NE(lines.find(r.line), std::string::npos) << r.name << lines;
        }
        if (!*r.line) {
            EXPECT_EQ(lines, "") << r.name;
        }
        if (c.data && r.settings.virtualWidth < r.settings.width) {
            // The check covers 4 rows of 32 virtual columns, 128 bytes at 8 bits each.
            for (int i = 0; i < 4 * 32; ++i) ASSERT_EQ(c.data[i], 0) << "no stale content";
        }
        EXPECT_EQ(model.openDescriptors(), 0u) << r.name;
    }
    Copy c;
    syslogcap::clear();
    EXPECT_EQ(getScreenInfo(&c.width, nullptr, &c.bpp), nullptr);
    EXPECT_EQ(syslogcap::texts().at(0), "E fbinfo:getScreenInfoFailed::input paramater was NULL");
}

SipcStatus modeGetter(SipcHandleStruct*, const char*, char* buffer, size_t* size, void* data) {
    const char* mode = static_cast<const char*>(data);
    // The size includes the terminating zero, so "Y8INV" needs 6 bytes. If the buffer is smaller,
    // the needed size is reported back and nothing is copied.
    size_t need = strlen(mode) + 1;
    if (*size < need) {
        *size = need;
        return 10;
    }
    memcpy(buffer, mode, need);
    return 0;
}

TEST(FrameBufferCopy, InvertedDisplayIsComplementedAtEightBits) {
    SipcHandleStruct* winmgr = SipcOpen("com.vexo33.winmgr");
    ASSERT_NE(winmgr, nullptr);
    // The getter gets this array through its data pointer, so it must stay valid as long as the
    // property can be read.
    static char mode[] = "Y8INV";
    SipcRegisterStringProperty(winmgr, "epdcMode", modeGetter, nullptr, mode);
    for (uint32_t bpp : {8u, 16u}) {
        devmodels::PanelSettings s;
        s.width = s.virtualWidth = 8;
        s.height = 2;
        s.bpp = bpp;
        devmodels::DeviceModel model(s);
        std::fill(model.memory().begin(), model.memory().end(), 0x0F);
        devmodels::install(&model);
        Copy c;
        c.data = getScreenInfoEx(&c.width, &c.height, &c.bpp);
        devmodels::install(nullptr);
        ASSERT_NE(c.data, nullptr);
        // At 8 bits 0x0F becomes its complement 0xF0; at 16 bits the same mode leaves the bytes as
        // they were.
        EXPECT_EQ(c.data[0], bpp == 8 ? 0xF0 : 0x0F) << bpp;
    }
    SipcClose(winmgr);
}

}  // namespace
