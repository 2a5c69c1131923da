// The inputs of the checks that lay the sample book out over the device fonts. Those checks are
// compiled only when the build hands both to their program; this one fails the program when it
// has not, or when they are not on disk, instead of letting the checks quietly vanish.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(RendererTestInputs, TheSampleBookAndTheDeviceFontsAreThere) {
#ifdef QZ_SAMPLE_BOOK
    EXPECT_TRUE(std::filesystem::is_regular_file(QZ_SAMPLE_BOOK)) << QZ_SAMPLE_BOOK;
#else
    ADD_FAILURE() << "built without the sample book (QZ_SAMPLE_BOOK)";
#endif
#ifdef QZ_DEVICE_FONT_DIR
    int fonts = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(QZ_DEVICE_FONT_DIR, error)) {
        const std::string extension = entry.path().extension().string();
        // Each font is a link to a Debian font: it counts only when that font is there.
        if ((extension == ".ttf" || extension == ".otf") && entry.is_regular_file()) ++fonts;
    }
    EXPECT_FALSE(error) << QZ_DEVICE_FONT_DIR << ": " << error.message();
    EXPECT_GT(fonts, 0) << "no font in " << QZ_DEVICE_FONT_DIR;
#else
    ADD_FAILURE() << "built without the device fonts (QZ_DEVICE_FONT_DIR)";
#endif
}
