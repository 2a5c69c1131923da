// Comparing a check's text, or a drawn surface, with its golden file; QZ_UPDATE_GOLDEN=1
// writes the file again.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qz::testing {

// Each helper either writes its result over the golden file and compares nothing, or reads the
// file and compares. The mere presence of QZ_UPDATE_GOLDEN chooses writing, whatever its value,
// even 0. A failed ASSERT returns only from the helper, so the calling test runs on.
inline void expectGoldenText(const std::filesystem::path& file, const std::string& text) {
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << file.filename();
}

// The surface against its golden PNG: at most maxDiffering pixels may differ by more than the
// channel tolerance in red, green or blue.
inline void expectGoldenPicture(const std::filesystem::path& file, cairo_surface_t* surface,
                                int channelTolerance, int maxDiffering) {
    // Pending drawing must reach the pixel memory before it is read directly below.
    cairo_surface_flush(surface);
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
        return;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(file.c_str());
    // Cairo reports a failed load through the surface's status, not by a null pointer.
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << file;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    EXPECT_EQ(cairo_image_surface_get_width(golden), w);
    EXPECT_EQ(cairo_image_surface_get_height(golden), h);
    int differing = 0;
    // With unequal sizes the loop would read past the smaller image; the mismatch has already
    // failed above.
    if (cairo_image_surface_get_width(golden) == w && cairo_image_surface_get_height(golden) == h) {
        const unsigned char* a = cairo_image_surface_get_data(surface);
        const unsigned char* b = cairo_image_surface_get_data(golden);
        // Each surface has its own row length in bytes, which may include padding.
        const int sa = cairo_image_surface_get_stride(surface);
        const int sb = cairo_image_surface_get_stride(golden);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Assumes four bytes per pixel and, on little-endian machines, skips the last,
                // alpha or unused.
                for (int ch = 0; ch < 3; ++ch) {
                    if (std::abs(a[y * sa + 4 * x + ch] - b[y * sb + 4 * x + ch]) >
                        channelTolerance) {
                        ++differing;
                        // A pixel counts once, however many channels differ.
                        break;
                    }
                }
            }
        }
    }
    cairo_surface_destroy(golden);
    EXPECT_LE(differing, maxDiffering) << file.filename();
}

}  // namespace qz::testing
