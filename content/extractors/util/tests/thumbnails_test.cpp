// Thumbnail files from covers and raw pixels, the contrast stretch and the placeholder cover.

// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <Imlib2.h>
#include <extractutil.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "util_fixture.h"

namespace {

class ThumbnailTest : public ExtractorRootTest {
  protected:
    // Size of a saved image, or {-1,-1}.
    std::pair<int, int> sizeOf(const char* path) {
        Imlib_Image image = path ? imlib_load_image(path) : nullptr;
        if (!image) return {-1, -1};
        imlib_context_set_image(image);
        std::pair<int, int> size{imlib_image_get_width(), imlib_image_get_height()};
        imlib_free_image();
        return size;
    }
    std::vector<unsigned char> gradient(int width, int height, int bpp) {
        std::vector<unsigned char> data(static_cast<size_t>(width) * height * bpp);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
        return data;
    }
};

TEST_F(ThumbnailTest, CoversAreScaledToTheThumbnailSize) {
    struct Case {
        int width, height;
        std::pair<int, int> expected;
    } cases[] = {
        {600, 800, {221, 295}},
        {221, 335, {221, 335}},
        {100, 100, {221, 221}},
    };
    for (const auto& c : cases) {
        auto data = gradient(c.width, c.height, 3);
        char* path = convert_image_format_to_thumbnail_file(data.data(), data.size(), c.width,
                                                            c.height, 2, 1, 1);
        ASSERT_NE(path, nullptr) << c.width;
        EXPECT_EQ(sizeOf(path), c.expected) << c.width << "x" << c.height;
        struct stat info {};
        ASSERT_EQ(stat(path, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        EXPECT_EQ(std::string(path).rfind(root_ + "/mnt/us/system/thumbnails/thumbnail_", 0), 0u);
        free(path);
    }
}

TEST_F(ThumbnailTest, RawFormatsAndSizesAreChecked) {
    auto data = gradient(20, 20, 4);
    for (int format : {1, 3, 5, 7}) {
        EXPECT_EQ(
            convert_image_format_to_thumbnail_file(data.data(), data.size(), 20, 20, format, 1, 0),
            nullptr)
            << format;
    }
    // Sizes larger than the data, or so large that they overflow, are refused.
    EXPECT_EQ(convert_image_format_to_thumbnail_file(data.data(), data.size(), 21, 20, 6, 1, 0),
              nullptr);
    EXPECT_EQ(convert_image_format_to_thumbnail_file(data.data(), data.size(), 0x40000000,
                                                     0x40000000, 0, 1, 0),
              nullptr);
    for (int format : {0, 2, 4, 6}) {
        char* path =
            convert_image_format_to_thumbnail_file(data.data(), data.size(), 20, 20, format, 1, 0);
        EXPECT_EQ(sizeOf(path), std::make_pair(20, 20)) << format;
        free(path);
    }
}

TEST_F(ThumbnailTest, ResizeConsumesItsSourceExceptForTinySizes) {
    auto data = gradient(300, 400, 3);
    char* cover =
        convert_image_format_to_thumbnail_file(data.data(), data.size(), 300, 400, 2, 1, 0);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(extractor_resize_thumbnail(cover, 9, 9, 1), nullptr);
    EXPECT_TRUE(exists(cover));
    char* small = extractor_resize_thumbnail(cover, 150, 150, 1);
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(exists(cover));
    EXPECT_EQ(sizeOf(small), std::make_pair(113, 150));
    EXPECT_EQ(std::string(small), std::string(cover) + ".jpg");
    free(small);
    free(cover);
}

TEST_F(ThumbnailTest, EnhancementStretchesAndRefusesThePlaceholder) {
    // Narrow and empty images are handled.
    std::vector<uint32_t> two(2 * 3, 0xff808080u);
    EXPECT_EQ(hc_enhance_data32(two.data(), 2, 3), 0);
    EXPECT_EQ(hc_enhance_data32(two.data(), 2, 0), -1);
    EXPECT_EQ(hc_enhance_data32(nullptr, 2, 3), -1);
    // A full gray ramp is stretched: its darkest 2% go black, its brightest 2% white.
    std::vector<uint32_t> ramp(4 * 256);
    for (size_t i = 0; i < ramp.size(); ++i) {
        const uint32_t g = static_cast<uint32_t>(i / 4);
        ramp[i] = 0xff000000u | g << 16 | g << 8 | g;
    }
    ASSERT_EQ(hc_enhance_data32(ramp.data(), 4, 256), 0);
    EXPECT_EQ(ramp[7 * 4] & 0xff, 0u);
    EXPECT_GT(ramp[8 * 4] & 0xff, 0u);
    EXPECT_EQ(ramp[253 * 4] & 0xff, 255u);
    EXPECT_LT(ramp[252 * 4] & 0xff, 255u);
    EXPECT_EQ(ramp[0] >> 24, 0xffu);
    // 3200 pixels whose byte 1 has the placeholder's histogram.
    const int counts[][2] = {
        {116, 1},   {126, 1},   {128, 1},  {131, 1},  {132, 1},   {133, 2},   {135, 3},  {136, 2},
        {137, 1},   {138, 4},   {139, 2},  {140, 2},  {141, 5},   {142, 3},   {144, 5},  {145, 9},
        {146, 21},  {147, 430}, {148, 11}, {149, 10}, {150, 431}, {151, 431}, {152, 14}, {153, 17},
        {154, 434}, {155, 17},  {156, 20}, {157, 14}, {158, 421}, {159, 6},   {160, 3},  {161, 3},
        {162, 3},   {163, 5},   {164, 1},  {165, 1},  {166, 1},   {169, 1},   {170, 1},  {171, 1},
        {172, 112}, {173, 2},   {174, 1},  {175, 2},  {184, 1},   {187, 1},   {188, 1},  {197, 1},
        {220, 1},   {221, 1},   {230, 1},  {231, 1},  {234, 1},   {235, 2},   {236, 1},  {237, 2},
        {239, 5},   {240, 1},   {241, 6},  {242, 1},  {243, 3},   {244, 5},   {245, 3},  {246, 5},
        {247, 10},  {248, 4},   {249, 3},  {250, 5},  {251, 6},   {252, 6},   {253, 9},  {254, 6},
        {255, 651}};
    std::vector<uint32_t> placeholder;
    for (const auto& c : counts)
        for (int i = 0; i < c[1]; ++i) placeholder.push_back(static_cast<uint32_t>(c[0]) << 8);
    ASSERT_EQ(placeholder.size(), 3200u);
    EXPECT_EQ(hc_enhance_data32(placeholder.data(), 4, 800), -1);
    EXPECT_TRUE(
        logged("I ExtractorUtil:hc_enhance_percent_limits_data32::VadozurovThumbnail found"));
}

}  // namespace
