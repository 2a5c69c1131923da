// Gray BMP screen images from PNG files, translated texts and the frame buffer model.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <plog.h>

#include "FontLibraryLeaks.h"
#include "device_models.h"
#include "imgconvert.h"
#include "mo_catalog.h"
#include "syslogcap.h"

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    return QZ_FULL_ALLOCATION_STACKS;
}

extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector, so a
// missing image shows up as a failed size assertion in the calling test.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own temporary root directory, passed on through QZ_TEST_ROOT, with a 72 dpi
// configuration and a small translation catalog. Tests put their images below that root, and
// TearDown deletes the whole tree.
class ScreenImages : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array.
        char dir[] = "/tmp/imgconvert_XXXXXX";
        root = mkdtemp(dir);
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        setenv("LC_ALL", "C.utf8", 1);
        for (const char* d : {"/var", "/var/local", "/usr", "/usr/share"})
            mkdir((root + d).c_str(), 0755);
        std::ofstream(root + "/var/local/devcaps.conf") << "[screen]\ndpi=72\n";
        // The norect entry has a text but no norect.rect beside it, which lets the refusal test
        // reach the missing rectangle message.
        drawtest::installCatalog(root + "/usr/share/locale", "convert",
                                 {{"title", "Hi"},
                                  {"title.rect", "0,0,40,20"},
                                  {"title.bgcolorpattern", "1,1,1"},
                                  {"title.textcolorpattern", "0,0,0"},
                                  {"norect", "No rect"}});
        g_vexo33_log_mask = 0xfff0000u;
        syslogcap::clear();
    }
    void TearDown() override { (void)system(("rm -rf " + root).c_str()); }
    bool logged(const std::string& text) {
        for (auto& l : syslogcap::texts())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string root;
};

TEST_F(ScreenImages, PngBecomesAnUprightGrayBmp) {
    std::string png = root + "/in.png", bmp = root + "/out.bmp";
    // A new image surface starts out black, so painting one rectangle leaves row 0 white and row 1
    // black. That difference reveals an image stored upside down.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 5, 2);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 5, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    ImageConvertRequest r{png.c_str(), bmp.c_str(), nullptr, nullptr, 8, 0, 0};
    ASSERT_EQ(imgconvertImage(&r), 0);
    auto bytes = readAll(bmp);
    // An 8 bit BMP has 14 + 40 header bytes and 256 palette entries of 4 bytes, 1078 in all,
    // before the pixels. Rows are padded to a multiple of 4 bytes, so 5 pixels take 8 bytes.
    ASSERT_EQ(bytes.size(), 1078u + 2 * 8);
    EXPECT_EQ(bytes[1078], 0);        // bottom row first: black
    EXPECT_EQ(bytes[1078 + 8], 255);  // then the white top row
}

TEST_F(ScreenImages, RefusedRequestsNameTheirReason) {
    std::string png = root + "/in.png";
    std::ofstream(png) << "x";
    const std::string outPng = root + "/o.png", resBmp = root + "/res.bmp",
                      noneBmp = root + "/none.bmp";
    struct Row {
        ImageConvertRequest request;
        int result;
        const char* line;
    } rows[] = {
        {{png.c_str(), outPng.c_str(), nullptr, nullptr, 8, 0, 0},
         1,
         "convertImageFromFile, 258:Failed to convert the image :: Reason = "
         "CONVERSION_FAILED_NOT_SUPPORTED"},
        {{nullptr, "/x.bmp", nullptr, nullptr, 8, 0, 0}, 1, "convertImageFromFile, 240:"},
        {{"/nonexistent.png", "/x.bmp", nullptr, nullptr, 8, 0, 0},
         1,
         "convertImageFromFile, 246:"},
        {{png.c_str(), "/x.bmp", nullptr, nullptr, 4, 0, 0}, 1, "convertImageFromFile, 254:"},
        {{nullptr, "/x.txt", nullptr, nullptr, 8, 2, 0}, 1, "convertImageFromFB, 282:"},
        {{nullptr, nullptr, "title", nullptr, 8, 1, 0}, 1, "convertImageFromRes, 293:"},
        {{nullptr, resBmp.c_str(), "title", nullptr, 4, 1, 0}, 0, ""},
        {{nullptr, noneBmp.c_str(), "norect", nullptr, 8, 1, 0},
         1,
         "Failed to get the rectangle coordinates:rectId = norect.rect"},
        {{nullptr, "/x.bmp", nullptr, nullptr, 8, 5, 0}, 1, ""},
    };
    for (const Row& r : rows) {
        syslogcap::clear();
        EXPECT_EQ(imgconvertImage(&r.request), r.result) << r.line;
        if (*r.line) {
            EXPECT_TRUE(logged(r.line)) << r.line;
        }
    }
    struct stat st {};
    EXPECT_NE(stat((root + "/res.bmp").c_str(), &st), 0);  // depth 4 writes nothing
}

TEST_F(ScreenImages, TranslatedTextIsDrawnInItsRectangle) {
    std::string bmp = root + "/text.bmp";
    ImageConvertRequest r{nullptr, bmp.c_str(), "title", nullptr, 8, 1, 0};
    ASSERT_EQ(imgconvertImage(&r), 0);
    auto bytes = readAll(bmp);
    // The rectangle 0,0,40,20 sets the size: 20 rows of 40 bytes, which need no padding.
    ASSERT_EQ(bytes.size(), 1078u + 20 * 40);
    int white = 0, dark = 0;
    for (size_t i = 1078; i < bytes.size(); ++i) (bytes[i] > 200 ? white : dark) += 1;
    // Loose bounds keep the test independent of exact glyph shapes: out of 800 pixels, more than
    // half must be background and a few must be text.
    EXPECT_GT(white, 400);
    EXPECT_GT(dark, 5);
}

TEST_F(ScreenImages, FrameBufferTurnedByHalfATurn) {
    devmodels::PanelSettings s;
    s.width = s.virtualWidth = 600;
    s.height = 800;
    devmodels::DeviceModel model(s);
    // Just the first panel row gets a pattern. Half a turn makes it the last image row, mirrored,
    // and a BMP stores the last row first, so it begins at byte 1078. There x = 0 must hold the
    // value from panel column 599, which is 599 % 251 = 97.
    for (int x = 0; x < 600; ++x) model.memory()[x] = static_cast<unsigned char>(x % 251);
    devmodels::install(&model);
    std::string bmp = root + "/fb.bmp";
    ImageConvertRequest r{nullptr, bmp.c_str(), nullptr, nullptr, 8, 2, 1};
    int result = imgconvertImage(&r);
    // The model is a local object and a failing ASSERT leaves the function at once, so it is
    // uninstalled before the result is checked.
    devmodels::install(nullptr);
    ASSERT_EQ(result, 0);
    auto bytes = readAll(bmp);
    ASSERT_EQ(bytes.size(), 1078u + 800 * 600);
    for (int x = 0; x < 600; ++x) ASSERT_NEAR(bytes[1078 + x], (599 - x) % 251, 1) << x;
}

TEST_F(ScreenImages, MissingDpiFallsBackTo167) {
    // SetUp wrote dpi=72, so 167 can come just from the fallback.
    unlink((root + "/var/local/devcaps.conf").c_str());
    EXPECT_EQ(prv_get_screen_dpi(), 167);
    EXPECT_TRUE(logged("I def:util:get screen dpi:failed, error = "));
}

}  // namespace
