// Preparing a paragraph for line layout: runs formatted, break opportunities and cluster
// classes marked, the justifier and break iterators acquired, ruby groups flagged, and the
// paragraph's style spans applied to the runs through the inline style tree.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/Justifier.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

constexpr uint32_t kObjectReplacement = 0xFFFC;
constexpr int kTateChuYokoClass = 50;
constexpr int kOpportunityClass = 46;
constexpr int kOpportunityInsideCluster = 47;

// The characters [first, last] of a style span inside a paragraph of n characters; false when
// the span has no scalar range.
bool spanRange(const StyleSpan& span, int32_t n, int32_t& first, int32_t& last) {
    if (!span.event || span.event->getOffset().kind() != qzsdk::ElementOffset::Scalar) {
        return false;
    }
    const uint64_t start = span.event->getOffset().value();
    const uint64_t count = span.event->getLength().value();
    if (start >= static_cast<uint64_t>(n)) return false;
    const uint64_t end = count == 0 ? start : start + count - 1;
    first = static_cast<int32_t>(start);
    last = static_cast<int32_t>(std::min<uint64_t>(end, static_cast<uint64_t>(n - 1)));
    return true;
}

// The style's font_family text, lower-cased ("" when it has none).
std::string lowerFamilyOf(const RenderPropertyList& style) {
    const qzsdk::PropertyValue value = style.getProperty(layoutsym::kFontFamily);
    if (!value.isString()) return {};
    int length = 0;
    const auto& properties = style.getProperties();
    const char* text =
        value.asRawString(properties ? properties->getStringTable() : nullptr, length);
    if (text == nullptr || length <= 0) return {};
    std::string out(text, static_cast<size_t>(length));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void TextLayout::prepareParagraph() {
    prepareRuns(0, true);
    const Language* record = language ? language->getRecord() : Language::getDefault();
    acquireBreakIterators(record);
    selectJustifier(record);
    if (breakIterators && characters) {
        std::vector<BreakRun> breakRuns;
        breakRuns.reserve(runs.size());
        for (const TextRun& run : runs) breakRuns.push_back(breakRunOf(run));
        breakIterators->analyze(*characters, input, breakRuns, usesModelBreaks(),
                                hasAnnotationLengths);
    }
    classifyClusters();
    prepareAnnotations(0);
}

void TextLayout::prepareAndFormat() {
    prepareParagraph();
    formatRuns(0, -1);
    finishRunStyles();
}

void TextLayout::reformatFrom(int32_t fromChar, bool, bool restartFromZero) {
    if (!characters || !glyphs || fromChar < 0 ||
        fromChar >= static_cast<int32_t>(characters->size())) {
        return;
    }
    isDone = false;
    prepareRuns(static_cast<uint32_t>(fromChar), false);
    const Language* record = language ? language->getRecord() : Language::getDefault();
    acquireBreakIterators(record);
    selectJustifier(record);
    int32_t k = fromChar;
    while (k > 0 && (*characters)[static_cast<size_t>(k)].glyph < 0) --k;
    GlyphEntryVector& g = *glyphs;
    for (uint32_t i =
             static_cast<uint32_t>(std::max((*characters)[static_cast<size_t>(k)].glyph, 0));
         i < g.count && i < g.capacity(); ++i) {
        g[i].advance = FLT_MAX;
        g[i].x = 0;
        g[i].y = 0;
    }
    if (breakIterators) {
        std::vector<BreakRun> breakRuns;
        breakRuns.reserve(runs.size());
        for (const TextRun& run : runs) breakRuns.push_back(breakRunOf(run));
        breakIterators->analyze(*characters, input, breakRuns, usesModelBreaks(),
                                hasAnnotationLengths);
    }
    clearAnnotations();
    prepareAnnotations(fromChar);
    classifyClusters();
    formatRuns(restartFromZero ? 0u : static_cast<uint32_t>(fromChar), -1);
    applyStyleSpans(fromChar, true);
    resolveRunStyleNodes();
}

void TextLayout::selectJustifier(const Language* record) {
    if (justifier != nullptr) return;
    if (record == nullptr) record = Language::getDefault();
    if (style) {
        const std::string family = lowerFamilyOf(*style);
        if (family == "monospace" || family == "mono") record = Language::getDefault();
    }
    const bool centred = input != nullptr && input->getTextAlignment() == qzsdk::qzSymbol("center");
    justifier = record->getJustifier(centred ? 1 : 0);
}

void TextLayout::acquireBreakIterators(const Language* record) {
    if (breakIterators || record == nullptr) return;
    breakIterators = BreakIteratorSet::acquire(*record);
}

void TextLayout::releaseBreakIterators() {
    if (breakIterators) BreakIteratorSet::release(std::move(breakIterators));
    breakIterators.reset();
}

void TextLayout::classifyClusters() {
    if (!characters || justifier == nullptr) return;
    UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    std::vector<uint32_t> codePoints;
    for (const TextRun& run : runs) {
        if (run.firstChar < 0 || run.lastChar >= n || run.lastChar < run.firstChar) continue;
        UnicodeEntry& head = chars[static_cast<size_t>(run.firstChar)];
        if (run.firstChar == run.lastChar && head.codePoint == kObjectReplacement && run.style &&
            isTextCombineAll(*run.style)) {
            head.justifyClass = kTateChuYokoClass;
            head.punctuationAlignment = 0;
            continue;
        }
        const bool horizontal = run.orientation == 1;
        int32_t c = run.firstChar;
        while (c <= run.lastChar) {
            int32_t end = c + 1;
            while (end < n && !chars[static_cast<size_t>(end)].has(kClusterStart)) ++end;
            codePoints.clear();
            for (int32_t i = c; i < end; ++i)
                codePoints.push_back(chars[static_cast<size_t>(i)].codePoint);
            const bool interior = c > run.firstChar && c < run.lastChar;
            const uint16_t packed =
                justifier->classifyCluster(codePoints, run.script, horizontal, interior);
            int cls = justify::classOf(packed);
            if (cls == kOpportunityClass && !chars[static_cast<size_t>(c)].has(kClusterEnd)) {
                cls = kOpportunityInsideCluster;
            }
            for (int32_t i = c; i < end; ++i) {
                UnicodeEntry& e = chars[static_cast<size_t>(i)];
                e.justifyClass = static_cast<uint8_t>(cls);
                e.punctuationAlignment =
                    i == c ? static_cast<uint8_t>(justify::attributeOf(packed)) : 0;
            }
            c = end;
        }
    }
}

void TextLayout::prepareAnnotations(int32_t fromChar) {
    markRubyRanges(fromChar);
    collectAnnotations(fromChar);
}

void TextLayout::markRubyRanges(int32_t fromChar) {
    if (input == nullptr || !characters) return;
    UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    for (const StyleSpan& span : input->getStyleSpans()) {
        int32_t first = 0;
        int32_t last = 0;
        if (!spanRange(span, n, first, last) || last < fromChar) continue;
        const unsigned rubies = span.event->getRubyCount();
        if (rubies == 0) continue;
        chars[static_cast<size_t>(first)].flags |= kAnnotationGroupStart;
        chars[static_cast<size_t>(last)].flags |= kAnnotationGroupEnd;
        for (unsigned i = 0; i < rubies; ++i) {
            qzsdk::ElementOffset start;
            qzsdk::ElementOffset length;
            const auto content = span.event->getRubyContent(0, i, start, length);
            if (start.kind() != qzsdk::ElementOffset::Scalar || length.value() == 0) continue;
            const uint64_t baseStart = start.value();
            const uint64_t baseEnd = baseStart + length.value() - 1;
            if (baseStart < input->getStartOffset() || baseEnd >= static_cast<uint64_t>(n)) {
                continue;
            }
            const auto a = static_cast<int32_t>(baseStart);
            const auto b = static_cast<int32_t>(baseEnd);
            auto run = runAt(a);
            while (run != runs.end() && run->firstChar <= b) {
                const int32_t runLast = run->lastChar;
                isolateRunRange(run, std::max(a, run->firstChar), std::min(b, runLast));
                ++run;
            }
            // Without ruby text the base stays breakable and gets no annotation.
            if (!content) continue;
            markRubyBase(a, b);
        }
    }
}

void TextLayout::markRubyBase(int32_t first, int32_t last) {
    UnicodeEntryArray& chars = *characters;
    chars[static_cast<size_t>(first)].flags |= kPerCharacterBaseB;
    for (int32_t c = first; c < last; ++c) {
        UnicodeEntry& e = chars[static_cast<size_t>(c)];
        e.flags &= static_cast<uint16_t>(
            ~(kEmphasisMark | kBreakAllowed | kBreakMandatory | kAnnotationBase));
        e.flags |= kAnnotationBase | kEmphasisMark;
    }
    chars[static_cast<size_t>(last)].flags |= kPerCharacterBaseC | kAnnotationBase | kEmphasisMark;
}

void TextLayout::collectAnnotations(int32_t) {
    // Emphasis marks and other annotations come from the annotation builder; a paragraph
    // without one keeps an empty list.
}

void TextLayout::clearAnnotations() {
    annotations.clear();
    rubyAnnotations.clear();
}

void TextLayout::applyStyleSpans(int32_t fromChar, bool secondPass) {
    if (!characters || characters->size() == 0) return;
    UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    const bool building = !secondPass && fromChar == 0;
    if (building && style) {
        rootStyleNode = std::make_shared<InlineStyleNode>(
            0, static_cast<uint32_t>(n - 1), style->clone(true), 0, false, true, false, 0);
        if (firstLineCount > 0 && firstLineStyle && input != nullptr) {
            rootStyleNode->insert(0, static_cast<uint32_t>(n - 1),
                                  input->createRenderPropertyList(firstLineStyle), true, true);
        }
    }
    if (!secondPass && fromChar > 0 && rootStyleNode) {
        rootStyleNode->restrictFirstLineStyle(static_cast<uint32_t>(fromChar - 1));
    }
    if (input == nullptr) return;
    for (const StyleSpan& span : input->getStyleSpans()) {
        int32_t first = 0;
        int32_t last = 0;
        if (!spanRange(span, n, first, last) || last < fromChar) continue;
        if (span.affectsLayout != 0) {
            if (first > 0) chars[static_cast<size_t>(first - 1)].flags |= kClusterEnd;
            chars[static_cast<size_t>(first)].flags |= kClusterStart;
            chars[static_cast<size_t>(last)].flags |= kClusterEnd;
            if (last + 1 < n) chars[static_cast<size_t>(last + 1)].flags |= kClusterStart;
        } else {
            while (first > 0 && !chars[static_cast<size_t>(first)].has(kClusterStart)) --first;
            while (last < n - 1 && !chars[static_cast<size_t>(last)].has(kClusterEnd)) ++last;
            if (chars[static_cast<size_t>(last)].glyph == -1 ||
                (first > 0 && chars[static_cast<size_t>(first - 1)].glyph == -1)) {
                continue;
            }
        }
        if (building && rootStyleNode) {
            auto list = input->createRenderPropertyList(span.properties);
            if (list) {
                rootStyleNode->insert(static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                                      list, span.affectsLayout != 0, false);
            }
        }
        if ((span.affectsLayout != 0) != secondPass)
            applyStyleToRange(first, last, span.properties);
    }
}

void TextLayout::finishRunStyles() {
    applyStyleSpans(0, true);
    resolveRunStyleNodes();
    if (input == nullptr) return;
    for (InlineObjectRecord& record : input->getInlineObjectsForLayout()) {
        const auto holder = std::find_if(runs.begin(), runs.end(), [&](const TextRun& run) {
            return run.lastChar >= static_cast<int32_t>(record.key);
        });
        if (holder != runs.end()) record.style = holder->style;
    }
}

void TextLayout::resolveRunStyleNodes() {
    if (!rootStyleNode) return;
    for (TextRun& run : runs) run.inlineStyleNode = rootStyleNode->findNodeForRun(run, false);
}

bool TextLayout::usesModelBreaks() const {
    if (frame == nullptr || !style) return true;
    const bool eastAsian =
        Language::isChineseOrJapanese(language ? language->getRecord() : style->getLanguage());
    return !(!frame->usesModelWordIteration() && style->getRenderContext() != nullptr &&
             eastAsian && !frame->isListMarkerText());
}

}  // namespace qz
