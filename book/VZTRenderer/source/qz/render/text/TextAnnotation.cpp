// The placement and colour test of an annotation over its laid-out line.
#include "qz/render/text/TextAnnotation.h"

#include <algorithm>

#include "qz/render/text/TextLine.h"

namespace qz {

TextAnnotation::TextAnnotation(int32_t bStart, int32_t bEnd, int32_t tStart, int32_t tEnd,
                               bool isUnder)
    : baseStart(bStart), baseEnd(bEnd), textStart(tStart), textEnd(tEnd), under(isUnder ? 1 : 0) {}

float TextAnnotation::getLineWidth() const {
    return line ? line->getContentRect().width : 0.0f;
}

float TextAnnotation::getLineHeight() const {
    return line ? line->getContentRect().height : 0.0f;
}

float TextAnnotation::getTop() const {
    if (!line) return blockOffset;
    const Rectangle box = line->getBoundingBox(nullptr);
    return std::min(line->getInkTop(), box.top()) + blockOffset;
}

void TextAnnotation::setBlockOffset(float y) {
    blockOffset = under ? y : y - getLineHeight();
}

TextAnnotation::Placement TextAnnotation::getPlacement() const {
    return {inlineOffset, blockOffset, getLineWidth(), getLineHeight()};
}

namespace {

// The first container below the given one, depth first, that shows colour.
bool descendantShowsColour(const Container& container) {
    for (const Container* child : container.getChildren()) {
        if (child != nullptr && (child->usesColor() || descendantShowsColour(*child))) return true;
    }
    return false;
}

}  // namespace

bool TextAnnotation::showsColour() const {
    return line && (line->usesColor() || descendantShowsColour(*line));
}

std::shared_ptr<TextAnnotation> TextAnnotation::splitAt(int32_t baseIndex, int32_t textIndex) {
    auto rest =
        std::make_shared<TextAnnotation>(baseIndex, baseEnd, textIndex, textEnd, under != 0);
    baseEnd = baseIndex - 1;
    textEnd = textIndex - 1;
    return rest;
}

int32_t TextAnnotation::measureRange(int32_t first, int32_t, float, bool) {
    return first - 1;
}

}  // namespace qz
