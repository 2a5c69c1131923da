// Shaping a paragraph's runs into its glyph array, and the font fallback that splits a run
// where its font lacks glyphs and shapes the pieces with fonts that have them.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontTraits.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunShaping.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextShaper.h"
#include "qz/fonts/FontFallbackTables.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr const char* kRunShapingSourcePath = "VZTRenderer/source/qz/render/text/TextLayout";
// U+FFFC marks the place of an embedded object in the text, so fallbackRun looks for no font for
// it.
constexpr uint32_t kRunShapingObjectReplacement = 0xFFFC;

// This follows the Unicode White_Space property, so the no-break space U+00A0 counts, while the
// zero-width space U+200B does not.
bool runShapingIsWhiteSpace(uint32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// ICU counts format characters here besides the control codes, so the zero-width joiner U+200D and
// the soft hyphen U+00AD are controls too.
bool isControl(uint32_t c) {
    return u_iscntrl(static_cast<UChar32>(c)) != 0;
}

TextShaper& shaperOf(TextLayout& layout) {
    if (layout.shaper != nullptr) return *layout.shaper;
    // A paragraph laid out without a layout state shapes with its thread's own shaper.
    thread_local TextShaper own;
    // The paragraphs of one thread share this shaper, which is why shapeRun sets the source anew
    // before it shapes.
    return own;
}

// Glyph entry i as a freshly loaded paragraph has it.
GlyphEntry initialGlyph(int32_t character) {
    GlyphEntry e;
    e.cellStart = 0;
    // FLT_MIN is the smallest positive normal float, not the most negative one, so a new cell ends
    // just above zero.
    e.cellEnd = FLT_MIN;
    e.savedCellEnd = FLT_MIN;
    e.cluster = character;
    return e;
}

// Room for `needed` glyph entries, grown with a quarter to spare when short.
void ensureGlyphs(GlyphEntryVector& glyphs, uint32_t needed) {
    // This changes the capacity only; coverGlyphs raises the count. With needed = 100, a capacity
    // below 103 is grown to 100 + 3 + 25 = 128.
    if (glyphs.capacity() < needed + 3) glyphs.reserveEntries(needed + 3 + needed / 4);
}

// The glyph array's count covers the first n entries.
void coverGlyphs(GlyphEntryVector& glyphs, int32_t n) {
    // The count never shrinks here, so glyphs of later runs stay covered when an earlier run is
    // shaped again. n must not be negative, since the cast would turn it into a huge count.
    glyphs.count = std::max(glyphs.count, static_cast<uint32_t>(n));
}

// Copy on write: a style that others also hold is cloned before it is changed, so a new font
// family does not reach other runs. A style held by this run alone is changed in place.
void runShapingOwnStyle(TextRun& run) {
    if (run.style && run.style.use_count() > 1) run.style = run.style->clone(true);
}

// The run must have a style, as it is dereferenced without a check.
void setFontFamily(TextRun& run, const char* family) {
    runShapingOwnStyle(run);
    auto& style = const_cast<RenderPropertyList&>(*run.style);
    style.setProperty(sym::kFontFamily,
                      qzsdk::PropertyValue::fromString(
                          qzsdk::__PropertyList::gApplicationWideStringTable, family, -1),
                      false);
    // The font info kept in the style belongs to the old family and has to go before the run is
    // shaped again.
    style.getFontInfo().reset();
}

// Both bounds of a run are inclusive. A character outside the runs gives runs.size(), which
// callers must check before they index.
size_t runIndexOf(const TextLayout& layout, int32_t c) {
    for (size_t i = 0; i < layout.runs.size(); ++i) {
        if (c >= layout.runs[i].firstChar && c <= layout.runs[i].lastChar) return i;
    }
    return layout.runs.size();
}

// Whether characters a and a + 1 join cursively across their boundary.
bool joinsAcross(const UnicodeEntryArray& chars, int32_t a) {
    // The character before the text (a = -1) and the last character have no boundary to join over,
    // so callers need no range check.
    if (a < 0 || a + 1 >= static_cast<int32_t>(chars.size())) return false;
    return joinClass(false, chars[static_cast<size_t>(a)].codePoint) == 0 &&
           joinClass(true, chars[static_cast<size_t>(a + 1)].codePoint) == 0;
}

// Glyph indices that are negative or past the count are skipped, so a unit without glyphs counts
// as not missing.
bool anyMissingGlyph(const GlyphEntryVector& glyphs, const CharacterGroup& unit) {
    for (int32_t g = unit.firstCluster; g <= unit.lastCluster; ++g) {
        if (g >= 0 && static_cast<uint32_t>(g) < glyphs.count &&
            glyphs[static_cast<uint32_t>(g)].glyphId == GlyphEntry::kMissingGlyph) {
            return true;
        }
    }
    return false;
}

// A fallback font for the face of a match at the size and orientation of the run's font.
std::shared_ptr<fontaccess::FontInstance> instanceOf(const fontaccess::FontMatch& match,
                                                     fontaccess::FontInstance& runFont) {
    // A null result means no font for the unit; fallbackRun then leaves it with the font it has.
    if (!match.found()) return nullptr;
    fontaccess::FontInstanceParams params;
    params.size = runFont.getSize();
    params.traits = match.traits;
    params.orientation = runFont.isVertical() ? 1 : 0;
    params.baselineStyle = runFont.baselineStyle();
    return match.font->getInstance(params);
}

// White space that the font lacks gets the font's space glyph and the width of its kind.
void giveMissingSpacesWidths(TextLayout& layout, TextRun& run, int32_t firstGlyph,
                             int32_t lastGlyph) {
    const auto font = run.getFontInstance();
    if (!font) return;
    GlyphEntryVector& glyphArray = *layout.glyphs;
    for (int32_t g = firstGlyph; g <= lastGlyph; ++g) {
        GlyphEntry& e = glyphArray[static_cast<uint32_t>(g)];
        // This runs after the report is filled and does not change it. A space repaired here can
        // still lie inside the reported range, but anyMissingGlyph no longer finds it missing.
        if (e.glyphId != GlyphEntry::kMissingGlyph) continue;
        const int32_t first = findGroupOfCluster(g, *layout.characters, glyphArray).firstChar;
        const uint32_t c = (*layout.characters)[static_cast<size_t>(first)].codePoint;
        if (!runShapingIsWhiteSpace(c)) continue;
        e.glyphId = static_cast<int32_t>(font->getSpaceGlyph());
        e.advance = getAdvanceWidthForSpace(font.get(), c);
        // The natural advance follows, so that giving glyphs their natural advances back
        // keeps the width.
        e.naturalAdvance = e.advance;
        e.cellEnd = e.advance;
    }
}

}  // namespace

// Writes the run's glyphs from run.firstGlyph on and sets run.lastGlyph: with firstGlyph 10 and
// four glyphs, entries 10 to 13 are written and the count is at least 14. Glyphs of later runs are
// not moved, so a caller that shapes a run again must deal with a changed number of glyphs, as
// applyFallbackFont does.
void TextLayout::shapeRun(TextRun& run, MissingGlyphReport& report) {
    if (!characters || !glyphs || run.firstChar > run.lastChar) return;
    UnicodeEntryArray& chars = *characters;
    GlyphEntryVector& glyphArray = *glyphs;
    if (run.isObjectRun()) return;  // formatRun handles its one glyph
    const int32_t g0 = std::max(run.firstGlyph, 0);
    run.firstGlyph = g0;
    int32_t n = 0;
    // Such a run is not shaped: one glyph entry stands for its whole text, as a single cluster and
    // a single word.
    if (resolvedRun(run).fixedWidthState == 1) {
        ensureGlyphs(glyphArray, static_cast<uint32_t>(g0 + 1));
        coverGlyphs(glyphArray, g0 + 1);
        GlyphEntry e = initialGlyph(run.firstChar);
        e.glyphId = 1;
        glyphArray[static_cast<uint32_t>(g0)] = e;
        // Marks from an earlier shaping are cleared first, or inner characters would keep their
        // cluster and word edges. A run of one character then gets all four marks.
        for (int32_t c = run.firstChar; c <= run.lastChar; ++c) {
            chars[static_cast<size_t>(c)].flags = 0;
        }
        setGroupMapping(chars, glyphArray, run.firstChar, run.lastChar, g0, g0);
        chars[static_cast<size_t>(run.firstChar)].flags |= kClusterStart | kWordStart;
        chars[static_cast<size_t>(run.lastChar)].flags |= kClusterEnd | kWordEnd;
        n = 1;
    } else {
        TextShaper& textShaper = shaperOf(*this);
        textShaper.setSource(*this);
        n = textShaper.shape(run);
        if (n > 0) {
            // Room and count come before readGlyphs, which writes entries g0 to g0 + n - 1.
            ensureGlyphs(glyphArray, static_cast<uint32_t>(g0 + n));
            coverGlyphs(glyphArray, g0 + n);
            textShaper.readGlyphs(chars, run.firstChar, run.lastChar, glyphArray, g0, g0 + n - 1,
                                  report, run);
        } else {
            // When the shaper gives no glyphs, one empty entry still stands for the characters, so
            // each keeps a glyph to map to and lastGlyph does not fall below firstGlyph.
            ensureGlyphs(glyphArray, static_cast<uint32_t>(g0 + 1));
            coverGlyphs(glyphArray, g0 + 1);
            GlyphEntry e = initialGlyph(run.firstChar);
            e.glyphId = GlyphEntry::kNoGlyph;
            glyphArray[static_cast<uint32_t>(g0)] = e;
            setGroupMapping(chars, glyphArray, run.firstChar, run.lastChar, g0, g0);
            n = 1;
        }
        giveMissingSpacesWidths(*this, run, g0, g0 + n - 1);
    }
    run.lastGlyph = g0 + n - 1;
    glyphArray.count = std::max(glyphArray.count, static_cast<uint32_t>(run.lastGlyph + 1));
}

// Works on the characters the last shaping reported as missing. It first tries one font for the
// whole run, then walks the missing range and gives each stretch of units with the same font to
// applyFallbackFont. Splitting can add runs, so the place is kept as an index and the iterator is
// rebuilt at the end.
void TextLayout::fallbackRun(RunIterator& run, MissingGlyphReport& report, int32_t firstChar,
                             int32_t lastChar, int32_t /*firstGlyph*/, int32_t /*lastGlyph*/) {
    // This pointer is kept for the whole call. The try with a script font changes the run's
    // family, yet the later search by text still starts from this font and its size.
    const auto font = run->getFontInstance();
    if (!font) {
        std::printf("QZ-ERROR:   fontinstance null: %s:%d\n", kRunShapingSourcePath, 1645);
        return;
    }
    const fontaccess::FontTraits traits = fontaccess::traitsFromStyle(run->style.get());
    const fontaccess::Lang lang = run->language != nullptr ? run->language->getCode() : 0;
    const auto script = static_cast<fontaccess::ScriptCode>(run->script);
    const UnicodeEntryArray& chars = *characters;
    size_t index = static_cast<size_t>(run - runs.begin());

    // The whole run in a font of its script.
    const bool single = firstChar == lastChar;
    const uint32_t firstCode = chars[static_cast<size_t>(firstChar)].codePoint;
    // The script font is tried only when the font lacks the run's characters from first to last
    // without a gap. A run that lacks just one letter keeps its font for the rest, and a lone
    // control or white space character is no reason to change it.
    if (run->script != 0 && report.contiguous && report.first == firstChar &&
        report.last == lastChar &&
        !(single && (isControl(firstCode) || runShapingIsWhiteSpace(firstCode)))) {
        const fontaccess::FontMatch match =
            fontaccess::FontFallback::getFontForScript(lang, script, traits);
        if (match.found()) {
            setFontFamily(*run, match.familyName.c_str());
            // The report is emptied so that it tells only what the script font lacks. If something
            // is still missing, the run keeps that font and the loop below handles the remainder.
            report = {};
            shapeRun(*run, report);
            if (report.first < 0) return;
        }
    }

    // Unit by unit over what is still missing.
    const int32_t lastMissing = report.last;
    int32_t l = -1;
    std::shared_ptr<fontaccess::FontInstance> segmentFont;
    std::shared_ptr<fontaccess::FontInstance> unitFont;
    const auto apply = [&](const std::shared_ptr<fontaccess::FontInstance>& f, int32_t a,
                           int32_t b) {
        if (!f || a < 0 || b < a) return;
        // The run is looked up by character each time, because earlier segments may have split the
        // list and moved the later runs.
        index = runIndexOf(*this, a);
        if (index >= runs.size()) return;
        auto it = runs.begin() + static_cast<std::ptrdiff_t>(index);
        applyFallbackFont(it, f, a, b);
    };
    std::vector<uint32_t> codePoints;
    for (int32_t c = report.first; c >= 0 && c <= lastMissing;) {
        const CharacterGroup unit = findGroupOfCharacter(c, chars, *glyphs);
        // A unit ends no earlier than c, so the loop moves on by at least one character.
        const int32_t unitLast = std::max(unit.lastChar, c);
        const uint32_t code = chars[static_cast<size_t>(c)].codePoint;
        unitFont.reset();
        if (anyMissingGlyph(*glyphs, unit) && code != kRunShapingObjectReplacement &&
            !isControl(code)) {
            codePoints.clear();
            // All characters of the unit are looked up together, so that a base letter and its
            // combining mark get one font.
            for (int32_t k = c; k <= unitLast; ++k) {
                codePoints.push_back(chars[static_cast<size_t>(k)].codePoint);
            }
            unitFont = instanceOf(fontaccess::FontFallback::getFontForText(codePoints, lang, script,
                                                                           traits, font->getFont()),
                                  *font);
            if (!segmentFont) {
                segmentFont = unitFont;
                l = c;
            }
        } else if (unitLast == c && runShapingIsWhiteSpace(code) && segmentFont &&
                   segmentFont->getFont() != nullptr && segmentFont->getFont()->hasGlyph(code)) {
            unitFont = segmentFont;
        }
        // Instances are compared by pointer. If 3 to 5 take font A and 6 to 8 take font B, the
        // change at 6 applies A to 3 to 5 and sets l to 6; B is applied after the loop. A unit
        // without a font ends the segment in the same way.
        if (segmentFont != unitFont) {
            apply(segmentFont, l, c - 1);
            l = c;
            segmentFont = unitFont;
        }
        c = unitLast + 1;
    }
    // The last segment has no following unit to close it. It ends at the last missing character,
    // so the text after it keeps its font.
    if (unitFont) apply(unitFont, l, lastMissing);
    run = runs.begin() + static_cast<std::ptrdiff_t>(std::min(index, runs.size()));
}

// Cuts the given characters out as a run of their own, sets the joiners at the cuts, changes the
// family and shapes the piece. What the new font still lacks is only logged and starts no further
// search. On return the iterator points at the piece.
void TextLayout::applyFallbackFont(RunIterator& run,
                                   const std::shared_ptr<fontaccess::FontInstance>& font,
                                   int32_t firstChar, int32_t lastChar) {
    if (!font || !characters || !glyphs) return;
    const UnicodeEntryArray& chars = *characters;
    // The old bounds and joiners are read before the split, which changes the runs they come from.
    const int32_t firstBeforeSplit = run->firstChar;
    const int32_t lastBeforeSplit = run->lastChar;
    const uint8_t prepend = run->prependJoiner;
    const uint8_t append = run->appendJoiner;
    RunIterator it = run;
    isolateRunRange(it, firstChar, lastChar);
    const size_t index = static_cast<size_t>(it - runs.begin());
    // This reference points into the run list, so nothing below may add or remove runs.
    TextRun& piece = runs[index];
    // Joiners stay on the outer ends of what was one run; the cuts get them below only where
    // the text joins across.
    piece.prependJoiner = piece.firstChar == firstBeforeSplit ? prepend : 0;
    piece.appendJoiner = piece.lastChar == lastBeforeSplit ? append : 0;
    if (piece.firstChar != firstBeforeSplit && index > 0) runs[index - 1].appendJoiner = 0;
    if (piece.lastChar != lastBeforeSplit && index + 1 < runs.size()) {
        runs[index + 1].prependJoiner = 0;
    }
    // The neighbour must touch the piece. For a piece 13 to 15, the boundaries tested are 12|13
    // here and 15|16 below.
    if (index > 0 && runs[index - 1].lastChar == piece.firstChar - 1 &&
        joinsAcross(chars, piece.firstChar - 1)) {
        piece.prependJoiner = 1;
        runs[index - 1].appendJoiner = 1;
    }
    if (index + 1 < runs.size() && runs[index + 1].firstChar == piece.lastChar + 1 &&
        joinsAcross(chars, piece.lastChar)) {
        piece.appendJoiner = 1;
        runs[index + 1].prependJoiner = 1;
    }
    const char* family = font->getFamilyName().cstring();
    setFontFamily(piece, family != nullptr ? family : "");
    const int32_t oldLastGlyph = piece.lastGlyph;
    MissingGlyphReport report;
    shapeRun(piece, report);
    if (report.first >= 0) {
        std::printf("QZ-ERROR:   Failed to find glyph in the fallback stack for character: u%x\n",
                    chars[static_cast<size_t>(report.first)].codePoint);
    }
    // A changed last glyph moves the start of what follows, so the rest of the split run is shaped
    // again. Runs past the old end are left alone.
    if (piece.lastGlyph != oldLastGlyph && index + 1 < runs.size() &&
        runs[index + 1].firstChar <= lastBeforeSplit) {
        TextRun& next = runs[index + 1];
        // If the piece ended at glyph 7 and now ends at 6, the next run starts at 7 instead of 8.
        const int32_t g = piece.lastGlyph + 1;
        // Groups built on the old glyph places no longer fit. The next run's first character and
        // first glyph entry must point at each other before that run is shaped.
        glyphs->groups.reset();
        (*characters)[static_cast<size_t>(next.firstChar)].glyph = g;
        ensureGlyphs(*glyphs, static_cast<uint32_t>(g + 1));
        (*glyphs)[static_cast<uint32_t>(g)].cluster = next.firstChar;
        next.firstGlyph = g;
        MissingGlyphReport nextReport;
        shapeRun(next, nextReport);
    }
    run = runs.begin() + static_cast<std::ptrdiff_t>(index);
}

}  // namespace qz
