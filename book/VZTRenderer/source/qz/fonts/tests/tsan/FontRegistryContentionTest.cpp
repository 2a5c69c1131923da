// Thread test of the font registry: lookups, instances and document fonts while the host
// adds families and document faces.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontFamily.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"

namespace qz::fontaccess {
namespace {

// Layout threads look faces up, map characters, make instances and drop document fonts while
// the host keeps adding families and document faces.
TEST(FontRegistryContention, LookupsWhileFamiliesAndDocumentsComeAndGo) {
    ASSERT_EQ(initializeFonts(), 1001);
    FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    FontSetup::updateFontCache();
    const std::string plain = std::string(QZ_FONT_TEST_DATA) + "/face-plain.ttf";
    auto shared = FontAccess::getFont("georgia", FontTraits(), 0).font;
    ASSERT_TRUE(shared);

    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            uint32_t cp = 0x20 + uint32_t(t);
            while (!stop.load()) {
                const FontMatch m = FontAccess::getFont(t % 2 ? "Georgia" : "helvetica",
                                                        FontTraits(), DocumentKey(t + 1));
                if (m.found()) found.fetch_add(1);
                shared->getGlyphIndex(cp);  // one face, many threads
                cp = 0x20 + (cp + 7) % 0x200;
                auto inst = shared->getInstance(FontTraits(), 10.0f + float(t), 72, 0, 0, false);
                if (inst) inst->getSpaceAdvance();
                FontFallback::getFontForCodePoint(0x5D0, 45, FontTraits());
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const std::string name = "added family " + std::to_string(i);
        FontAccess::addDocumentFont(name, FontTraits(), DocumentKey(i % 4 + 1), plain);
        std::string lower = name;
        FontAccess::getOrCreateFamily(lower);
        if (i % 5 == 0) releaseDocumentFonts(DocumentKey(i % 4 + 1));
    }
    stop.store(true);
    for (auto& r : readers) r.join();
    EXPECT_GT(found.load(), 0);
    shared.reset();
    shutdownFonts();
}

}  // namespace
}  // namespace qz::fontaccess
