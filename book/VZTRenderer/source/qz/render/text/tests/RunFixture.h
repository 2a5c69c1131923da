// Shared set-up of the run, line and inline-node checks: the device fonts, styles of the test
// document, and paragraphs of one glyph per character laid out left to right.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextRun.h"
#include "qzsdk/PropertyList.h"

namespace qz::testing {

// Builds property values, styles, characters and glyphs by hand, so that a check controls every
// advance and no shaping is involved. SetUp starts the property lists and fonts that style()
// relies on, and paragraph() must be called before run(), which reads its edges from the glyph
// array. The address of document_ ties the styles to the fonts TearDown releases.
inline qzsdk::PropertyValue px(float v) {
    return qzsdk::PropertyValue::fromFloat(v, qzsdk::PropertyValue::px);
}

inline qzsdk::PropertyValue symbol(qzsdk::SymbolID id) {
    return qzsdk::PropertyValue::fromSymbol(id);
}

inline qzsdk::PropertyValue text(const char* value) {
    return qzsdk::PropertyValue::fromString(qzsdk::__PropertyList::gApplicationWideStringTable,
                                            value, -1);
}

class RunFixture : public ::testing::Test {
  protected:
    // If the fonts do not start, the ASSERT leaves SetUp at once and googletest skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        qzsdk::__PropertyList::initialize();
        ASSERT_EQ(fontaccess::initializeFonts(), 1001);
        fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        fontaccess::FontSetup::updateFontCache();
        fontaccess::FontSetup::setDefaultFont(fontaccess::FamilyName(9));
    }
    void TearDown() override {
        // The key is the address style() hands to setTextWrapper. The document's fonts go first,
        // while the font library is still up.
        releaseDocumentFonts(reinterpret_cast<fontaccess::DocumentKey>(&document_));
        fontaccess::shutdownFonts();
    }

    std::shared_ptr<RenderPropertyList> style(float size = 20) {
        // The cast gives the null pointer a type, which picks the constructor taking a book.
        auto list =
            std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
        list->setTextWrapper(&document_);
        list->setProperty(qzsdk::qzSymbol("font_family"), text("georgia"), false);
        list->setProperty(qzsdk::qzSymbol("font_size"), px(size), false);
        return list;
    }

    // Characters of the text, one glyph per character, each advance wide, left to right.
    void paragraph(const std::u32string& textOf, float advance = 10) {
        characters = std::make_shared<UnicodeEntryArray>();
        glyphs = std::make_shared<GlyphEntryVector>(static_cast<uint32_t>(textOf.size()));
        for (size_t i = 0; i < textOf.size(); ++i) {
            UnicodeEntry e;
            e.codePoint = textOf[i];
            e.glyph = static_cast<int32_t>(i);
            // Each character is a whole cluster, so it carries both the start and the end flag.
            e.flags = kClusterStart | kClusterEnd;
            characters->push_back(e);
            GlyphEntry& g = (*glyphs)[static_cast<uint32_t>(i)];
            g.x = advance * static_cast<float>(i);
            g.advance = advance;
            g.cluster = static_cast<int32_t>(i);
            // Any nonzero id would do here; 0 would read as a missing glyph.
            g.glyphId = 3;
        }
        glyphs->count = static_cast<uint32_t>(textOf.size());
    }

    // Both ends are inclusive and must exist in the arrays. With an advance of 10, characters 1 to
    // 3 give left 10 and right 30 + 10 = 40.
    TextRun run(std::shared_ptr<const RenderPropertyList> runStyle, int32_t first, int32_t last) {
        TextRun r(glyphs, characters, nullptr, std::move(runStyle), 0, first, last);
        r.left = (*glyphs)[static_cast<uint32_t>(first)].x;
        r.right = (*glyphs)[static_cast<uint32_t>(last)].x +
                  (*glyphs)[static_cast<uint32_t>(last)].advance;
        return r;
    }

    UnicodeEntries characters;
    GlyphEntries glyphs;
    int document_ = 0;
};

}  // namespace qz::testing
