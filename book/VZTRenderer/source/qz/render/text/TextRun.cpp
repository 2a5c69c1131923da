// Text runs: ranges over the paragraph's arrays, style resolution, inline-box edges, and the
// vertical metrics of a run.
#include "qz/render/text/TextRun.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/OpenTypeFeatures.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextSymbols.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Keeps a text run as a character range with the matching glyph range over the paragraph's arrays,
// and works out its fonts, colours, spacing, box edges and vertical metrics from its style. Style
// values are cached on the run by resolveStyle; fixedWidthState is -1 until that has happened, and
// resolvedRun triggers it on first need. setVerticalMetrics needs the run's left, right and
// objectHeight settled beforehand, since it reads them to find ascent and descent. Vertical
// offsets count upward from the baseline, so descents are normally negative. A run without style
// or font falls back to neutral values such as zero metrics.
bool isAbsent(const PropertyValue& v) {
    return v.isUnset() || v == PropertyValue::InvalidSymbol;
}

// The type is tested before the payload, because a number could carry the same payload as a
// symbol's id.
bool textRunIsSymbol(const PropertyValue& v, qzsdk::SymbolID id) {
    return v.isSymbol() && v.getPayload() == id;
}

// A colour number as ARGB, opaque when it has no alpha byte; fallback for a non-colour value.
uint32_t colorOf(const PropertyValue& v, uint32_t fallback) {
    if (!v.isNumber()) return fallback;
    // A float value has to be converted, while an integer's payload already is the colour number.
    const uint32_t c = v.isFloat() ? v.asUnsignedInt() : v.getPayload();
    // 0x336699 becomes 0xFF336699 and 0x80336699 stays as it is. An alpha of zero cannot be told
    // from a missing one, so 0 comes out as opaque black.
    return c < 0x1000000u ? (c | 0xFF000000u) : c;
}

// The result is a bare pointer that does not keep the font alive.
const fontaccess::IFont* faceOf(const std::shared_ptr<fontaccess::FontInstance>& font) {
    return font ? font->getFont() : nullptr;
}

// Only decides how far below an inline object the underline is drawn; Hangul and Bopomofo, for
// instance, answer false.
bool isHanOrKana(int32_t script) {
    switch (script) {
        case USCRIPT_HAN:
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_KATAKANA_OR_HIRAGANA:
        case USCRIPT_SIMPLIFIED_HAN:
        case USCRIPT_TRADITIONAL_HAN:
        case USCRIPT_JAPANESE:
            return true;
        default:
            return false;
    }
}

}  // namespace

TextRun::TextRun(GlyphEntries glyphArray, UnicodeEntries characterArray,
                 const LanguageSettings* languageSettings,
                 std::shared_ptr<const RenderPropertyList> runStyle, int turns, int32_t first,
                 int32_t last)
    : style(std::move(runStyle)),
      quarterTurns(turns),
      glyphs(std::move(glyphArray)),
      characters(std::move(characterArray)),
      hyphens(runsym::kNull),
      baselineStyle(runsym::kNull) {
    if (languageSettings != nullptr) {
        language = languageSettings->language;
        hyphenationSettings = languageSettings->hyphenation;
    }
    // Stored here as well as in setCharRange, which returns without storing anything when either
    // array is missing.
    firstChar = first;
    lastChar = last;
    setCharRange(first, last);
}

// Copies the whole run, including its resolved style values, and then narrows it to a part. The
// style and arrays are still shared with the source, and a null owner leaves the copy on the
// source's line.
TextRun::TextRun(const TextRun& source, int32_t first, int32_t last, TextLine* owner)
    : TextRun(source) {
    firstChar = first;
    lastChar = last;
    setCharRange(first, last);
    if (owner != nullptr) line = owner;
}

TextRun::TextRun(const TextRun& source, TextLine* owner) : TextRun(source) {
    if (owner != nullptr) line = owner;
}

// Ranges ---------------------------------------------------------------------------------

void TextRun::setCharRange(int32_t first, int32_t last) {
    // Without both arrays nothing changes, not even the character range; setLastChar differs in
    // storing its character first.
    if (!glyphs || !characters) return;
    firstChar = first;
    lastChar = last;
    // The glyph range runs from the first glyph of the first character's cluster to the last glyph
    // of the last one's, so a ligature or a character with several glyphs is covered whole.
    const TextLayoutUtils::GlyphCluster head(first, *characters, *glyphs);
    const TextLayoutUtils::GlyphCluster tail(last, *characters, *glyphs);
    firstGlyph = head.firstGlyph();
    lastGlyph = tail.lastGlyph();
}

void TextRun::setLastChar(int32_t last) {
    lastChar = last;
    if (!glyphs || !characters) return;
    lastGlyph = TextLayoutUtils::GlyphCluster(last, *characters, *glyphs).lastGlyph();
}

// Recomputes the glyphs for an unchanged character range. Unlike setCharRange, it hands the run's
// own limits to the cluster lookup.
void TextRun::updateGlyphRange() {
    if (!glyphs || !characters) return;
    const TextLayoutUtils::GlyphCluster head(firstChar, firstChar, lastChar, *characters, *glyphs);
    const TextLayoutUtils::GlyphCluster tail(lastChar, firstChar, lastChar, *characters, *glyphs);
    firstGlyph = head.firstGlyph();
    lastGlyph = tail.lastGlyph();
}

const GlyphEntry& TextRun::firstGlyphEntry() const {
    if (!glyphs || firstGlyph < 0 || static_cast<uint32_t>(firstGlyph) >= glyphs->count) {
        throw std::out_of_range("glyph index outside the glyph array");
    }
    return (*glyphs)[firstGlyph];
}

const GlyphEntry& TextRun::lastGlyphEntry() const {
    // The last index is derived from the glyph count rather than read from lastGlyph: a first
    // glyph of 5 and a count of 3 give 7. A run at glyph 0 with no glyphs gives -1 and throws.
    const int32_t g = firstGlyph + getGlyphCount() - 1;
    if (!glyphs || g < 0 || static_cast<uint32_t>(g) >= glyphs->count) {
        throw std::out_of_range("glyph index outside the glyph array");
    }
    return (*glyphs)[g];
}

const UnicodeEntry& TextRun::firstCharEntry() const {
    if (!characters) throw std::out_of_range("run without characters");
    return characters->at(static_cast<size_t>(firstChar));
}

const UnicodeEntry& TextRun::lastCharEntry() const {
    if (!characters) throw std::out_of_range("run without characters");
    return characters->at(static_cast<size_t>(lastChar));
}

uint32_t TextRun::codePointAt(int32_t i) const {
    if (!characters || i < 0) throw std::out_of_range("character index outside the array");
    return characters->at(static_cast<size_t>(i)).codePoint;
}

// An object run is exactly one character long and that character is the object replacement. The
// bounds are tested before the array is indexed, so a run without characters simply answers false.
bool TextRun::isObjectRun() const {
    return firstChar == lastChar && characters && firstChar >= 0 &&
           static_cast<size_t>(firstChar) < characters->size() &&
           (*characters)[firstChar].codePoint == kObjectReplacement;
}

bool TextRun::isTextObject() const {
    return isObjectRun() && (*characters)[firstChar].has(kTextContainerObject);
}

// Style and fonts ------------------------------------------------------------------------

PropertyValue TextRun::property(qzsdk::SymbolID name) const {
    // Unset makes a run without style look like one whose style lacks the property, so callers
    // need only their normal absent case. Code that goes on to dereference the style after finding
    // a value relies on this.
    if (!style) return PropertyValue::Unset;
    // The lookup goes through the run's quarter turns, so names with a side or direction are
    // resolved for the turned text; reading the style directly would bypass that.
    return OrientedPropertyList(style, quarterTurns).getProperty(name);
}

std::shared_ptr<fontaccess::FontInstance> TextRun::getFontInstance() const {
    return style ? style->getFontInfo().getFontInstance() : nullptr;
}

float TextRun::getFontSize() const {
    const auto font = getFontInstance();
    return font ? font->getSize() : 0.0f;
}

float TextRun::getFontAscent() const {
    const auto font = getFontInstance();
    return font ? font->getAscent() : 0.0f;
}

float TextRun::getFontDescent() const {
    const auto font = getFontInstance();
    return font ? font->getDescent() : 0.0f;
}

float TextRun::getDefaultBaselinePosition() const {
    const auto font = getFontInstance();
    if (!font) return 0.0f;
    // The script first selects the font's default baseline, and the position is then asked for
    // that same script and baseline.
    const uint32_t tag = font->getDefaultBaseline(static_cast<uint32_t>(script), true);
    return font->getBaselinePosition(static_cast<uint32_t>(script), tag, true);
}

qzsdk::SymbolID TextRun::getFontStyle() const {
    const fontaccess::IFont* face = faceOf(getFontInstance());
    const unsigned code = face != nullptr ? face->getTraits().slant : 0;
    // A slant code beyond the name table gives normal, so the table may be shorter than the codes
    // a font reports. Weight and stretch below work the same way, but start from index 4 and 2
    // when there is no face.
    return code < std::size(runsym::kSlantNames) ? runsym::kSlantNames[code] : runsym::kNormal;
}

qzsdk::SymbolID TextRun::getFontWeight() const {
    const fontaccess::IFont* face = faceOf(getFontInstance());
    const unsigned code = face != nullptr ? face->getTraits().weight : 4;
    return code < std::size(runsym::kWeightNames) ? runsym::kWeightNames[code] : runsym::kNormal;
}

qzsdk::SymbolID TextRun::getFontStretch() const {
    const fontaccess::IFont* face = faceOf(getFontInstance());
    const unsigned code = face != nullptr ? face->getTraits().stretch : 2;
    return code < std::size(runsym::kStretchNames) ? runsym::kStretchNames[code] : runsym::kNormal;
}

qzds::ImmutableString TextRun::getFontFamily() const {
    const auto font = getFontInstance();
    return font ? font->getFamilyName() : qzds::ImmutableString();
}

bool TextRun::isFontFamilyAvailable() const {
    const auto font = getFontInstance();
    fontaccess::IFont* face = font ? font->getFont() : nullptr;
    if (face == nullptr || !style) return false;
    if (face->isInstalled()) return false;
    const char* family = face->getFamilyName().cstring();
    if (family == nullptr) return false;
    const fontaccess::FontMatch match = fontaccess::FontAccess::getFont(
        family, fontaccess::FontTraits(), fontaccess::bookKeyOf(*style));
    return match.font != nullptr;
}

uint32_t TextRun::getBackgroundColor() const {
    const PropertyValue fill = property(runsym::kFillColor);
    // A fill that is present wins even if it is not a number; it then gives opaque white and the
    // text background is not consulted.
    if (!isAbsent(fill)) return colorOf(fill, 0xFFFFFFFFu);
    return colorOf(property(textsym::kTextBackgroundColor), 0xFFFFFFFFu);
}

uint32_t TextRun::getTextColor() const {
    const uint32_t color = colorOf(property(runsym::kTextColor), 0xFF000000u);
    if (!style) return color;
    const std::shared_ptr<IColorTheme> theme = style->getColorTheme();
    // The theme is applied after the default has been filled in, so black text from a missing
    // colour is adapted as well.
    return theme ? themeAdaptColor(*theme, color, style->getContextSetting()) : color;
}

uint32_t TextRun::getStrokeColor() const {
    return colorOf(property(runsym::kStrokeColor), 0xFF000000u);
}

float TextRun::getLetterSpacing() const {
    // The call is const but may resolve the style, which writes the run's cached fields on first
    // use.
    return resolvedRun(const_cast<TextRun&>(*this)).letterSpacing;
}

bool TextRun::isUnderlined() const {
    const PropertyValue v = property(textsym::kUnderline);
    return !isAbsent(v) && !textRunIsSymbol(v, textsym::kNone);
}

bool TextRun::isStruckThrough() const {
    const PropertyValue v = property(runsym::kStrikethrough);
    return !isAbsent(v) && !textRunIsSymbol(v, textsym::kNone);
}

float TextRun::getCapHeight() const {
    const TextRun& run = resolvedRun(const_cast<TextRun&>(*this));
    // A fixed-width run reports its ascent, which setVerticalMetrics assigns, so that has to run
    // first for a meaningful result.
    if (run.fixedWidthState == 1) return run.ascent;
    const auto font = getFontInstance();
    return font ? font->getCapHeight() : 0.0f;
}

// Fills the cached style values. Without force it does nothing once fixedWidthState is 0 or 1;
// with force it recomputes them, as is needed after the style has been replaced.
void TextRun::resolveStyle(bool force) {
    if (!force && fixedWidthState >= 0) return;
    featureFlags = kDefaultFeatures;
    const auto& own = style ? style->getProperties() : nullptr;
    // Setting the state before the rest also marks the run as resolved, so a helper that goes
    // through resolvedRun does not start over. State 1 means the style's own list carries a width;
    // such a run takes no hyphenation, shift or spacing.
    fixedWidthState = own && own->hasProperty(runsym::kWidth, false) ? 1 : 0;
    if (fixedWidthState == 1) {
        hyphens = textsym::kNone;
        raise = 0;
        wordSpacing = 0;
        letterSpacing = 0;
        return;
    }
    if (own && own->hasProperty(runsym::kLanguage, false)) {
        const PropertyValue tag = own->getProperty(runsym::kLanguage);
        const qzds::ImmutableString text = tag.asString(own->getStringTable());
        char country[4] = {};
        const Language* record = Language::lookup(text.cstring(), country, sizeof country);
        // An unknown language tag leaves the language and hyphenation settings given at
        // construction in place.
        if (record != nullptr) {
            language = record;
            if (HyphenationSystem* system = HyphenationSystem::instance()) {
                hyphenationSettings = system->lookupDictionary(record->getCode(), text.cstring());
            } else {
                // Starting from a fresh record keeps nothing of the previous language's
                // dictionary; only the code and country are then known.
                hyphenationSettings = HyphenationDictionaryInfo();
                hyphenationSettings.languageCode = record->getCode();
                std::copy(std::begin(country), std::end(country), hyphenationSettings.country);
            }
        }
    }
    const PropertyValue h = property(runsym::kHyphens);
    hyphens = h.isSymbol() ? h.getPayload() : runsym::kAuto;
    // Link text is not hyphenated automatically, but a hyphens value stated in the style other
    // than auto is kept.
    if (hyphens == runsym::kAuto && !isAbsent(property(textsym::kLinkTo))) hyphens = textsym::kNone;
    const PropertyValue kerning = property(runsym::kKerning);
    const auto settings = TextLayoutUtils::layoutSettingsOf(style.get());
    // Kerning needs both sides to agree: the style must leave it unset or true, and the layout
    // settings, if there are any, must not switch it off.
    if ((kerning.isUnset() || kerning == PropertyValue::True) && (!settings || settings->kerning)) {
        featureFlags |= kKerningFeature;
    }
    // The run's own orientation class decides, so that a run made upright by setOrientation
    // keeps its vertical features when its style is resolved again.
    if (isUpright()) featureFlags |= kVerticalFeature;
    if (style) {
        // Comes last so that the style's own feature settings are applied to flags that already
        // hold the kerning and vertical choices.
        featureFlags = static_cast<uint64_t>(
            withStyleFeatures(*style, fontaccess::OpenTypeFeatures{featureFlags}));
    }
    const PropertyValue shift = property(runsym::kBaselineShift);
    raise = 0;
    if (!isAbsent(shift) && !(shift == PropertyValue::Zero)) {
        // The style can be dereferenced here because without one the shift is unset. Relative
        // shifts are measured with the font's line height as the reference.
        raise = asMeasure(shift, MeasureContext(style, style->getFontInfo().getLineHeight()));
    }
    resolveSpacing();
    isNoteDisplay = textRunIsSymbol(property(runsym::kDisplay), runsym::kNote) ? 1 : 0;
}

void TextRun::resolveSpacing() {
    // The reader's own spacing comes on top of the style's.
    float readerWord = 0;
    float readerLetter = 0;
    if (const auto settings = TextLayoutUtils::layoutSettingsOf(style.get())) {
        readerWord = TextLayoutUtils::settingInPixels(*settings, settings->wordSpacing);
        readerLetter = TextLayoutUtils::settingInPixels(*settings, settings->letterSpacing);
    }
    // Both parts are in pixels before they are added: a reader setting of 2 and a style value of 1
    // give 3.
    wordSpacing =
        readerWord + TextLayoutUtils::resolveLength(style, quarterTurns, runsym::kWordSpacing);
    letterSpacing =
        readerLetter + TextLayoutUtils::resolveLength(style, quarterTurns, runsym::kLetterSpacing);
}

// An inline style node has already worked out its shift, so it takes precedence and the carried
// value is ignored. Otherwise the run's own baseline style is resolved, with the carried shift
// passed along.
void TextRun::computeBaselineStyleShift(float carried) {
    if (inlineStyleNode != nullptr) {
        baselineStyleShift = inlineStyleNode->getBaselineShift();
        return;
    }
    const PropertyValue v = property(textsym::kBaselineStyle);
    if (isAbsent(v)) {
        baselineStyleShift = 0;
        return;
    }
    baselineStyleShift = baselineShiftFor(getFontInstance().get(), v, carried);
}

// Copy on write: the style may be shared with other runs, so it is cloned before a change unless
// this run is its only holder. That is what makes casting away const acceptable. The style must
// not be null; callers test it first.
RenderPropertyList& TextRun::ownStyle(bool always) {
    if (always || style.use_count() > 1) style = style->clone(true);
    return const_cast<RenderPropertyList&>(*style);
}

void TextRun::setOrientation(uint8_t code) {
    orientation = code;
    if (isUpright()) featureFlags |= kVerticalFeature;
    if (!style) return;
    const int mode = isUpright() ? 1 : 0;
    // Leaving early when the mode already fits avoids a needless clone and keeps the style shared.
    if (style->getFontInfo().getOrientationMode() == mode) return;
    if (style.use_count() > 1) {
        ownStyle(true);
        fixedWidthState = -1;  // the new font is resolved again
    }
    // After the forced clone above this run is the only holder, so this call does not clone a
    // second time and the mode is written to the run's own copy.
    ownStyle(false).getFontInfo().setOrientationMode(mode);
}

void TextRun::detachBoxDecorations() {
    if (!style) return;
    // The clone is forced and the properties are removed from the clone's list, because
    // neighbouring runs may still draw their borders and backgrounds from the old style.
    RenderPropertyList& own = ownStyle(true);
    const auto& list = own.getProperties();
    if (!list) return;
    for (qzsdk::SymbolID name :
         {runsym::kBorderStyleBottom, runsym::kBorderStyleTop, runsym::kBorderStyleLeft,
          runsym::kBorderStyleRight, runsym::kFillColor, textsym::kTextBackgroundColor,
          runsym::kTextBackgroundImage, runsym::kOutlineStyle}) {
        list->unsetProperty(name, false);
    }
}

void TextRun::setVerticalMetrics(float defaultLineHeight) {
    // Reversed edges collapse to zero width first, so that such a run also loses its decorations
    // in the next step and paints no empty box.
    if (right < left) left = right = 0;
    if (left == right) detachBoxDecorations();
    resolvedRun(*this);
    if (fixedWidthState == 1) {
        // Fixed-width runs sit on the baseline like every other run: two thirds of the line
        // above it, the rest below it as a negative descent.
        const double above = 0.6667 * static_cast<double>(defaultLineHeight);
        // A line height of 30 gives an ascent of about 20 and a descent of about -10. The return
        // below means padding and borders are not added to a fixed-width run.
        ascent = static_cast<float>(above);
        descent = static_cast<float>(above - static_cast<double>(defaultLineHeight));
        return;
    }
    if (isObjectRun()) {
        // An object hangs from the baseline: its top is at 0 and its bottom at minus its height.
        // This is tested before the upright case, so it holds for objects in vertical text too.
        ascent = 0;
        descent = -objectHeight;
    } else if (isUpright()) {
        // Upright glyphs are centred on the baseline, so a font size of 16 gives 8 and -8 whatever
        // the font's own ascent.
        const float half = getFontSize() * 0.5f;
        ascent = half;
        descent = -half;
    } else {
        ascent = getFontAscent();
        descent = getFontDescent();
    }
    ascent += getBoxEdge(runsym::kPaddingTop) + getBoxEdge(runsym::kBorderWeightTop);
    // The descent is negative downward, so the lower padding and border are subtracted to enlarge
    // the box: -4 with 3 of padding and 1 of border becomes -8.
    descent -= getBoxEdge(runsym::kPaddingBottom) + getBoxEdge(runsym::kBorderWeightBottom);
}

// Inline-box edges -----------------------------------------------------------------------

float TextRun::getBoxEdge(qzsdk::SymbolID name) const {
    if (inlineStyleNode != nullptr) return inlineStyleNode->sumInlineProperty(name, *this, line);
    return TextLayoutUtils::resolveLength(style, quarterTurns, name);
}

// Left edges belong to the first glyph and right edges to the last. In a run of glyphs 5 to 7,
// glyph 5 gets the left margin, glyph 7 the right one and glyph 6 neither; a single glyph gets
// both. Top and bottom names apply to every glyph.
float TextRun::getBoxEdgeAtGlyph(int32_t glyph, qzsdk::SymbolID name) const {
    const bool startSide = name == runsym::kMarginLeft || name == runsym::kPaddingLeft ||
                           name == runsym::kBorderWeightLeft;
    const bool endSide = name == runsym::kMarginRight || name == runsym::kPaddingRight ||
                         name == runsym::kBorderWeightRight;
    if (startSide && glyph != firstGlyph) return 0;
    if (endSide && glyph != firstGlyph + getGlyphCount() - 1) return 0;
    return getBoxEdge(name);
}

float TextRun::getStartInset() const {
    return getBoxEdge(runsym::kPaddingLeft) + getBoxEdge(runsym::kMarginLeft) +
           getBoxEdge(runsym::kBorderWeightLeft);
}

float TextRun::getLeft(bool withBox) const {
    if (!withBox) return left;
    // The box reaches out over padding and border but not the margin: a left of 100 with 4 of
    // padding and 1 of border gives 95.
    return left - getBoxEdge(runsym::kPaddingLeft) - getBoxEdge(runsym::kBorderWeightLeft);
}

float TextRun::getRight(bool withBox) const {
    if (!withBox) return right;
    return right + getBoxEdge(runsym::kPaddingRight) + getBoxEdge(runsym::kBorderWeightRight);
}

float TextRun::getGlyphAdvanceWithMargins(int32_t glyph) const {
    if (!glyphs || glyph < 0 || static_cast<uint32_t>(glyph) >= glyphs->count) {
        throw std::out_of_range("glyph index outside the glyph array");
    }
    return (*glyphs)[glyph].advance + getBoxEdgeAtGlyph(glyph, runsym::kMarginLeft) +
           getBoxEdgeAtGlyph(glyph, runsym::kMarginRight);
}

// Takes the smallest and largest cell edge instead of trusting the end glyphs, so glyph order need
// not follow position. Cells of 10 to 18 and 18 to 26 give 10 to 26, and a left margin of 2 widens
// that to 8. With no glyph in range the left value exceeds the right, which callers must expect.
std::pair<float, float> TextRun::getGlyphSpanExtent(int32_t first, int32_t last) const {
    float l = FLT_MAX;
    float r = -FLT_MAX;
    if (!glyphs) return {l, r};
    for (int32_t g = std::max(first, 0); g <= last && static_cast<uint32_t>(g) < glyphs->count;
         ++g) {
        const GlyphEntry& e = (*glyphs)[g];
        l = std::min(l, e.x + e.getCellStart());
        r = std::max(r, e.x + e.getCellEnd());
    }
    if (first == firstGlyph) l -= getBoxEdge(runsym::kMarginLeft);
    if (last == firstGlyph + getGlyphCount() - 1) r += getBoxEdge(runsym::kMarginRight);
    return {l, r};
}

float TextRun::getLeadingOverhang(int32_t glyph) const {
    const auto font = getFontInstance();
    if (!font || isUpright() || !glyphs || glyph < 0 ||
        static_cast<uint32_t>(glyph) >= glyphs->count) {
        return 0;
    }
    const float bearing =
        font->getGlyphLeftBearing(static_cast<uint32_t>((*glyphs)[glyph].glyphId));
    const float overhang = bearing < 0 ? -bearing : 0.0f;
    // The overhang counts only when it exceeds the inset before the text, and then in full: a
    // bearing of -3 gives 3 with an inset of 2, and 0 with an inset of 4.
    return overhang > getStartInset() ? overhang : 0.0f;
}

// Vertical helpers -----------------------------------------------------------------------

float TextRun::getTextTop() const {
    return isUpright() ? getFontSize() * 0.5f : getFontAscent();
}

float TextRun::getTextBottom() const {
    return isUpright() ? -getFontSize() * 0.5f : getFontDescent();
}

float TextRun::getMiddle() const {
    const auto font = getFontInstance();
    // Half the x-height is the middle of lowercase letters; upright text is already centred on the
    // baseline, so its middle is 0.
    return isUpright() || !font ? 0.0f : font->getXHeight() * 0.5f;
}

float TextRun::getAlignTop(bool central) const {
    if (!central) return getTextTop();
    const float lineHeight = style ? style->getFontInfo().getLineHeight() : 0.0f;
    // Central alignment spreads the line height evenly around the middle: an x-height of 8 and a
    // line height of 20 put the top at 14 and, in getAlignBottom, the bottom at -6.
    return getMiddle() + lineHeight * 0.5f;
}

float TextRun::getAlignBottom(bool central) const {
    if (!central) return getTextBottom();
    const float lineHeight = style ? style->getFontInfo().getLineHeight() : 0.0f;
    return getMiddle() - lineHeight * 0.5f;
}

float TextRun::getUnderlineOffset() const {
    const auto font = getFontInstance();
    const float position = font ? font->getUnderlinePosition() : 0.0f;
    if (isObjectRun())
        return isHanOrKana(script) ? -(objectHeight + 1) : -(objectHeight - position);
    if (isUpright()) return -(1 + getFontSize() / 2);
    return position;
}

float TextRun::getOverlineOffset() const {
    if (isObjectRun()) return 1.0f;
    if (isUpright()) return 1 + getFontSize() / 2;
    const auto font = getFontInstance();
    // Halfway between cap height and ascent, so 14 and 18 give 16.
    return font ? (font->getCapHeight() + font->getAscent()) * 0.5f : 0.0f;
}

float TextRun::getStrikethroughOffset() const {
    // The object lies wholly below the baseline, so its middle is at minus half its height.
    if (isObjectRun()) return -objectHeight / 2;
    if (isUpright()) return 0;
    // Decoration offsets count upward from the baseline; the font's line-through offset is
    // its strike-out position as a distance above the baseline.
    const auto font = getFontInstance();
    return font ? font->getLineThroughOffset() : 0.0f;
}

// Each result can be read as the height of the object's top above the baseline. Named alignments
// are tried first, then the object's own baseline, then the centring of upright text, and last the
// font's default baseline.
float TextRun::getObjectAlignOffset() const {
    qzsdk::SymbolID align = baselineStyle;
    // Combined text whose style asks for the bottom baseline is aligned there, whatever the run's
    // baselineStyle field holds.
    if (style &&
        textRunIsSymbol(style->getProperty(qzsdk::qzSymbol("text_combine")),
                        qzsdk::qzSymbol("all")) &&
        textRunIsSymbol(property(textsym::kBaselineStyle), textsym::kBottom)) {
        align = textsym::kBottom;
    }
    if (align == textsym::kTop) return 0;
    if (align == textsym::kBottom) return objectHeight;
    if (align == textsym::kCenter) return getMiddle() + objectHeight * 0.5f;
    if (align == textsym::kTextTop) return getTextTop();
    if (align == textsym::kTextBottom) return getTextBottom() + objectHeight;
    // Puts the object's own baseline on that of the text, leaving objectBaseline of its height
    // below the line.
    if (objectAlignedWithText != 0) return objectHeight - objectBaseline;
    if (isUpright()) return objectHeight * 0.5f;
    if (isTextObject()) {
        const float a = getFontAscent();
        const float d = getFontDescent();
        // Centres the object on the text's extent. With ascent 16, descent -4 and height 30 the
        // top is at 21 and the bottom at -9, both 5 beyond the text.
        return objectHeight + d - (objectHeight - a + d) * 0.5f;
    }
    return getDefaultBaselinePosition() + objectHeight;
}

// Free helpers ---------------------------------------------------------------------------

TextRun& resolvedRun(TextRun& run) {
    if (run.fixedWidthState == -1) run.resolveStyle(true);
    return run;
}

namespace {

bool isCountedSpace(uint32_t c) {
    // The ideographic space U+3000 is white space in Unicode but keeps its full width as a
    // character here, so it ends a stretch of counted spaces.
    return c != 0x3000 && u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

float spaceAdvance(const TextRun& run, int32_t c) {
    const int32_t g = (*run.characters)[c].glyph;
    // -1 marks a space whose glyph lies before the run or past the array; 0 would not do, as it is
    // a valid advance. Callers skip such a space and go on counting.
    if (g < run.firstGlyph || static_cast<uint32_t>(g) >= run.glyphs->count) return -1;
    return (*run.glyphs)[g].advance;
}

}  // namespace

float leadingSpaceWidth(const TextRun& run) {
    if (!run.characters || !run.glyphs) return 0;
    float sum = 0;
    // The end is clipped to the array, and an empty array gives -1, so the loop does not run and
    // the width is 0.
    const int32_t end = std::min(run.lastChar, static_cast<int32_t>(run.characters->size()) - 1);
    for (int32_t c = std::max(run.firstChar, 0); c <= end; ++c) {
        if (!isCountedSpace((*run.characters)[c].codePoint)) break;
        const float a = spaceAdvance(run, c);
        if (a >= 0) sum += a;
    }
    return sum;
}

// The width is returned as a negative number: two trailing spaces of 4 give -8, where
// leadingSpaceWidth would give 8 for the same spaces at the start. A run of spaces alone is
// counted in full by both.
float trailingSpaceWidth(const TextRun& run) {
    if (!run.characters || !run.glyphs) return 0;
    float sum = 0;
    const int32_t end = std::min(run.lastChar, static_cast<int32_t>(run.characters->size()) - 1);
    for (int32_t c = end; c >= std::max(run.firstChar, 0); --c) {
        if (!isCountedSpace((*run.characters)[c].codePoint)) break;
        const float a = spaceAdvance(run, c);
        if (a >= 0) sum -= a;
    }
    return sum;
}

}  // namespace qz
