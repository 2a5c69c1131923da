// The run list of a paragraph: finding the run of a character, cutting a character range out
// as runs of its own, applying properties to a range and setting a bidi level over one.
#include <iterator>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextLayout.h"

namespace qz {

namespace {

// A copy of the run for [first, last] of its characters.
TextRun segmentOf(const TextRun& run, int32_t first, int32_t last) {
    return TextRun(run, first, last, nullptr);
}

// Cuts the run before character c (inside it); the iterator keeps pointing at the front
// and the rest follows it. Answers the rest.
TextLayout::RunIterator splitBefore(TextLayout::Runs& runs, TextLayout::RunIterator& run,
                                    int32_t c) {
    TextRun tail = segmentOf(*run, c, run->lastChar);
    run->setCharRange(run->firstChar, c - 1);
    const auto index = std::distance(runs.begin(), run);
    auto next = runs.insert(run + 1, std::move(tail));
    run = runs.begin() + index;
    return next;
}

}  // namespace

TextLayout::RunIterator TextLayout::runAt(int32_t c) {
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->firstChar <= c && c <= it->lastChar) return it;
    }
    return runs.end();
}

void TextLayout::isolateRunRange(RunIterator& run, int32_t first, int32_t last) {
    if (run == runs.end()) return;
    if (run->firstChar < first && first <= run->lastChar) run = splitBefore(runs, run, first);
    if (run->lastChar > last && last >= run->firstChar) splitBefore(runs, run, last + 1);
    if (run->style && run->style.use_count() > 1) {
        run->style = run->style->clone(true);
        run->fixedWidthState = -1;
    }
}

void TextLayout::applyStyleToRange(int32_t first, int32_t last,
                                   const std::shared_ptr<qzsdk::__PropertyList>& properties) {
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->lastChar < first || it->firstChar > last) continue;
        isolateRunRange(it, std::max(first, it->firstChar), std::min(last, it->lastChar));
        if (properties && it->style) {
            std::const_pointer_cast<RenderPropertyList>(it->style)->applyProperties(properties,
                                                                                    false);
        }
        it->resolveStyle(true);
    }
}

void TextLayout::setBidiLevelForRange(int32_t first, int32_t last, uint8_t level) {
    auto it = runAt(first);
    if (it == runs.end()) return;
    if (it->firstChar < first && it->bidiLevel != level) it = splitBefore(runs, it, first);
    for (; it != runs.end() && it->firstChar <= last; ++it) {
        if (it->lastChar > last && it->bidiLevel != level) splitBefore(runs, it, last + 1);
        it->bidiLevel = level;
    }
}

}  // namespace qz
