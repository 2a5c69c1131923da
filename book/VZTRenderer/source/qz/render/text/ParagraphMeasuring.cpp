// The intrinsic widths of a paragraph: laid out greedily at a width no line reaches, its
// unbreakable pieces, its widest line, its indents and sample widths.
#include <algorithm>
#include <vector>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"

namespace qz {

namespace {

constexpr float kMeasureWidth = 100000.0f;
// Record slots the measure fills.
constexpr int kMeasurePiece = 0;
constexpr int kMeasureLine = 1;
constexpr int kMeasureIndents = 2;
constexpr int kMeasureMinimum = 3;
constexpr int kMeasureCluster = 4;

// The pieces between a line's accepted breaks: the widest into the record, and the sum of
// every two neighbours (plus one) as a sample.
void addLinePieces(const std::vector<float>& breaks, IntrinsicWidths& out) {
    float previousPiece = 0;
    float previousBreak = 0;
    for (const float at : breaks) {
        const float piece = at - previousBreak;
        out.setWidth(kMeasurePiece, std::max(out.getWidth(kMeasurePiece), piece));
        out.addSample(static_cast<int32_t>(piece + previousPiece + 1));
        previousPiece = piece;
        previousBreak = at;
    }
}

float measureIndent(const RenderPropertyList* style, qzsdk::PropertyName name, float reference) {
    if (style == nullptr) return 0;
    const qzsdk::PropertyValue v = style->getProperty(name);
    return v.isNumber() ? asMeasure(v, MeasureContext(style, reference)) : 0.0f;
}

}  // namespace

IntrinsicWidths TextLayout::measureParagraph(const MeasureContext&, bool includeBoxSpacing) {
    IntrinsicWidths out;
    if (!glyphs || !characters || characters->empty()) return out;
    if (runs.empty()) prepareAndFormat();
    const auto count = static_cast<int32_t>(characters->size());
    std::vector<std::vector<float>> lines;
    float widest = 0;
    for (int32_t i = 0; i < count;) {
        lines.emplace_back();
        std::vector<float>& breaks = lines.back();
        const FitCallback onBreak = [&breaks](float natural, bool) { breaks.push_back(natural); };
        ParagraphCursor cursor = cursorOver(*this);
        LineBuilder line;
        if (fitLineAtWidth(i, 0, kMeasureWidth, false, onBreak, cursor, line) != kFitted ||
            !line.hasLine()) {
            break;
        }
        widest = std::max(widest, line.getNaturalWidth());
        const int32_t last = lastCharacterOfGlyph(line.lastIndex);
        if (last < i) break;  // no progress: the rest cannot be measured
        i = last + 1;
    }
    out.setWidth(kMeasureLine, widest);
    for (const std::vector<float>& breaks : lines) addLinePieces(breaks, out);
    std::vector<float> samples = out.getSamples();
    std::sort(samples.begin(), samples.end());
    IntrinsicWidths sorted;
    for (const float s : samples) sorted.addSample(s);
    for (int w = 0; w < IntrinsicWidths::kWidthCount; ++w) sorted.setWidth(w, out.getWidth(w));
    out = sorted;
    // The widest cluster: the largest glyph advance of a cluster.
    float cluster = 0;
    for (uint32_t g = 0; g < glyphs->count; ++g) cluster = std::max(cluster, (*glyphs)[g].advance);
    out.setWidth(kMeasureCluster, cluster);

    const float scale = frame ? frame->getScale() : 1.0f;
    const float reference = frame ? frame->getColumnsTotalWidth() : 0.0f;
    const RenderPropertyList* paragraphStyle = style.get();
    const float indents =
        scale * measureIndent(paragraphStyle, qzsdk::qzSymbol("left_indent"), reference) +
        scale * measureIndent(paragraphStyle, qzsdk::qzSymbol("right_indent"), reference) +
        (input ? input->getTextIndent() : 0.0f);
    if (indents < 0) out.setWidth(kMeasureMinimum, indents);
    float third = indents;
    if (includeBoxSpacing && paragraphStyle != nullptr) {
        static constexpr qzsdk::PropertyName kSpacing[] = {
            qzsdk::qzSymbol("padding_left"), qzsdk::qzSymbol("margin_left"),
            qzsdk::qzSymbol("padding_right"), qzsdk::qzSymbol("margin_right")};
        for (const qzsdk::PropertyName name : kSpacing) {
            const qzsdk::PropertyValue v = paragraphStyle->getProperty(name);
            // The low byte of a number's kind is its unit; 2 is a percentage.
            if (v.isNumber() && (v.getKind() & 0xFFu) == 2u) {
                const float p = v.asFloat();
                if (p > 0 && p < 100) third += widest / (100 - p) * p;
            } else if (input) {
                third += input->getBoxEdge(name);
            }
        }
    }
    out.setWidth(kMeasureIndents, third);
    out.setEmptyStructure(true);
    return out;
}

}  // namespace qz
