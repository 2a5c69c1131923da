// The font debug overlay: font descriptions of a page's runs, their flags and the legend.
#include "qz/render/tree/FontDebugOverlay.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <string_view>

#include "qz/graphics/Canvas.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzds/StringTable.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Marks each change of font along a page's text lines with a numbered, coloured flag, then lists
// the fonts in the bottom margin. draw() handles the flags first: a text run becomes a description
// string, numberOf() gives that string its number, and fonts_ keeps the strings in order of first
// use. The legend reads fonts_, so drawn before the flags it would have no entries. colorOf()
// works from the number alone, which keeps a flag and its legend line in the same colour.
constexpr const char* kWeightNames[] = {"Thin",   "UltraLight", "Light",     "Book",
                                        "Normal", "Medium",     "SemiBold",  "Bold",
                                        "UltraBold", "Heavy",   "UltraHeavy"};
constexpr const char* kStretchNames[] = {"Condensed", "SemiCondensed", "Normal", "SemiExpanded",
                                         "Expanded"};
constexpr const char* kStyleNames[] = {"Normal", "Italic", "Oblique"};

// The symbols of the font traits, in the order of their keys.
constexpr std::string_view kWeightSymbols[] = {"thin",   "ultra_light", "light",  "book",
                                               "normal", "medium",      "semi_bold", "bold",
                                               "ultra_bold", "heavy",   "ultra_heavy"};
constexpr std::string_view kStretchSymbols[] = {"condensed", "semi_condensed", "normal",
                                                "semi_expanded", "expanded"};
constexpr std::string_view kStyleSymbols[] = {"normal", "italic", "oblique"};

template <size_t N>
const char* traitName(const char* const (&names)[N], int key) {
    return key >= 0 && static_cast<size_t>(key) < N ? names[key] : "Unknown";
}

// Returns the symbol's place in its table, which is also its place in the name table of the same
// trait, so the two tables must keep the same length and order. The symbol semi_bold has key 6 and
// prints as SemiBold. An unlisted symbol gives -1, which traitName turns into Unknown.
template <size_t N>
int traitKey(const std::string_view (&symbols)[N], qzsdk::SymbolID symbol) {
    const std::string_view text = qzsdk::qzSymbolText(symbol);
    for (size_t i = 0; i < N; ++i) {
        if (symbols[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// A single character that is an object, white space or not printable.
bool isBlankRun(const TextRun& run) {
    if (run.firstChar != run.lastChar) return false;
    const uint32_t c = run.codePointAt(run.firstChar);
    // 0xFFFC is Unicode's object replacement character, which stands for an embedded object. The
    // iswspace and iswprint answers depend on the C locale in force.
    return c == 0xFFFC || std::iswspace(static_cast<wint_t>(c)) ||
           !std::iswprint(static_cast<wint_t>(c));
}

std::shared_ptr<__TextWrapper> overlayWrapper(double fontSize) {
    auto wrapper = __TextWrapper::getTextWrapper();
    if (!wrapper) return wrapper;
    wrapper->setFontSize(fontSize);
    wrapper->setProperty(qzsdk::qzSymbol("font_weight"),
                         qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("ultra_heavy")));
    wrapper->setProperty(qzsdk::qzSymbol("font_style"),
                         qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("italic")));
    return wrapper;
}

// Adds lines depth first, a parent before its children. drawFlags compares runs in this order, so
// a different walk would move the flags. The static_cast relies on content type 19 meaning a
// TextLine.
void collectTextLines(const Container& c, std::vector<const TextLine*>& out) {
    if (c.getContentType() == 19) out.push_back(static_cast<const TextLine*>(&c));
    for (const Container* child : c.getChildren()) {
        if (child != nullptr) collectTextLines(*child, out);
    }
}

}  // namespace

const std::array<uint32_t, 21> FontDebugOverlay::kPalette = {
    0x000000, 0xffb300, 0x803e75, 0xff6800, 0xa6bdd7, 0xc10020, 0xcea262,
    0x817066, 0x007d34, 0xf6768e, 0x00538a, 0xff7a5c, 0x53377a, 0xff8e00,
    0xb32851, 0xf4c800, 0x7f180d, 0x93aa00, 0x593315, 0xf13a13, 0x232c16};

const char* fontWeightName(int key) { return traitName(kWeightNames, key); }
const char* fontStretchName(int key) { return traitName(kStretchNames, key); }
const char* fontStyleName(int key) { return traitName(kStyleNames, key); }

FontDebugOverlay::FontDebugOverlay(const Container& page) : owner_(page) {
    const auto settings = TextLayoutUtils::layoutSettingsOf(page.getPropertyList().get());
    double size = 0.0;
    if (settings && settings->fontSizeInPixels(size)) fontSize_ = size * kScale;
}

// Entries are never moved or removed, so a number stays valid for the life of the overlay. The
// second distinct description gets 2, and meeting the first again still returns 1.
uint32_t FontDebugOverlay::numberOf(const std::string& description) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i] == description) return static_cast<uint32_t>(i + 1);
    }
    fonts_.push_back(description);
    return static_cast<uint32_t>(fonts_.size());
}

uint32_t FontDebugOverlay::colorOf(uint32_t number) {
    // Numbers wrap round the 21 colours: 1 takes 0xffb300, 21 takes entry 0, which is black, and
    // 22 shares its colour with 1.
    const uint32_t c = kPalette[number % kPalette.size()];
    return c < 0x1000000u ? c | 0xFF000000u : c;
}

std::string FontDebugOverlay::describe(const TextRun& run) {
    const qzds::ImmutableString name = run.getFontFamily();
    // A std::string must not be built from a null pointer, so a missing family name becomes empty
    // text.
    const std::string family = name.cstring() != nullptr ? name.cstring() : "";
    // The cast drops the fraction, so sizes 11.2 and 11.8 of one face give the same string and
    // share one number.
    return family + ", " + std::to_string(static_cast<int>(run.getFontSize())) + ", " +
           fontWeightName(traitKey(kWeightSymbols, run.getFontWeight())) + ", " +
           fontStretchName(traitKey(kStretchSymbols, run.getFontStretch())) + ", " +
           fontStyleName(traitKey(kStyleSymbols, run.getFontStyle()));
}

double FontDebugOverlay::fitFontSize(double start,
                                     const std::function<std::pair<float, float>(double)>& measure,
                                     float maxWidth, float maxHeight) {
    double size = start;
    // A start of 3.5 is tried at 3.5, 2.5 and 1.5; then 0.5 ends the loop and 1.0 is returned
    // without being measured. A start of 1 or less skips measuring altogether.
    while (size > 1.0) {
        const auto [w, h] = measure(size);
        if (w <= maxWidth && h <= maxHeight) return size;
        size -= 1.0;
    }
    return 1.0;
}

void FontDebugOverlay::draw(__AbstractCanvas& canvas) {
    // A component viewer's page shows no font flags.
    const DocumentRender* renderer = owner_.getDocumentRender();
    if (renderer != nullptr && renderer->isComponentViewer()) return;
    drawFlags(canvas);
    drawLegend(canvas);
}

void FontDebugOverlay::drawFlags(__AbstractCanvas& canvas) {
    auto wrapper = overlayWrapper(fontSize_);
    if (wrapper) {
        wrapper->setProperty(qzsdk::qzSymbol("text_color"),
                             qzsdk::PropertyValue::fromUnsignedInt(0xFFFFFF));
    }
    std::vector<const TextLine*> lines;
    collectTextLines(owner_, lines);
    // Kept across lines, so a line that goes on in the font of the one before gets no flag.
    std::string previous;
    for (const TextLine* line : lines) {
        const GenericMatrix33<double> toPage =
            ContainerUtils::getConversionMatrix(line, &owner_, false, true);
        const auto origin = toPage.transformPoint(0.0, 0.0, 1.0);
        for (const TextRun& run : line->runs) {
            // Skipped before previous is touched, so a lone space in another font neither gets a
            // number nor causes a flag on either side of it.
            if (skipBlankRuns_ && isBlankRun(run)) continue;
            const std::string description = describe(run);
            const uint32_t number = numberOf(description);
            if (description == previous) continue;
            previous = description;
            const uint32_t color = colorOf(number);
            const float x = static_cast<float>(origin.x) + run.getLeft(false);
            const float y = static_cast<float>(origin.y);
            canvas.save();
            canvas.setColorWithOpacity(color, 1.0f);
            canvas.setLineWidth(3.0f);
            canvas.newPath();
            canvas.moveTo(x, y);
            canvas.lineTo(x, y + line->getHeight());
            canvas.stroke();
            canvas.restore();
            if (!wrapper) continue;
            char text[16];
            std::snprintf(text, sizeof text, "%u", number);
            wrapper->setText(text, 0);
            wrapper->setProperty(qzsdk::qzSymbol("text_background_color"),
                                 qzsdk::PropertyValue::fromUnsignedInt(color));
            wrapper->layout();
            wrapper->drawAt(canvas, x, y, false, true);
        }
    }
}

void FontDebugOverlay::drawLegend(__AbstractCanvas& canvas) {
    // With 5 fonts the left column takes numbers 1 to 3, and the right one starts at index 3 with
    // numbers 4 and 5. Only the left carries the header, which it shows even when there are no
    // fonts.
    const size_t half = leftColumnCount(fonts_.size());
    const float columnWidth = owner_.getBorderBoxWidth() * 0.5f;
    drawLegendColumn(canvas, 0, half, 0.0f, showHeader_);
    drawLegendColumn(canvas, half, fonts_.size() - half, columnWidth, false);
}

void FontDebugOverlay::drawLegendColumn(__AbstractCanvas& canvas, size_t first, size_t count,
                                        float left, bool header) {
    if (count == 0 && !header) return;
    const auto settings = TextLayoutUtils::layoutSettingsOf(owner_.getPropertyList().get());
    double stripHeight = 0.0;
    // The legend has to fit into the bottom margin; when that margin cannot be had in pixels,
    // nothing is drawn.
    if (!settings || !settings->getMargin(Margin::Bottom, stripHeight, SettingUnit::Pixels)) return;
    std::string text = header ? kHeader : "";
    std::vector<std::pair<size_t, size_t>> spans;  // byte range of each font's line
    for (size_t i = first; i < first + count; ++i) {
        // Offsets count bytes, header included, and a span ends one past its newline, where the
        // next line starts. The header has 38 bytes, so the first span begins at 38 in the left
        // column and at 0 in the right.
        const size_t start = text.size();
        text += std::to_string(i + 1) + ": " + fonts_[i] + "\n";
        spans.emplace_back(start, text.size());
    }
    auto wrapper = overlayWrapper(fontSize_ - 1.0);
    if (!wrapper) return;
    wrapper->setText(text.c_str(), static_cast<int>(text.size()));
    for (size_t i = 0; i < spans.size(); ++i) {
        wrapper->setRangeProperty(
            qzsdk::qzSymbol("text_color"),
            qzsdk::PropertyValue::fromUnsignedInt(colorOf(static_cast<uint32_t>(first + i + 1))),
            static_cast<int>(spans[i].first), static_cast<int>(spans[i].second));
    }
    const float margin = owner_.getMarginLeft();
    const float columnWidth = owner_.getBorderBoxWidth() * 0.5f;
    const double size = fitFontSize(
        fontSize_ - 1.0,
        [&](double s) {
            wrapper->setFontSize(s);
            wrapper->layout();
            float w = 0, h = 0;
            wrapper->getSize(&w, &h);
            return std::pair<float, float>(w, h);
        },
        columnWidth - margin, static_cast<float>(stripHeight));
    // Each trial leaves its size in the wrapper, and the fallback of 1.0 is never tried, so the
    // chosen size has to be set and laid out again before drawing.
    wrapper->setFontSize(size);
    wrapper->layout();
    const float top = owner_.getBorderBoxHeight() - static_cast<float>(stripHeight);
    wrapper->drawAt(canvas, left + margin, top, false, true);
}

}  // namespace qz
