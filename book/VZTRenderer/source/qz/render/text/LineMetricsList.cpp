// The paragraph's line-metrics list: building from the runs, assigning and collecting ranges,
// and the explicit entries of drop caps and inline objects.
#include "qz/render/text/LineMetricsList.h"

#include <algorithm>
#include <cmath>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunLineMetrics.h"
#include "qz/render/text/TextRun.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Keeps the vertical metrics of a paragraph as a sorted list of character ranges that differ from
// the style's defaults; a character without an entry has the defaults. build fills the list from
// the runs, and assign, updateForRun and setAt change it later, while collect reads merged metrics
// back. The ranges are inclusive, do not overlap after an edit, and live in the two owner fields
// of each entry's metrics. Those fields are copied along with the metrics, so the range has to be
// set after a copy. Edits compare against the defaults, so the defaults must be computed first.
constexpr qzsdk::SymbolID kHeight = qzsdk::qzSymbol("height");

void setRange(LineMetrics& m, int32_t first, int32_t last) {
    m.ownerData[0] = first;
    m.ownerData[1] = last;
}

}  // namespace

// The comparison is exact, without tolerance. Metrics that differ only in font size or baseline
// style count as equal, so assign stores no entry for them against the defaults.
bool LineMetricsList::sameMetrics(const LineMetrics& a, const LineMetrics& b) {
    return a.ascent == b.ascent && a.descent == b.descent && a.xHeight == b.xHeight &&
           a.capHeight == b.capHeight && a.lineHeight == b.lineHeight &&
           a.minHeight == b.minHeight && a.vertical == b.vertical;
}

void LineMetricsList::reset() {
    entries.clear();
    // The fresh record would overwrite the two owner values with zeros, so they are saved first
    // and put back.
    const int32_t kept[2] = {defaults.ownerData[0], defaults.ownerData[1]};
    defaults = LineMetrics();
    defaults.ownerData[0] = kept[0];
    defaults.ownerData[1] = kept[1];
}

// Answers -1 when there is no input, no value or a value that is not finite.
float LineMetricsList::minLineGap(text::InputParagraph* input) const {
    const float* gap = input != nullptr ? input->getMinLineGap() : nullptr;
    return gap != nullptr && std::isfinite(*gap) ? *gap : -1.0f;
}

void LineMetricsList::build(text::InputParagraph* input,
                            const std::shared_ptr<const RenderPropertyList>& style,
                            const std::vector<TextRun>& runs, int32_t characterCount) {
    entries.clear();
    buildState = 0;
    defaults = LineMetrics();
    TextLayoutUtils::computeStyleLineMetrics(defaults, style);
    length = characterCount;
    const float lineHeight = style ? style->getFontInfo().getLineHeight() : 0.0f;
    // The object height is the font's line height unless the style has a numeric height, which is
    // then measured with that line height as its context. Without a style it is 0.
    objectHeight = lineHeight;
    if (style) {
        const qzsdk::PropertyValue height = style->getProperty(kHeight);
        if (height.isNumber())
            objectHeight = asMeasure(height, MeasureContext(style.get(), lineHeight));
    }
    const float gap = minLineGap(input);
    for (const TextRun& run : runs) {
        Entry entry;
        TextLayoutUtils::computeRunLineMetrics(entry.metrics, run, defaults, gap);
        // A run with the default metrics leaves a gap in the list, and the gap stands for the
        // defaults.
        if (sameMetrics(entry.metrics, defaults)) continue;
        if (!entries.empty()) {
            Entry& back = entries.back();
            // Only the last entry is looked at, so the runs must come in character order. A run
            // joins it when it starts at or before the entry's last character: after 0..4, a run
            // 5..9 with equal metrics still gets its own entry.
            if (back.last() >= run.firstChar && sameMetrics(back.metrics, entry.metrics)) {
                back.metrics.ownerData[1] = std::max(back.last(), run.lastChar);
                continue;
            }
        }
        setRange(entry.metrics, run.firstChar, run.lastChar);
        entries.push_back(entry);
    }
}

void LineMetricsList::updateForRun(text::InputParagraph& input, const TextRun& run) {
    // A run that lies wholly within the drop cap's characters keeps the metrics it already has.
    if (input.getDropCapLines() > 0 &&
        run.lastChar < static_cast<int32_t>(input.getDropCapChars())) {
        return;
    }
    LineMetrics metrics;
    TextLayoutUtils::computeRunLineMetrics(metrics, run, defaults, minLineGap(&input));
    LineMetrics present;
    const int32_t reach = collect(run.firstChar, run.lastChar, present, false);
    // When one collected stretch already covers the run with equal metrics, nothing is written.
    // This matters because assign would also cut away explicit entries in the range.
    if (reach > run.lastChar && sameMetrics(present, metrics)) return;
    assign(run.firstChar, run.lastChar, metrics);
}

void LineMetricsList::cutOut(int32_t first, int32_t last) {
    std::vector<Entry> kept;
    // Only an entry that reaches past both ends of the range adds one to the count, and at most
    // one entry can do so.
    kept.reserve(entries.size() + 1);
    for (const Entry& e : entries) {
        if (e.last() < first || e.first() > last) {
            kept.push_back(e);
            continue;
        }
        // Both tests may hold for the same entry: cutting 4..6 out of 0..9 leaves 0..3 and 7..9.
        // The pieces are copies, so they keep the metrics and the explicit mark.
        if (e.first() < first) {
            Entry before = e;
            before.metrics.ownerData[1] = first - 1;
            kept.push_back(before);
        }
        if (e.last() > last) {
            Entry after = e;
            after.metrics.ownerData[0] = last + 1;
            kept.push_back(after);
        }
    }
    entries = std::move(kept);
}

int32_t LineMetricsList::entryAt(int32_t k) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first() <= k && k <= entries[i].last()) return static_cast<int32_t>(i);
        // The list is sorted, so no later entry can hold k.
        if (entries[i].first() > k) break;
    }
    return -1;
}

size_t LineMetricsList::insertionPoint(int32_t first) const {
    size_t i = 0;
    while (i < entries.size() && entries[i].first() < first) ++i;
    return i;
}

void LineMetricsList::assign(int32_t first, int32_t last, const LineMetrics& metrics) {
    if (last < first) return;
    cutOut(first, last);
    // For default metrics the cut is the whole job.
    if (sameMetrics(metrics, defaults)) return;
    Entry entry;
    entry.metrics = metrics;
    setRange(entry.metrics, first, last);
    size_t at = insertionPoint(first);
    // An ordinary neighbour with equal metrics that touches the range takes it in; explicit
    // entries keep their own character.
    const auto joins = [&](const Entry& e) {
        return !e.isExplicit && sameMetrics(e.metrics, metrics);
    };
    if (at > 0 && entries[at - 1].last() == first - 1 && joins(entries[at - 1])) {
        --at;
        entries[at].metrics.ownerData[1] = last;
    } else {
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
    while (at + 1 < entries.size() && entries[at + 1].first() <= entries[at].last() + 1 &&
           joins(entries[at + 1])) {
        entries[at].metrics.ownerData[1] = std::max(entries[at].last(), entries[at + 1].last());
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
}

// Isolates character k in an entry of its own, splitting a wider one or making a new one from the
// defaults, and then sets its heights by kind. If the present line height already equals the
// rounded value, it returns without changing anything, the explicit mark included.
void LineMetricsList::setAt(int32_t k, qzsdk::SymbolID anchor, float value, float descent,
                            int kind) {
    const float h = TextLayoutUtils::roundHeight(value);
    int32_t index = entryAt(k);
    bool made = false;
    if (index >= 0) {
        // A copy, because the erase and insert below would invalidate a reference into the list.
        const Entry covering = entries[static_cast<size_t>(index)];
        if (covering.metrics.lineHeight == h) return;
        if (covering.first() != k || covering.last() != k) {
            std::vector<Entry> parts;
            if (covering.first() < k) {
                parts.push_back(covering);
                parts.back().metrics.ownerData[1] = k - 1;
            }
            parts.push_back(covering);
            setRange(parts.back().metrics, k, k);
            // The position of k's own part among the pieces. Splitting 0..9 at 4 gives 0..3, 4..4
            // and 5..9, so own is 1 and index moves on by one; splitting at 0 leaves index as it
            // is.
            const size_t own = parts.size() - 1;
            if (covering.last() > k) {
                parts.push_back(covering);
                parts.back().metrics.ownerData[0] = k + 1;
            }
            auto at = entries.erase(entries.begin() + index);
            entries.insert(at, parts.begin(), parts.end());
            index += static_cast<int32_t>(own);
        }
    } else {
        if (TextLayoutUtils::roundHeight(defaults.lineHeight) == h) return;
        Entry entry;
        entry.metrics = defaults;
        setRange(entry.metrics, k, k);
        const size_t at = insertionPoint(k);
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
        index = static_cast<int32_t>(at);
        made = true;
    }
    Entry& e = entries[static_cast<size_t>(index)];
    LineMetrics& m = e.metrics;
    // Kind 1 sets only the least height; a new entry also gets a line height and ascent of 1 in
    // place of the defaults it was copied from. Kind 2 sets both heights and the descent but keeps
    // the ascent. Any other kind takes the unrounded value as ascent.
    if (kind == 1) {
        m.minHeight = h;
        if (made) {
            m.lineHeight = 1;
            m.ascent = 1;
            m.descent = 0;
        }
    } else if (kind == 2) {
        m.minHeight = m.lineHeight = h;
        m.descent = descent;
    } else {
        m.fontSize = defaults.fontSize;
        m.lineHeight = h;
        m.descent = descent;
        m.ascent = value;
    }
    anchorMetrics(m, anchor, defaults, 0);
    e.isExplicit = true;
}

int32_t LineMetricsList::collect(int32_t a, int32_t b, LineMetrics& out,
                                 bool useDefaultsForExplicit) const {
    out = LineMetrics();
    if (entries.empty()) {
        out = defaults;
        return length + 1;
    }
    // d is the last character of the latest merged entry, -1 before the first, and a moves on to
    // the next character still to be covered. With entries 5..9 and 20..25, collecting 3..7 merges
    // the defaults for 3..4, then the first entry, and answers 10.
    int32_t d = -1;
    bool merged = false;
    for (const Entry& e : entries) {
        if (e.last() < a) continue;
        if (e.first() > b) {
            // Characters left over before this entry have none of their own, so the defaults join
            // in, once at most.
            if (a <= b && !merged) mergeMetrics(out, defaults);
            return d == -1 ? e.first() : d + 1;
        }
        if (!merged && a < e.first()) {
            mergeMetrics(out, defaults);
            merged = true;
        }
        if (useDefaultsForExplicit && e.isExplicit) {
            if (!merged) mergeMetrics(out, defaults);
            merged = true;
            continue;
        }
        mergeMetrics(out, e.metrics);
        d = e.last();
        a = d + 1;
    }
    // No entry starts after b and the defaults are already merged in, so the result holds to the
    // end of the text.
    if (merged) return length;
    if (d < b) mergeMetrics(out, defaults);
    return d + 1;
}

}  // namespace qz
