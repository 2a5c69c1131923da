// The first line of a paragraph that starts with a drop cap: how many lines the drop cap can
// span in the column, a band tall enough for it, the first line laid out beside it, and the
// knockout box that stands where the large characters are so that the following lines run
// around it. A drop cap that cannot be made gives way to a plain first line.
#include <algorithm>
#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/RunLineMetrics.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::qzSymbol;

float paragraphLayoutDriverDropCapRoundedHeight(float h) {
    return std::round(h + 0.0001f);
}

text::LineMeasure paragraphLayoutDriverDropCapMeasureOf(float lineHeight) {
    return text::LineMeasure{paragraphLayoutDriverDropCapRoundedHeight(lineHeight), 0};
}

float capHeightOf(const RenderPropertyList& style) {
    std::shared_ptr<fontaccess::FontInstance> font = style.getFontInfo().getFontInstance();
    return font ? font->getCapHeight() : 0.0f;
}

float descentOf(const RenderPropertyList& style) {
    std::shared_ptr<fontaccess::FontInstance> font = style.getFontInfo().getFontInstance();
    return font ? std::min(font->getDescent(), 0.0f) : 0.0f;
}

float floatProperty(const RenderPropertyList* style, qzsdk::SymbolID name) {
    if (style == nullptr) return 0;
    const qzsdk::PropertyValue v = style->getProperty(name);
    return v.isNumber() ? v.asFloat() : 0.0f;
}

}  // namespace

bool TextLayout::computeDropcapGeometry(float& height, float& extraHeight, int32_t& lines,
                                        int32_t& dropCharacters) const {
    if (input == nullptr || !style) return false;
    dropCharacters = static_cast<int32_t>(input->getDropCapChars());
    lines = static_cast<int32_t>(input->getDropCapLines());
    if (dropCharacters == 0 || lines == 0) return false;
    LineMetrics styleMetrics;
    TextLayoutUtils::computeStyleLineMetrics(styleMetrics, style);
    const float lineHeight = styleMetrics.lineHeight;
    const float capHeight = capHeightOf(*style);
    extraHeight = static_cast<float>(lines - 1) * lineHeight;
    height = capHeight + extraHeight;
    const double fontSize = style->getFontInfo().getFontSize();
    const double third =
        input->getThirdOfContentExtent(frame != nullptr ? frame->getColumnCount() : 1);
    if (capHeight <= 0) {
        // Without a cap height the scale of the drop cap is unbounded: it never fits.
        lines = 1;
    }
    while (lines > 1 && third < (static_cast<double>(height) / capHeight) * fontSize) {
        height -= lineHeight;
        extraHeight -= lineHeight;
        --lines;
    }
    if (lines < 2) dropCharacters = 0;
    return true;
}

std::unique_ptr<TextLine> TextLayout::layoutDropcapLine(bool& outOfSpace, bool breakAnywhereFlag) {
    outOfSpace = false;
    float height = 0;
    float extraHeight = 0;
    int32_t lines = 0;
    int32_t count = 0;
    if (!computeDropcapGeometry(height, extraHeight, lines, count)) {
        return layoutNextLine(outOfSpace, breakAnywhereFlag);
    }
    input->setDropCapLines(static_cast<uint32_t>(lines));
    if (lines < 2) return layoutNextLine(outOfSpace, breakAnywhereFlag);
    const float styleLineHeight = style->getFontInfo().getLineHeight();

    // The drop cap needs a band as tall as the lines it spans; the band only tests the room
    // and selects the column, the first line asks for its own.
    if (frame != nullptr) {
        const text::LineSlot slot = frame->getNextLineSlot(
            currentSlot, paragraphLayoutDriverDropCapMeasureOf(styleLineHeight + extraHeight),
            style, height, false);
        if (slot.width == 0) {
            outOfSpace = true;
            return nullptr;
        }
        if (currentSlot.columnIndex >= 0 && currentSlot.columnIndex != slot.columnIndex) {
            currentSlot.columnIndex = slot.columnIndex;
        }
    }
    const text::LineSlot before = currentSlot;
    // Back to the paragraph's start: the line made is dropped and nothing of it stays counted.
    const auto rewind = [&](std::unique_ptr<TextLine>& line) {
        line.reset();
        nextChar = 0;
        linesLaidOut = 0;
        isDone = false;
        currentSlot = before;
    };
    // The drop cap is given up: the paragraph is prepared again without it.
    const auto giveUp = [&](std::unique_ptr<TextLine>& line) {
        rewind(line);
        lineBreaker.reset();
        runs.clear();
        input->setDropCapLines(1);
        return layoutNextLine(outOfSpace, breakAnywhereFlag);
    };

    std::unique_ptr<TextLine> line = layoutNextLine(outOfSpace, breakAnywhereFlag);
    if (!line) return nullptr;
    const auto length = characters ? static_cast<int32_t>(characters->size()) : 0;
    if (lineMetrics && length > 0) {
        LineMetrics capMetrics;
        lineMetrics->collect(0, std::min(count, length - 1), capMetrics, false);
        if (capMetrics.lineHeight > styleLineHeight && frame != nullptr) {
            const text::LineSlot slot = frame->getNextLineSlot(
                before, paragraphLayoutDriverDropCapMeasureOf(capMetrics.lineHeight + extraHeight),
                style, height, false);
            if (slot.width == 0) {
                rewind(line);
                outOfSpace = true;
                return nullptr;
            }
            if (slot.columnIndex != before.columnIndex) {
                rewind(line);
                currentSlot.columnIndex = slot.columnIndex;
                line = layoutNextLine(outOfSpace, breakAnywhereFlag);
                if (!line) return nullptr;
            }
        }
    }
    if (static_cast<int32_t>(line->lastChar) + 1 < count) return giveUp(line);
    if (count == 0) return line;

    // The width of the drop cap: the runs up to its last glyph, their letter spacing and the
    // margin that the last of them keeps towards the text.
    const bool rightToLeft = typography && typography->rightToLeft;
    int32_t g = (*characters)[static_cast<size_t>(count - 1)].glyph;
    if (g < 0 || !glyphs || static_cast<uint32_t>(g) >= glyphs->count) return line;
    while (static_cast<uint32_t>(g) + 1 < glyphs->count &&
           (*glyphs)[static_cast<uint32_t>(g) + 1].cluster < 0) {
        ++g;
    }
    float boxWidth = 0;
    float spacing = 0;
    float margin = 0;
    const TextRun* previous = nullptr;
    const qzsdk::SymbolID marginSide =
        rightToLeft ? qzSymbol("margin_left") : qzSymbol("margin_right");
    for (const TextRun& run : line->getRuns()) {
        if (run.firstGlyph > g) {
            const bool reversedBeside =
                previous != nullptr && run.bidiLevel == previous->bidiLevel &&
                run.isRightToLeft() != rightToLeft && run.bidiLevel != (rightToLeft ? 1 : 0);
            if (reversedBeside) return giveUp(line);
            break;
        }
        boxWidth += std::max(run.getRight(true) - run.getLeft(true), 0.0f);
        margin = floatProperty(run.getPropertyList().get(), marginSide);
        spacing += run.getLetterSpacing();
        previous = &run;
    }
    GlyphEntry& last = (*glyphs)[static_cast<uint32_t>(g)];
    if (static_cast<uint32_t>(g) + 1 < glyphs->count) {
        last.advance = boxWidth + spacing - last.x;
        last.cellEnd = last.advance;
    }

    const float dropWidth = boxWidth + spacing + margin;
    if (dropWidth <= 0) return line;
    std::shared_ptr<RenderPropertyList> boxStyle = input->createBookPropertyList(frame);
    if (!boxStyle) return line;
    auto box = std::make_unique<DropcapContainer>(boxStyle, count,
                                                  input->getParagraphStartOffset());
    // The box's own property application, under the line's style, gives it the knockout
    // float mode.
    box->applyProperties(line.get(), nullptr);
    box->layout(dropWidth, height - 1,
                Container::getContentRectSize(line.get(), dropWidth, height - 1), nullptr, 0,
                Rectangle{});
    box->setSize(dropWidth, height - 1);
    const float y = line->getHeight() - capHeightOf(*style) + descentOf(*style);
    const float x = rightToLeft && frame != nullptr
                        ? frame->getChildMarginRect(line.get()).width - dropWidth
                        : 0.0f;
    box->offsetPosition(x, y);
    line->addChild(box.release());
    return line;
}

}  // namespace qz
