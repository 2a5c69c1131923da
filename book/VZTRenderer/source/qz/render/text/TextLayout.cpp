// The paragraph layout's life: construction, set-up and binding, loading the text into the
// character and glyph arrays, the typography record, restyling and restarting.
#include "qz/render/text/TextLayout.h"

#include <algorithm>

#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/ParagraphClusters.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Only the first characters of a paragraph decide how its no-break spaces count.
constexpr int32_t kNoBreakSpaceScan = 2000;

// The kind is tested first, because the payload of a value that is no symbol could equal the id by
// chance.
bool textLayoutIsSymbol(const PropertyValue& v, qzsdk::SymbolID id) {
    return v.isSymbol() && v.getPayload() == id;
}

int32_t textLayoutIntegerOf(const PropertyValue& v) {
    return v.isNumber() ? v.asInt() : 0;
}

// No-break spaces are set as ordinary spaces when a paragraph uses them for most of its
// spacing: more than one of them, more than five spaces of either kind, and over a third of
// those no-break. The tally takes the first characters as they are read.
struct NoBreakSpaceTally {
    // No-break spaces count in both noBreak and spaces, so spaces is the total of the two kinds.
    int32_t noBreak = 0;
    int32_t spaces = 0;
    int32_t seen = 0;

    void add(uint32_t c) {
        if (seen >= kNoBreakSpaceScan) return;
        ++seen;
        if (c == 0x00A0) {
            ++noBreak;
            ++spaces;
        } else if (c == 0x0020) {
            ++spaces;
        }
    }
    bool spacesArePlain() const {
        // With 10 spaces in all, 4 no-break ones give 0.4 and pass, while 3 give 0.3 and do not.
        // The test for more than five comes before the division, so it never divides by 0.
        return noBreak > 1 && spaces > 5 && static_cast<double>(noBreak) / spaces > 0.33;
    }
};

// The annotation width or gap of the settings in pixels; false when unset or not convertible.
bool textLayoutSettingInPixels(const LayoutSettings& settings, const Measure& m, double& out) {
    return m.set && settings.toPixels(m.value, out, m.unit);
}

}  // namespace

TextLayout::TextLayout() : lineMetrics(std::make_unique<LineMetricsList>()) {
    bidiControls.reserve(10);
}

// The justifier is a plain pointer that no member destructor would give back, so it needs its own
// release. The remaining resets fix an order: the runs go first, then the line breaker and the
// language.
TextLayout::~TextLayout() {
    releaseBreakIterators();
    clearAnnotations();
    dropJustifier();
    lineMetrics.reset();
    runs.clear();
    lineBreaker.reset();
    language.reset();
}

// The order of the three reads matters: readTypography consults the language for its punctuation
// default, so readLanguage has to come before it. Without a layout state the policy is dropped as
// well.
void TextLayout::setUp(const std::shared_ptr<ILayoutState>& state,
                       std::shared_ptr<PaginationLayoutPolicy> policy,
                       text::InputParagraph* paragraph,
                       std::shared_ptr<RenderPropertyList> paragraphStyle) {
    layoutState = state;
    layoutPolicy = state ? std::move(policy) : nullptr;
    input = paragraph;
    style = std::move(paragraphStyle);
    readLanguage();
    readTypography();
    loadText();
}

void TextLayout::readLanguage() {
    const char* tag = nullptr;
    // Declared outside the inner block because tag points into it and must stay valid until the
    // language is created.
    qzds::ImmutableString text;
    if (style && style->getProperties()) {
        const PropertyValue v = style->getProperty(layoutsym::kLanguage);
        if (v.isString()) {
            text = v.asString(style->getProperties()->getStringTable());
            tag = text.cstring();
        }
    }
    // The tag is still null when there is no style or the property is not a string; a language is
    // asked for all the same.
    language = Language::create(tag);
}

// Besides building the typography this sets the line count and the next character back to 0, so
// calling it on a paragraph partly laid out loses its place. The new record replaces the old one
// only when it is complete.
void TextLayout::readTypography() {
    linesLaidOut = 0;
    nextChar = 0;
    auto record = std::make_unique<ParagraphTypography>();
    record->textOverflow = layoutsym::kNormal;
    if (style) {
        const auto read = [this](qzsdk::SymbolID name) { return style->getProperty(name); };
        const PropertyValue overflow = read(layoutsym::kTextOverflow);
        if (overflow.isSymbol()) record->textOverflow = overflow.getPayload();
        record->minHyphenWordLength = textLayoutIntegerOf(read(layoutsym::kMinHyphenWordLength));
        record->minCharsPerLine = textLayoutIntegerOf(read(layoutsym::kMinCharsPerLine));
        record->rightToLeft = textLayoutIsSymbol(read(layoutsym::kBidiDirection), layoutsym::kRtl);
        const PropertyValue mode = read(layoutsym::kWritingMode);
        // An unset writing mode counts as horizontal; only a symbol other than horizontal_tb makes
        // the paragraph vertical.
        record->vertical = mode.isSymbol() && mode.getPayload() != layoutsym::kHorizontalTb;
        record->fitText = textLayoutIsSymbol(read(layoutsym::kFitText), layoutsym::kForce);
        record->breakAll = textLayoutIsSymbol(read(layoutsym::kWordBreak), layoutsym::kBreakAll);
        const PropertyValue hang = read(layoutsym::kHangPunctuation);
        // Only a real boolean decides by itself. Anything else, unset included, falls back on
        // whether the language is Japanese.
        if (hang.getKind() == PropertyValue::kBool) {
            record->hangingPunctuation = hang.asBool();
        } else {
            record->hangingPunctuation = language && language->getCode() == Language::kJapanese;
        }
    }
    typography = std::move(record);

    // Cleared first, so a missing section or a length that does not convert leaves it false. The
    // two lengths are stored only when both convert, so a new width never stands beside an old
    // gap.
    hasAnnotationLengths = false;
    RenderDocSection* section = style ? style->getRenderContext() : nullptr;
    const auto settings = section ? section->getLayoutSettings() : nullptr;
    double width = 0;
    double gap = 0;
    if (settings && textLayoutSettingInPixels(*settings, settings->annotationWidth, width) &&
        textLayoutSettingInPixels(*settings, settings->annotationGap, gap)) {
        annotationWidth = width;
        annotationGap = gap;
        hasAnnotationLengths = true;
    }
}

// Makes one character entry and one glyph slot for each character of the paragraph, or empty
// arrays without an input. The no-break spaces are replaced only in this copy; the input paragraph
// keeps its own text.
void TextLayout::loadText() {
    const uint32_t n = input ? input->getParagraph().charLength() : 0;
    characters = std::make_shared<UnicodeEntryArray>(n);
    glyphs = std::make_shared<GlyphEntryVector>(n);
    if (input == nullptr) return;
    const qzds::SharedUnicodeBuf& text = input->getParagraph().getText();
    // One walk over the text reads the characters and tallies the no-break spaces; those
    // become spaces afterwards when the tally says so.
    NoBreakSpaceTally tally;
    UnicodeEntryArray& chars = *characters;
    uint32_t i = 0;
    text.begin().visitRest([&](uint32_t c) {
        tally.add(c);
        // The arrays were sized from charLength, so characters beyond n are tallied but not
        // stored.
        if (i < n) {
            chars[i].codePoint = c;
            // Each character starts with the glyph of the same index. A negative value is what
            // resetGlyphsFrom takes for the inside of a group, so entries must not begin with one.
            chars[i].glyph = static_cast<int32_t>(i);
            ++i;
        }
    });
    // If the walk gave fewer characters than n, the remaining entries still get their own glyph
    // index.
    for (; i < n; ++i) chars[i].glyph = static_cast<int32_t>(i);
    // The verdict rests on the characters tallied, at most the first 2000, but the replacement
    // covers the whole paragraph.
    if (tally.spacesArePlain()) {
        for (UnicodeEntry& e : chars) {
            if (e.codePoint == 0x00A0) e.codePoint = 0x0020;
        }
    }
}

// Runs from the given character on are placed under the new paragraph style. False can mean either
// that no font property changed or that the call was refused, so it does not prove that the new
// style is in force.
bool TextLayout::restyleFrom(const std::shared_ptr<ILayoutState>& state,
                             std::shared_ptr<PaginationLayoutPolicy> policy,
                             text::InputParagraph* paragraph,
                             std::shared_ptr<RenderPropertyList> newStyle, int32_t from) {
    // While a first-line style is in force nothing is rebound, since the paragraph's own style is
    // then the one held in savedStyle.
    if (firstLineCount > 0 && savedStyle) return false;
    bool fontChanged = !style || !newStyle;
    if (style && newStyle) {
        // A change in one of these calls for formatting the text again; for other properties it is
        // enough that the runs take the new parent style.
        for (qzsdk::SymbolID name :
             {layoutsym::kFontFamily, layoutsym::kFontSize, layoutsym::kFontStyle,
              layoutsym::kFontWeight, layoutsym::kLanguage}) {
            if (style->getProperty(name) != newStyle->getProperty(name)) fontChanged = true;
        }
    }
    input = paragraph;
    layoutState = state;
    layoutPolicy = state ? std::move(policy) : nullptr;
    style = std::move(newStyle);
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->lastChar < from) continue;
        // A run that straddles the boundary is split: for a run of 0 to 9 and a start at 4, the
        // characters 4 to 9 become a run of their own and 0 to 3 keep the old style.
        if (it->firstChar < from) isolateRunRange(it, from, it->lastChar);
        if (it->style) {
            // The style may be shared with runs before the boundary, so a copy takes the new
            // parent rather than the original.
            auto copy = it->style->clone(true);
            copy->setParent(style);
            it->style = std::move(copy);
            it->fixedWidthState = -1;
        }
    }
    // This must follow the loop, so that formatting sees the runs with their new styles.
    if (fontChanged) reformatFrom(from, false, false);
    return fontChanged;
}

void TextLayout::resetGlyphsFrom(int32_t c) {
    if (!glyphs || !characters || c < 0 || c >= static_cast<int32_t>(characters->size())) {
        return;
    }
    // An interior character of a group has no glyph of its own: start at its group's.
    int32_t k = c;
    while (k > 0 && (*characters)[k].glyph < 0) --k;
    // With glyph values 4, 5, -1, -1 for characters 0 to 3, starting from character 3 walks back
    // to character 1 and begins at glyph 5. If even character 0 has no glyph, the reset begins at
    // glyph 0.
    const int32_t first = std::max((*characters)[k].glyph, 0);
    GlyphEntryVector& g = *glyphs;
    for (uint32_t i = static_cast<uint32_t>(first); i < g.count && i < g.capacity(); ++i) {
        g[i].advance = g[i].naturalAdvance;
        g[i].cellStart = g[i].savedCellStart;
        g[i].cellEnd = g[i].savedCellEnd;
    }
}

// Any start beyond 0 sets the line count to 1, however many lines came before, so it marks that
// the first line is past and is not a true count.
void TextLayout::startAt(int32_t from) {
    nextChar = from;
    linesLaidOut = from != 0 ? 1 : 0;
    linePending = false;
}

bool TextLayout::remainingLineCount(int32_t& count) const {
    if (!lineBreaker) return false;
    count = lineBreaker->remainingLineCount();
    return true;
}

void TextLayout::useJustifierFor(const Language* record, qzsdk::SymbolID rubyTextAlign, bool flag) {
    if (record == nullptr) return;
    const int mode = rubyTextAlign == layoutsym::kSpaceAround ? (flag ? 3 : 4) : 2;
    justifier = record->getJustifier(mode);
}

// Clearing the pointer makes a second call harmless, so the destructor can call this whether or
// not a justifier is held.
void TextLayout::dropJustifier() {
    if (justifier != nullptr) Justifier::release(justifier);
    justifier = nullptr;
}

// An unset direction counts as left to right; any value other than ltr gives the right side.
qzsdk::SymbolID startSideOf(const RenderPropertyList& style) {
    const PropertyValue v = style.getProperty(layoutsym::kBidiDirection);
    return v.isUnset() || textLayoutIsSymbol(v, layoutsym::kLtr) ? layoutsym::kLeft
                                                                 : layoutsym::kRight;
}

// Derived from startSideOf, so the two sides are always opposite.
qzsdk::SymbolID endSideOf(const RenderPropertyList& style) {
    return startSideOf(style) == layoutsym::kLeft ? layoutsym::kRight : layoutsym::kLeft;
}

}  // namespace qz
