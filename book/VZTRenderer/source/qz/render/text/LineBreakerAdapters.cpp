// The total-fit breaker's cluster source, hyphenation points and line sink over a paragraph's
// text layout.
#include "qz/render/text/LineBreakerAdapters.h"

#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"

namespace qz {

ParagraphClusterSource::ParagraphClusterSource(TextLayout& layout, bool hangingPunctuation)
    : layout_(layout), hanging_(hangingPunctuation) {}

bool ParagraphClusterSource::nextCluster(BreakerCluster&) {
    return false;
}

ParagraphHyphenPoints::ParagraphHyphenPoints(TextLayout& layout)
    : layout_(layout), automatic_(true) {}
ParagraphHyphenPoints::~ParagraphHyphenPoints() = default;

void ParagraphHyphenPoints::pointsIn(int32_t, int32_t, std::vector<HyphenPoint>&) {}

TextLayoutLineSink::TextLayoutLineSink(TextLayout& layout, Build build)
    : layout_(layout), build_(std::move(build)) {}

std::unique_ptr<TextLine> TextLayoutLineSink::buildBrokenLine(const BrokenLine&, text::LineSlot&,
                                                              const Justifier*) {
    return nullptr;
}

std::unique_ptr<ParagraphLineBreaker> createLineBreaker(TextLayout&, float) {
    return nullptr;
}
bool collectParagraphCandidates(ParagraphLineBreaker&, TextLayout&, bool) {
    return false;
}
void addParagraphHyphenation(ParagraphLineBreaker&, TextLayout&) {}

}  // namespace qz
