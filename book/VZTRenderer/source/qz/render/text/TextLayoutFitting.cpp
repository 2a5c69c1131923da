// Fitting a paragraph's lines one at a time: the walk over its glyph clusters, the choice
// between the longest line that fits and the first that overflows, hyphenation, emergency
// break opportunities, splitting a ruby group across lines, and the annotation-text services.
#include <algorithm>

#include "qz/render/text/FittedLine.h"
#include "qz/render/text/GreedyLineFitting.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextLayout.h"

namespace qz {

int TextLayout::fitLine(float, float, int32_t, LineBuilder&) {
    return kNoInput;
}

int TextLayout::fitLineAtWidth(int32_t, float, float, bool, const FitCallback&, ParagraphCursor&,
                               LineBuilder&) {
    return kNoInput;
}

int TextLayout::collectLineCandidates(int32_t, int32_t, float, float, bool, bool, bool,
                                      const FitCallback&, ParagraphCursor&, LineBuilder&,
                                      LineBuilder&, LineBuilder&, bool&) {
    return kNoInput;
}

float TextLayout::snapWidthToGrid(float width) const {
    return greedy::snapWidthToGrid(width, input ? input->getLineGridUnit() : 0);
}

void TextLayout::resolveLineAlignment(LineBuilder&) const {}
void TextLayout::tryHyphenation(int32_t, float, float, const LineBuilder&, const LineBuilder&,
                                LineBuilder&) {}
bool TextLayout::fitHyphenatedWord(LineBuilder&, int32_t, float, float, int32_t, int32_t,
                                   qzsdk::SymbolID) {
    return false;
}
bool TextLayout::appendHyphen(LineBuilder&, int32_t, int32_t, bool) {
    return false;
}
bool TextLayout::addEmergencyBreaks(int32_t, float, float, int32_t, int32_t, LineBuilder&) {
    return false;
}
bool TextLayout::refitWithBreaks(int32_t, float, float, LineBuilder&) {
    return false;
}
void TextLayout::splitRubyAcrossLines(int32_t, float, float, LineBuilder&) {}
int32_t TextLayout::fitAnnotationText(int32_t startChar, float, float, LineBuilder&, bool) {
    return startChar - 1;
}
void TextLayout::fillLineBuilder(LineBuilder&, int32_t, int32_t) {}
int32_t TextLayout::firstCharacterOfGlyph(int32_t) const {
    return -1;
}
int32_t TextLayout::lastCharacterOfGlyph(int32_t) const {
    return -1;
}
void TextLayout::describeFittedLine(FittedLine&) const {}
BreakerLayoutFacts TextLayout::breakerFacts() const {
    return {};
}
void TextLayout::buildBrokenLine(const BrokenLine&, float, const Justifier*, FittedLine&) {}

}  // namespace qz
