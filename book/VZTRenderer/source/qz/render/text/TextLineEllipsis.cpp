// Ellipsis truncation of a text line that is wider than the space it has.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

namespace {

// Shortens a line from its end until an ellipsis fits in the given width. The last run's font
// supplies either a single ellipsis glyph or three full stops, and glyphs are dropped from that
// run to make room. A run with nothing left is removed and the run before it is tried with its own
// font. The ellipsis is then written into copies of the glyph and character arrays, and the line,
// its runs and their end indices move over to the copies together.
struct Ellipsis {
    uint32_t glyph = 0;
    float advance = 0;  // of one glyph
    int count = 0;      // 1 ellipsis glyph, or 3 full stops
};

// Glyph index 0 means that the font lacks the character. False leaves the output untouched, and
// the caller then gives up.
bool pickEllipsis(fontaccess::FontInstance& font, Ellipsis& out) {
    const uint32_t ellipsis = font.getGlyphIndex(font.getEllipsisChar());
    if (ellipsis != 0) {
        out = {ellipsis, font.getAdvance(ellipsis), 1};
        return true;
    }
    const uint32_t stop = font.getGlyphIndex('.');
    if (stop != 0) {
        // The advance is that of one stop: an advance of 4 makes an ellipsis 12 wide.
        out = {stop, font.getAdvance(stop), 3};
        return true;
    }
    return false;
}

}  // namespace

// Whether the line is too wide is not tested here: with room to spare, the ellipsis simply follows
// the last run's whole text. If no run can keep a glyph, the line ends up with no runs and no
// ellipsis.
void TextLine::truncateWithEllipsis(float availableWidth, float defaultLineHeight) {
    if (!glyphs || !characters) return;
    while (!runs.empty()) {
        TextRun& run = runs.back();
        run.setVerticalMetrics(defaultLineHeight);
        const auto font = run.getFontInstance();
        Ellipsis e;
        if (!font || !pickEllipsis(*font, e)) return;
        const float width = e.advance * static_cast<float>(e.count);
        // The right edge the line would have with the ellipsis added. With a run ending at 100, an
        // ellipsis of 12 and 90 available, it starts at 112; dropping three glyphs of advance 10
        // brings it to 82, which fits.
        float reach = run.getRight(true) + width;
        int32_t lastKept = run.lastGlyph;
        while (reach > availableWidth && lastKept >= run.firstGlyph && lastKept >= 0) {
            reach -= (*glyphs)[static_cast<uint32_t>(lastKept)].advance;
            --lastKept;
        }
        // No glyph of this run can stay beside the ellipsis, so the whole run goes and the loop
        // starts again with the new last run.
        if (lastKept < run.firstGlyph || run.firstGlyph < 0 || run.getGlyphCount() <= 0) {
            runs.pop_back();
            continue;
        }
        // The cut character: the last of the kept glyph's cluster, less trailing white space.
        int32_t cutChar = run.lastChar;
        for (int32_t c = run.firstChar; c <= run.lastChar; ++c) {
            // A negative index marks a character without a glyph, which cannot be the cut.
            const int32_t g = characters->at(static_cast<size_t>(c)).glyph;
            if (g >= 0 && g <= lastKept) cutChar = c;
        }
        // The bound keeps the cut inside the run even when all that is left of it is white space.
        while (cutChar > run.firstChar &&
               u_isUWhiteSpace(static_cast<UChar32>(characters->at(cutChar).codePoint))) {
            --cutChar;
        }
        // The cut may have moved back over white space, so the last glyph is looked up again.
        // Taking the end of the cluster keeps the ellipsis from splitting it.
        lastKept = TextLayoutUtils::GlyphCluster(cutChar, *characters, *glyphs).lastGlyph();
        // The glyph array is shared with the paragraph's other lines: the ellipsis goes into
        // this line's own copy, so that no other line sees its glyphs change.
        auto own = std::make_shared<GlyphEntryVector>(*glyphs);
        const uint32_t at = static_cast<uint32_t>(lastKept) + 1;
        // The number of glyphs behind the insertion point. The min keeps the unsigned subtraction
        // from wrapping when the cut is at the end of the array: 20 glyphs with the insertion at 8
        // give 12, at 20 give 0.
        const uint32_t tail = own->count - std::min(own->count, at);
        own->reserveEntries(own->count + static_cast<uint32_t>(e.count));
        // Runs from the back because source and target overlap: with the insertion at 8 and three
        // new glyphs, entry 19 moves to 22 first. Going forwards would overwrite entries not yet
        // moved.
        for (uint32_t k = tail; k > 0; --k) {
            (*own)[at + static_cast<uint32_t>(e.count) + k - 1] = (*own)[at + k - 1];
        }
        own->count += static_cast<uint32_t>(e.count);
        // Taken only after the reserve, which may move the entries.
        const GlyphEntry* previous = &(*own)[static_cast<uint32_t>(lastKept)];
        for (int k = 0; k < e.count; ++k) {
            GlyphEntry& g = (*own)[at + static_cast<uint32_t>(k)];
            // The slot may still hold a copy of the glyph that was moved on, so it is cleared
            // before it is filled.
            g = GlyphEntry();
            // The pen position after the previous glyph: its x without its own offset, plus its
            // advance. An x of 52 with offset 2 and advance 10 gives 60.
            g.x = previous->x - previous->offsetMain + previous->advance;
            g.y = previous->y - previous->offsetCross;
            g.advance = e.advance;
            g.naturalAdvance = e.advance;
            g.glyphId = static_cast<int32_t>(e.glyph);
            g.cluster = -1;
            previous = &g;
        }
        // Glyph indices after the insertion move on by the ellipsis; the cut cluster's
        // characters map onto the ellipsis glyphs.
        auto ownChars = std::make_shared<UnicodeEntryArray>(*characters);
        for (UnicodeEntry& c : *ownChars) {
            if (c.glyph >= static_cast<int32_t>(at)) c.glyph += e.count;
        }
        for (int32_t c = cutChar + 1; c <= run.lastChar; ++c) (*ownChars)[c].glyph = -1;
        // The cut character's group spans the kept glyph and the whole ellipsis. Its own index is
        // then set to the first glyph of its cluster, read from the old arrays; that index still
        // holds because glyphs before the insertion do not move.
        setGroupMapping(*ownChars, *own, cutChar, cutChar,
                        std::min(lastKept, static_cast<int32_t>(at)),
                        static_cast<int32_t>(at) + e.count - 1);
        (*ownChars)[cutChar].glyph =
            TextLayoutUtils::GlyphCluster(cutChar, *characters, *glyphs).firstGlyph();
        glyphs = own;
        characters = ownChars;
        // Each run has its own reference to the arrays, and a run left on the old ones would read
        // the new indices against the wrong glyphs.
        for (TextRun& r : runs) {
            r.glyphs = glyphs;
            r.characters = characters;
        }
        run.setLastChar(cutChar);
        run.lastGlyph = static_cast<int32_t>(at) + e.count - 1;
        // Set again because the run's last character and glyph have just changed.
        run.setVerticalMetrics(defaultLineHeight);
        lastChar = static_cast<uint32_t>(cutChar);
        setSize(reach, getHeight());
        return;
    }
}

}  // namespace qz
