// Threads shaping with one font at once: the font's shaper font is published once and every
// thread, with its own shaper and caches, gets the same glyphs.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ShapingFixture.h"
#include "qz/fonts/HBFace.h"

namespace qz {
namespace {

// Lays out the same text six times on the main thread, then lets one thread per layout shape the
// first run for 20 rounds, and compares each result with that of layout 0. Each thread has its own
// layout, its own shaper and its own slot in a vector sized beforehand, so the threads meet only
// in what the layouts share, such as the font.
class SharedFontShapingTest : public testing::ShapingFixture {};

TEST_F(SharedFontShapingTest, ThreadsShapingWithOneFontGetOneShaperFontAndTheSameGlyphs) {
    constexpr int kThreads = 6;
    const std::u32string text = U"Waltz, bad nymph, for quick jigs vex. office AVATAR";
    std::vector<TextLayout*> layouts;
    std::vector<std::unique_ptr<TextShaper>> shapers;
    for (int i = 0; i < kThreads; ++i) {
        TextLayout& layout = layoutOf(text, "palatino", 22, USCRIPT_LATIN, "en");
        // layout.shaper is a raw pointer, so this vector has to keep the shapers alive until the
        // threads are joined. Growing it moves the unique_ptrs, not the shapers.
        shapers.push_back(std::make_unique<TextShaper>());
        layout.shaper = shapers.back().get();
        layouts.push_back(&layout);
    }
    std::vector<hb_font_t*> fonts(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            TextLayout& layout = *layouts[static_cast<size_t>(i)];
            for (int round = 0; round < 20; ++round) {
                MissingGlyphReport report;
                layout.shapeRun(layout.runs.front(), report);
            }
            fonts[static_cast<size_t>(i)] =
                layout.runs.front().style->getFontInfo().getShapingFont()->getShaperFont();
        });
    }
    // The joins make the threads' writes visible here; layouts and fonts must not be read before
    // them.
    for (std::thread& t : threads) t.join();
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(fonts[static_cast<size_t>(i)], fonts[0]);
        const TextRun& a = layouts[0]->runs.front();
        const TextRun& b = layouts[static_cast<size_t>(i)]->runs.front();
        // A fatal check, because with unequal counts the loop below could index past the shorter
        // glyph list.
        ASSERT_EQ(a.lastGlyph, b.lastGlyph);
        for (int32_t g = 0; g <= a.lastGlyph; ++g) {
            EXPECT_EQ((*layouts[0]->glyphs)[static_cast<uint32_t>(g)].glyphId,
                      (*layouts[static_cast<size_t>(i)]->glyphs)[static_cast<uint32_t>(g)].glyphId);
        }
    }
}

}  // namespace
}  // namespace qz
