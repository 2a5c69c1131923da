// Text lines: their runs, nested elements and annotations, ellipsis truncation, placement in a
// line slot, baselines and vertical extents, run rectangles, the positions of characters,
// colours and backgrounds.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/fonts/Font.h"
#include "qz/fonts/RunFontInfo.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/ImageManager.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/document/DocumentRender.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

namespace {

// The document renderer of the page the container is on, else the one its parents reach.
const DocumentRender* rendererOf(const Container& container) {
    const Container* page = container.getPageRoot();
    return page != nullptr ? page->getDocumentRender() : container.getDocumentRender();
}

// Whether the renderer's interaction state asks hit tests and ranges for whole units.
bool wholeUnitsAsked(const Container& container) {
    constexpr uint32_t kWholeUnitsOption = 8;
    const DocumentRender* renderer = rendererOf(container);
    return renderer != nullptr && (renderer->getInteractionOptions() & kWholeUnitsOption) != 0;
}

// Whether range rectangles take the line's ink box, trimmed by half the space above the cap
// height, instead of the extents of the runs they cover.
bool inkBoxRanges(const Container& container) {
    if (rendererOf(container) == nullptr) return false;
    const auto context = container.getViewportContext();
    return context && context->layoutSettings && context->layoutSettings->isFeatureEnabled();
}

}  // namespace

TextLine::TextLine(std::shared_ptr<const RenderPropertyList> style) : Container(std::move(style)) {}

TextLine::TextLine(std::shared_ptr<RenderParagraph> para,
                   std::shared_ptr<const RenderPropertyList> style, int32_t index, float base,
                   qzsdk::SymbolID align, int32_t mode)
    : Container(std::move(style)),
      paragraph(std::move(para)),
      baseline(base),
      alignment(align),
      baselineMode(mode),
      lineIndex(index) {
    setStateFlag(kTextKindFlag, false);
    if (paragraph) setElementId(this, paragraph->elementId());
}

TextLine::~TextLine() {
    if (!paragraph) return;
    std::vector<InlineObjectRecord>& records = paragraph->inlineObjects;
    // A container its record still owns goes back to the paragraph's owner, never deleted here.
    for (InlineObjectRecord& record : records) {
        Container* held = record.container.get();
        if (held == nullptr || held->getParent() != this) continue;
        releaseChild(held).release();  // NOLINT: the record keeps owning it
        held->setParent(record.attachedTo);
    }
    if (keepNestedElements || !nestedElements) return;
    // Nested elements whose placeholder is in this line are handed back to their records.
    std::vector<Container*> handBack;
    for (Container* child : getChildren()) {
        if (child != nullptr && nestedElements->count(child->getElementId()) != 0) {
            handBack.push_back(child);
        }
    }
    for (Container* child : handBack) {
        const int32_t charIndex = nestedElements->at(child->getElementId());
        auto record =
            std::find_if(records.begin(), records.end(), [&](const InlineObjectRecord& r) {
                return static_cast<int32_t>(r.key) == charIndex && !r.container;
            });
        if (record == records.end()) continue;  // nobody takes it back: the line deletes it
        record->container = releaseChild(child);
        child->setParent(record->attachedTo);
        child->setPositionOffset(0, 0);
    }
}

// Runs and characters ---------------------------------------------------------------------

void TextLine::appendRun(const TextRun& run) {
    runs.emplace_back(run, nullptr);
    runs.back().updateGlyphRange();
}

void TextLine::finishRuns() {
    for (TextRun& run : runs) {
        run.line = this;
        run.updateGlyphRange();
    }
}

const TextRun* TextLine::findRun(int32_t charIndex) const {
    for (const TextRun& run : runs) {
        if (charIndex >= run.firstChar && charIndex <= run.lastChar) return &run;
    }
    return nullptr;
}

bool TextLine::hasNonObjectCharacter() const {
    if (!characters) return false;
    for (uint32_t c = firstChar; c <= lastChar && c < characters->size(); ++c) {
        if ((*characters)[c].codePoint != TextRun::kObjectReplacement) return true;
    }
    return false;
}

bool TextLine::allCharactersDetached() const {
    if (firstChar > lastChar) return true;
    for (uint32_t c = firstChar; c <= lastChar; ++c) {
        if (!characters || !characters->at(c).has(kDetachedObject)) return false;
    }
    return true;
}

namespace {

// Gives every run of every text line inside the container the link target.
void propagateLink(Container* container, const qzsdk::PropertyValue& link) {
    if (container == nullptr) return;
    if (auto* line = dynamic_cast<TextLine*>(container)) {
        for (TextRun& run : line->getRuns()) {
            if (!run.style) continue;
            auto own = run.style->clone(true);
            own->setProperty(textsym::kLinkTo, link, true);
            run.style = std::move(own);
        }
    }
    for (Container* child : container->getChildren()) propagateLink(child, link);
}

}  // namespace

void TextLine::addNestedElement(Container* element, int32_t charIndex,
                                std::shared_ptr<const RenderPropertyList> /*style*/) {
    if (element == nullptr) return;
    if (!nestedElements) nestedElements = std::make_unique<std::map<uint32_t, int32_t>>();
    std::vector<Container*> pending{element};
    while (!pending.empty()) {
        Container* c = pending.back();
        pending.pop_back();
        (*nestedElements)[c->getElementId()] = charIndex;
        for (Container* child : c->getChildren()) pending.push_back(child);
    }
    element->setParent(this);
    addChild(element);
    if (const TextRun* run = findRun(charIndex); run != nullptr && run->style) {
        const qzsdk::PropertyValue link = run->style->getProperty(textsym::kLinkTo);
        if (!link.isUnset() && !(link == qzsdk::PropertyValue::InvalidSymbol)) {
            propagateLink(element, link);
        }
    }
}

std::pair<int32_t, bool> TextLine::findNestedElementPosition(uint32_t elementId) const {
    if (!nestedElements) return {0, false};
    const auto it = nestedElements->find(elementId);
    if (it == nestedElements->end()) return {0, false};
    return {it->second, true};
}

namespace {

void setAbsolute(BoxEdges& edges, int side, float value) {
    edges.setSide(side, value, BoxEdges::kSet | BoxEdges::kPixels);
}

}  // namespace

void TextLine::moveBy(float dx, float dy, int16_t column) {
    BoxEdges& offsets = mutablePositionOffsets();
    setAbsolute(offsets, BoxEdges::kLeft, offsets.getNumber(BoxEdges::kLeft) + dx);
    const float top = offsets.getNumber(BoxEdges::kTop) + dy;
    setAbsolute(offsets, BoxEdges::kTop, top);
    setAbsolute(offsets, BoxEdges::kBottom, top + getHeight());
    columnIndex = column;
}

void TextLine::setBottom(float y) {
    BoxEdges& offsets = mutablePositionOffsets();
    setAbsolute(offsets, BoxEdges::kBottom, y);
    setAbsolute(offsets, BoxEdges::kTop, y - getHeight());
}

void TextLine::updateVisibleContentFlag(bool hasInk) {
    bool visible = hasInk;
    if (!visible && getPropertyList()) {
        visible = TextLayoutUtils::hasBoxDecoration(*getPropertyList());
    }
    for (const TextRun& run : runs) {
        if (visible) break;
        if (run.style) visible = TextLayoutUtils::hasBoxDecoration(*run.style);
    }
    visibleContent = visible ? 1 : 0;
}

// Ellipsis ---------------------------------------------------------------------------------

namespace {

struct Ellipsis {
    uint32_t glyph = 0;
    float advance = 0;  // of one glyph
    int count = 0;      // 1 ellipsis glyph, or 3 full stops
};

bool pickEllipsis(fontaccess::FontInstance& font, Ellipsis& out) {
    const uint32_t ellipsis = font.getGlyphIndex(font.getEllipsisChar());
    if (ellipsis != 0) {
        out = {ellipsis, font.getAdvance(ellipsis), 1};
        return true;
    }
    const uint32_t stop = font.getGlyphIndex('.');
    if (stop != 0) {
        out = {stop, font.getAdvance(stop), 3};
        return true;
    }
    return false;
}

}  // namespace

void TextLine::truncateWithEllipsis(float availableWidth, float defaultLineHeight) {
    if (!glyphs || !characters) return;
    while (!runs.empty()) {
        TextRun& run = runs.back();
        run.setVerticalMetrics(defaultLineHeight);
        const auto font = run.getFontInstance();
        Ellipsis e;
        if (!font || !pickEllipsis(*font, e)) return;
        const float width = e.advance * static_cast<float>(e.count);
        float reach = run.getRight(true) + width;
        int32_t lastKept = run.lastGlyph;
        while (reach > availableWidth && lastKept >= run.firstGlyph && lastKept >= 0) {
            reach -= (*glyphs)[static_cast<uint32_t>(lastKept)].advance;
            --lastKept;
        }
        if (lastKept < run.firstGlyph || run.firstGlyph < 0 || run.getGlyphCount() <= 0) {
            runs.pop_back();
            continue;
        }
        // The cut character: the last of the kept glyph's cluster, less trailing white space.
        int32_t cutChar = run.lastChar;
        for (int32_t c = run.firstChar; c <= run.lastChar; ++c) {
            const int32_t g = characters->at(static_cast<size_t>(c)).glyph;
            if (g >= 0 && g <= lastKept) cutChar = c;
        }
        while (cutChar > run.firstChar &&
               u_isUWhiteSpace(static_cast<UChar32>(characters->at(cutChar).codePoint))) {
            --cutChar;
        }
        lastKept = TextLayoutUtils::GlyphCluster(cutChar, *characters, *glyphs).lastGlyph();
        // The glyph array is shared with the paragraph's other lines: the ellipsis goes into
        // this line's own copy, so that no other line sees its glyphs change.
        auto own = std::make_shared<GlyphEntryVector>(*glyphs);
        const uint32_t at = static_cast<uint32_t>(lastKept) + 1;
        const uint32_t tail = own->count - std::min(own->count, at);
        own->reserveEntries(own->count + static_cast<uint32_t>(e.count));
        for (uint32_t k = tail; k > 0; --k) {
            (*own)[at + static_cast<uint32_t>(e.count) + k - 1] = (*own)[at + k - 1];
        }
        own->count += static_cast<uint32_t>(e.count);
        const GlyphEntry* previous = &(*own)[static_cast<uint32_t>(lastKept)];
        for (int k = 0; k < e.count; ++k) {
            GlyphEntry& g = (*own)[at + static_cast<uint32_t>(k)];
            g = GlyphEntry();
            g.x = previous->x - previous->offsetMain + previous->advance;
            g.y = previous->y - previous->offsetCross;
            g.advance = e.advance;
            g.naturalAdvance = e.advance;
            g.glyphId = static_cast<int32_t>(e.glyph);
            g.cluster = -1;
            previous = &g;
        }
        // Glyph indices after the insertion move on by the ellipsis; the cut cluster's
        // characters map onto the ellipsis glyphs.
        auto ownChars = std::make_shared<UnicodeEntryArray>(*characters);
        for (UnicodeEntry& c : *ownChars) {
            if (c.glyph >= static_cast<int32_t>(at)) c.glyph += e.count;
        }
        for (int32_t c = cutChar + 1; c <= run.lastChar; ++c) (*ownChars)[c].glyph = -1;
        setGroupMapping(*ownChars, *own, cutChar, cutChar,
                        std::min(lastKept, static_cast<int32_t>(at)),
                        static_cast<int32_t>(at) + e.count - 1);
        (*ownChars)[cutChar].glyph =
            TextLayoutUtils::GlyphCluster(cutChar, *characters, *glyphs).firstGlyph();
        glyphs = own;
        characters = ownChars;
        for (TextRun& r : runs) {
            r.glyphs = glyphs;
            r.characters = characters;
        }
        run.setLastChar(cutChar);
        run.lastGlyph = static_cast<int32_t>(at) + e.count - 1;
        run.setVerticalMetrics(defaultLineHeight);
        lastChar = static_cast<uint32_t>(cutChar);
        setSize(reach, getHeight());
        return;
    }
}

// Baselines and vertical extents --------------------------------------------------------------

float TextLine::getBaseline() const {
    return isCentral() ? baseline + getHeight() / 2 : baseline;
}

float TextLine::getDescent() const {
    return getHeight() - getBaseline();
}

float TextLine::paragraphFontSize() const {
    const auto& style = getPropertyList();
    if (!style) return 0;
    const auto font = style->getFontInfo().getFontInstance();
    return font ? font->getSize() : 0.0f;
}

float TextLine::getBaselinePosition(uint32_t tag) const {
    const auto& style = getPropertyList();
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    const float position =
        font ? font->getBaselinePosition(static_cast<uint32_t>(paragraphScript), tag, true) : 0.0f;
    return getDescent() - position;
}

float TextLine::getRunBaselineOffset(const TextRun& run) const {
    const TextRun& r = resolvedRun(const_cast<TextRun&>(run));
    float base = 0;
    if (isCentral()) {
        base = getDescent();
        if (!r.isUpright()) base += (r.getFontAscent() + r.getFontDescent()) * 0.5f;
    } else {
        const auto font = r.getFontInstance();
        const uint32_t tag =
            font ? font->getDefaultBaseline(static_cast<uint32_t>(r.script), true) : 0;
        const float own =
            font ? font->getBaselinePosition(static_cast<uint32_t>(r.script), tag, true) : 0.0f;
        base = getBaselinePosition(tag) + own;
    }
    return base + r.getBaselineStyleShift() - r.raise;
}

float TextLine::getRunBaselineOffsetAt(int32_t charIndex) const {
    const TextRun* run = findRun(charIndex);
    return run != nullptr ? getRunBaselineOffset(*run) : getDescent();
}

float TextLine::getRunTop(const TextRun& run) const {
    const float b = getRunBaselineOffset(run);
    if (run.isObjectRun()) return b;
    if (run.isUpright()) return b - run.getFontSize() / 2;
    return b - run.getFontAscent();
}

float TextLine::getRunBottom(const TextRun& run) const {
    const float b = getRunBaselineOffset(run);
    if (run.isObjectRun()) return b + run.objectHeight;
    if (run.isUpright()) return b + run.getFontSize() / 2;
    return b - run.getFontDescent();
}

float TextLine::getRunDepth(const TextRun& run) const {
    return getDescent() - getRunBaselineOffset(run);
}

float TextLine::getNegativeRunOffset(const TextRun& run) const {
    const float offset = getRunBaselineOffset(run);
    return offset < 0 ? -offset : 0.0f;
}

void TextLine::setLineMetrics(const LineMetrics& merged) {
    capHeight = merged.capHeight;
    if (baselineMode == 1) return;
    const auto& style = getPropertyList();
    if (style) baseline += std::max(style->getFontInfo().getHalfLeading(), 0.0f);
}

void TextLine::computeExtents() {
    float top = FLT_MAX;
    float bottom = -FLT_MAX;
    const float descent = getDescent();
    for (const TextRun& run : runs) {
        if (dropCapChars > 0 && run.lastChar < dropCapChars) continue;
        const float s = getRunBaselineOffset(run) - descent;
        inkAscent = std::max(inkAscent, run.ascent - s);
        inkDescent = std::min(inkDescent, run.descent - s);
        top = std::min(top, getRunTop(run));
        bottom = std::max(bottom, getRunBottom(run));
    }
    top = std::max(top, 0.0f);
    bottom = std::min(bottom, getHeight());
    top = placeAnnotations(top);
    extentsRect =
        Rectangle{getContentOffsetX(), top + getContentOffsetY(), getWidth(), bottom - top};
}

float TextLine::raiseForTop(const TextRun& run, float target) const {
    const float d = getRunDepth(run);
    if (run.isObjectRun()) return target - d;
    return target - d - run.getAlignTop(isCentral());
}

float TextLine::raiseForBottom(const TextRun& run, float target) const {
    const float d = getRunDepth(run);
    if (run.isObjectRun()) return target - d + run.getObjectAlignOffset();
    return target - d - run.getAlignBottom(isCentral());
}

namespace {

float paragraphTextTop(const RenderPropertyList* style, bool central) {
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font) return 0;
    return central ? font->getSize() * 0.5f : font->getAscent();
}

float paragraphTextBottom(const RenderPropertyList* style, bool central) {
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font) return 0;
    return central ? -font->getSize() * 0.5f : font->getDescent();
}

float paragraphMiddle(const RenderPropertyList* style, bool central) {
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font || central) return 0;
    return font->getXHeight() * 0.5f;
}

}  // namespace

float TextLine::raiseForTextTop(const TextRun& run) const {
    const float value = paragraphTextTop(getPropertyList().get(), isCentral()) - getRunDepth(run);
    if (run.isObjectRun()) return value + run.getObjectAlignOffset() - run.getTextTop() + run.raise;
    return value - run.getAlignTop(isCentral());
}

float TextLine::raiseForTextBottom(const TextRun& run) const {
    const float value =
        paragraphTextBottom(getPropertyList().get(), isCentral()) - getRunDepth(run);
    if (run.isObjectRun()) {
        return value + run.getObjectAlignOffset() - run.getTextBottom() + run.raise;
    }
    return value - run.getAlignBottom(isCentral());
}

float TextLine::raiseForCenter(const TextRun& run) const {
    const float value =
        paragraphMiddle(getPropertyList().get(), isCentral()) - getRunDepth(run) - run.getMiddle();
    if (run.isObjectRun()) return value + run.getObjectAlignOffset() + run.raise;
    return value;
}

float TextLine::raiseForObject(const TextRun& run) const {
    return run.isObjectRun() ? run.getObjectAlignOffset() : 0.0f;
}

// Positions and geometry --------------------------------------------------------------------

float TextLine::getRunLeft(const TextRun& run, bool withBox) const {
    return getMarginLeft() + getPaddingLeft() + run.getLeft(withBox);
}

float TextLine::getRunsWidth(bool withBox) const {
    if (runs.empty()) return 0;
    float l = FLT_MAX;
    float r = -FLT_MAX;
    for (const TextRun& run : runs) {
        l = std::min(l, run.getLeft(withBox));
        r = std::max(r, run.getRight(withBox));
    }
    return r - l;
}

namespace {

Rectangle runRect(const TextLine& line, const TextRun& run, float a, float d) {
    const float x = line.getRunLeft(run, true);
    const float width = std::round(run.getRight(true) - run.getLeft(true) + 1);
    const float marginTop = line.getMarginTop();
    const float borderHeight = line.getBorderBoxHeight();
    const float baselineY = marginTop + borderHeight - line.getBaseline();
    const float top = std::max(baselineY - a, marginTop);
    const float bottom = std::min(baselineY - d, marginTop + borderHeight);
    return Rectangle{x, top, width, std::round(bottom - top)};
}

}  // namespace

Rectangle TextLine::getRunRectInLine(const TextRun& run) const {
    return runRect(*this, run, inkAscent, inkDescent);
}

Rectangle TextLine::getRunRect(const TextRun& run, const LineMetrics& metrics) const {
    return runRect(*this, run, metrics.ascent, metrics.descent);
}

Rectangle TextLine::getRunHighlightRect(size_t index) const {
    const TextRun& run = runs.at(index);
    // A run of a tall drop cap is highlighted over the drop cap's box.
    std::vector<Rectangle> dropCap;
    const uint32_t first = static_cast<uint32_t>(run.firstChar) + paragraphStartOffset;
    const uint32_t last = static_cast<uint32_t>(run.lastChar) + paragraphStartOffset;
    Rectangle rect;
    if (getDropcapRangeRect(first, last, dropCap, false) != first && !dropCap.empty()) {
        rect = dropCap.front();
        rect.x += getContentOffsetX();
    } else {
        rect = getRunRectInLine(run);
    }
    if (!(resolvedRun(const_cast<TextRun&>(run)).letterSpacing > 0)) return rect;
    if (run.firstChar == dropCapChars && dropCapChars > 0) return rect;
    if (index > 0) {
        const float gap = run.getLeft(true) - runs[index - 1].getRight(true);
        rect.x -= gap / 2;
        rect.width += gap / 2;
    }
    if (index + 1 < runs.size()) {
        const float gap = runs[index + 1].getLeft(true) - run.getRight(true);
        rect.width += gap / 2;
    }
    return rect;
}

Rectangle TextLine::getRunHighlightRectFor(const TextRun* run) const {
    for (size_t i = 0; i < runs.size(); ++i) {
        if (&runs[i] == run) return getRunHighlightRect(i);
    }
    return Rectangle();
}

bool TextLine::getCaretPoint(Point& out, int32_t charIndex) const {
    if (charIndex < 0 || static_cast<uint32_t>(charIndex) > lastChar || !characters || !glyphs) {
        return false;
    }
    const int32_t g = characters->at(static_cast<size_t>(charIndex)).glyph;
    if (g < 0 || static_cast<uint32_t>(g) >= glyphs->count) {
        throw std::out_of_range("glyph index outside the glyph array");
    }
    float x = (*glyphs)[static_cast<uint32_t>(g)].x;
    if ((*glyphs)[static_cast<uint32_t>(g)].cluster != charIndex && !runs.empty()) {
        for (int32_t k = runs.front().firstGlyph; k <= runs.back().lastGlyph; ++k) {
            if (k >= 0 && static_cast<uint32_t>(k) < glyphs->count &&
                (*glyphs)[static_cast<uint32_t>(k)].cluster == charIndex) {
                x = (*glyphs)[static_cast<uint32_t>(k)].x;
            }
        }
    }
    out = Point{x, getRunBaselineOffsetAt(charIndex)};
    return true;
}

void TextLine::extendToLineEnd(Rectangle& rect) const {
    if ((hyphenHistory & 1) != 0 && !runs.empty()) rect.width = getWidth() - rect.x;
}

size_t TextLine::findLevelGroupEnd(size_t first, size_t last) const {
    size_t end = first;
    const uint8_t level = runs.at(first).bidiLevel;
    for (size_t i = first + 1; i < last && i < runs.size(); ++i) {
        if (runs[i].bidiLevel < level) break;
        if (runs[i].bidiLevel == level) end = i;
    }
    return end;
}

int32_t TextLine::hitTestCharacter(const Point& point, bool wholeUnits) const {
    if (runs.empty() || !glyphs || !characters) return -1;
    const float x = point.x;
    int32_t found = -1;
    for (const TextRun& run : runs) {
        for (int32_t g = std::max(run.firstGlyph, 0);
             found < 0 && g <= run.lastGlyph && static_cast<uint32_t>(g) < glyphs->count; ++g) {
            const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
            if (x < e.x || x >= e.x + e.advance) continue;
            int32_t k = g;
            while (k > run.firstGlyph && (*glyphs)[static_cast<uint32_t>(k)].cluster < 0) --k;
            found = std::clamp((*glyphs)[static_cast<uint32_t>(k)].cluster, run.firstChar,
                               run.lastChar);
        }
        if (found >= 0) break;
    }
    if (found < 0) found = hitTestByVisualOrder(x);
    if (wholeUnits) return found;
    const int32_t floor = runs.front().firstChar;
    while (found > floor && u_isUWhiteSpace(static_cast<UChar32>(
                                characters->at(static_cast<size_t>(found)).codePoint))) {
        --found;
    }
    return found;
}

bool TextLine::hitTestPoint(const Point& point, qzsdk::Position& out) const {
    const int32_t c = hitTestCharacter(point, wholeUnitsAsked(*this));
    if (c < 0) return false;
    out = positionOf(c);
    return true;
}

bool TextLine::hitTestPointWithOptions(const Point& point, qzsdk::Position& outStart,
                                       qzsdk::Position& outEnd) const {
    qzsdk::Position at;
    return hitTestPoint(point, at) && getNestedElementBoundary(at, outStart, outEnd);
}

qzsdk::Position TextLine::getDeepestEndPosition(const Container* container) {
    if (container == nullptr) return qzsdk::Position();
    if (!container->getChildren().empty() && container->getChildren().back() != nullptr) {
        return getDeepestEndPosition(container->getChildren().back());
    }
    return container->getEndPosition();
}

bool TextLine::getNestedElementBoundary(const qzsdk::Position& position, qzsdk::Position& outStart,
                                        qzsdk::Position& outEnd) const {
    const int32_t c = charIndexOf(position);
    if (c < 0 || !characters || !glyphs) return false;
    const CharacterGroup group = findGroupOfCharacter(c, *characters, *glyphs);
    if (group.firstChar < 0 || group.lastChar < 0) return false;
    outStart = positionOf(group.firstChar);
    outEnd = positionOf(group.lastChar);
    for (const Container* child : getChildren()) {
        if (child == nullptr) continue;
        const auto& childStyle = child->getPropertyList();
        if (child->getContentType() != 0) {
            const bool combined =
                childStyle && childStyle->getProperty(qzsdk::qzSymbol("text_combine")) ==
                                  qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("all"));
            if (!combined) continue;
        }
        if (childStyle && childStyle->getProperty(qzsdk::qzSymbol("qz.classification")) ==
                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("math"))) {
            continue;
        }
        if (child->getChildren().empty()) continue;
        const auto place = findNestedElementPosition(child->getElementId());
        if (place.second && place.first == group.lastChar) {
            outStart = outEnd = getDeepestEndPosition(child);
            break;
        }
    }
    return true;
}

std::pair<float, float> TextLine::measureRange(int32_t first, int32_t last,
                                               bool keepTrailingSpace) const {
    if (!glyphs || !characters || first > last) return {0, 0};
    if (!keepTrailingSpace) {
        while (last >= first && u_isUWhiteSpace(static_cast<UChar32>(
                                    characters->at(static_cast<size_t>(last)).codePoint))) {
            --last;
        }
    }
    float l = FLT_MAX;
    float r = -FLT_MAX;
    for (int32_t c = first; c <= last; ++c) {
        const TextLayoutUtils::GlyphCluster cluster(c, *characters, *glyphs);
        for (int32_t g = cluster.firstGlyph(); g <= cluster.lastGlyph(); ++g) {
            const GlyphEntry& e = (*glyphs)[static_cast<uint32_t>(g)];
            l = std::min(l, e.x);
            r = std::max(r, e.x + e.advance);
        }
    }
    if (r < l) return {0, 0};
    return {l, r - l};
}

void TextLine::getRectsForRange(uint32_t startOffset, uint32_t endOffset,
                                std::vector<Rectangle>& out) const {
    getRectsForRange(startOffset, endOffset, out, wholeUnitsAsked(*this));
}

void TextLine::getRectsForRange(uint32_t startOffset, uint32_t endOffset,
                                std::vector<Rectangle>& out, bool wholeUnits) const {
    if (runs.empty()) return;
    const uint32_t f = paragraphStartOffset;
    const uint32_t firstOffset = static_cast<uint32_t>(charIndexOf(getStartPosition())) + f;
    const uint32_t lastOffset = static_cast<uint32_t>(charIndexOf(getEndPosition())) + f;
    startOffset = std::max(startOffset, firstOffset);
    const bool pastEnd = endOffset > lastOffset;
    endOffset = std::min(endOffset, lastOffset);
    startOffset = getDropcapRangeRect(startOffset, endOffset, out, wholeUnits);
    if (endOffset < startOffset) return;
    const int32_t startChar = static_cast<int32_t>(startOffset - f);
    const int32_t endChar = static_cast<int32_t>(endOffset - f);
    // The runs taken: a final run of another direction made only of white space is left out.
    size_t from = 0;
    size_t to = 0;
    bool any = false;
    for (size_t i = 0; i < runs.size() && runs[i].firstChar <= endChar; ++i) {
        const TextRun& run = runs[i];
        if (static_cast<uint32_t>(run.lastChar) == lastChar && i > 0 &&
            run.bidiLevel != runs[i - 1].bidiLevel) {
            bool blank = true;
            for (int32_t c = run.firstChar; c <= run.lastChar && blank; ++c) {
                blank = u_isUWhiteSpace(static_cast<UChar32>(
                            characters->at(static_cast<size_t>(c)).codePoint)) != 0;
            }
            if (blank) break;
        }
        if (run.firstChar <= startChar) from = i;
        to = i;
        any = true;
    }
    if (!any) return;
    std::vector<Rectangle> kept;
    for (size_t i = from; i <= to;) {
        const size_t groupEnd = findLevelGroupEnd(i, to + 1);
        const int32_t a = std::max(startChar, runs[i].firstChar);
        const int32_t b = std::min(endChar, runs[groupEnd].lastChar);
        const bool keep =
            wholeUnits || (groupEnd + 1 < runs.size() && runs[groupEnd + 1].isObjectRun());
        const auto [x, width] = measureRange(a, b, keep);
        if (keep || width != 0) kept.push_back(Rectangle{x, 0, width, 0});
        i = groupEnd + 1;
    }
    if (kept.empty()) return;
    if (pastEnd) extendToLineEnd(kept.back());
    if (inkBoxRanges(*this)) {
        const float e = baselineMode != 1 && capHeight > 0 ? (inkAscent - capHeight) * 0.5f : 0.0f;
        for (Rectangle& rect : kept) {
            rect.y = getInkTop() + e;
            rect.height = inkAscent - inkDescent - e;
        }
        applyTallLineRule(kept);
        out.insert(out.end(), kept.begin(), kept.end());
        return;
    }
    // The vertical extent of the runs taken.
    const float h = getHeight();
    float top = FLT_MAX;
    float bottom = -FLT_MAX;
    for (size_t i = from; i <= to; ++i) {
        const TextRun& run = runs[i];
        const float b = getRunBaselineOffset(run);
        if (run.isObjectRun()) {
            top = std::min(top, std::min(b, 0.0f));
            bottom = std::max(bottom, std::max(h, b + run.objectHeight));
        } else if (run.baselineStyleShift != 0 || run.raise != 0 ||
                   (run.baselineStyle != 0 && run.baselineStyle != runsym::kNull &&
                    run.baselineStyle != runsym::kNormal)) {
            top = std::min(top, b - run.getTextTop());
            bottom = std::max(bottom, b - run.getTextBottom());
        } else {
            top = std::min(top, 0.0f);
            bottom = std::max(bottom, h);
        }
    }
    for (Rectangle& rect : kept) {
        if (bottom >= top) {
            rect.y = top;
            rect.height = bottom - top;
        }
    }
    applyTallLineRule(kept);
    out.insert(out.end(), kept.begin(), kept.end());
}

void TextLine::applyTallLineRule(std::vector<Rectangle>& rects) const {
    const TextLayout* layout = paragraph ? paragraph->layout() : nullptr;
    if (layout == nullptr || !layout->lineMetrics || rects.empty()) return;
    LineMetrics merged;
    layout->lineMetrics->collect(static_cast<int32_t>(firstChar), static_cast<int32_t>(lastChar),
                                 merged, true);
    const float b = merged.lineHeight;
    const float h = getHeight();
    if (!(b > 0) || !(h > 1.66f * b)) return;
    float t = 0;
    if (isCentral()) {
        t = getDescent() - 0.5f * b;
    } else {
        const float y = getBaselinePosition(0);
        const float textTop = y - merged.ascent;
        const float depth = y - merged.descent;
        const float below = h - textTop;
        if (below > depth && depth - b < 0.001f) {
            t = 0;
        } else if (below - b < 0.001f) {
            t = h - b;
        } else {
            t = (textTop + depth) * 0.5f - 0.5f * b;
        }
    }
    for (Rectangle& rect : rects) {
        rect.y = t;
        rect.height = b;
    }
}

int32_t TextLine::hitTestByVisualOrder(float x) const {
    if (runs.empty() || visualOrder.empty()) return -1;
    const auto edgeChar = [&](const TextRun& run, bool startForEven) {
        const bool odd = run.isRightToLeft();
        return (startForEven != odd) ? run.firstChar : run.lastChar;
    };
    const TextRun& lastRun = runs.at(static_cast<size_t>(visualOrder.back()));
    if (x >= lastRun.getRight(false)) return edgeChar(lastRun, false);
    const TextRun& firstRun = runs.at(static_cast<size_t>(visualOrder.front()));
    if (x < firstRun.getLeft(false)) return edgeChar(firstRun, true);
    for (int32_t index : visualOrder) {
        const TextRun& run = runs.at(static_cast<size_t>(index));
        if (run.getRight(false) > x) return edgeChar(run, true);
    }
    return edgeChar(lastRun, false);
}

}  // namespace qz

namespace qz {

// Container operations and positions ----------------------------------------------------------

void TextLine::removeAllChildren(bool deleteThem) {
    nestedElements.reset();
    Container::removeAllChildren(deleteThem);
}

qzsdk::Position TextLine::positionOf(int32_t charIndex) const {
    return qzsdk::Position(
        getElementId(),
        qzsdk::ElementOffset::scalar(static_cast<uint32_t>(charIndex) + paragraphStartOffset));
}

int32_t TextLine::charIndexOf(const qzsdk::Position& position) const {
    if (position.getElementID() != getElementId()) return -1;
    for (uint32_t c = firstChar; c <= lastChar; ++c) {
        if (position.getElementOffset() == qzsdk::ElementOffset::scalar(c + paragraphStartOffset)) {
            return static_cast<int32_t>(c);
        }
    }
    return -1;
}

std::pair<qzsdk::Position, qzsdk::Position> TextLine::getPositionRange() const {
    // The start and the length of the line.
    return {
        positionOf(static_cast<int32_t>(firstChar)),
        qzsdk::Position(getElementId(), qzsdk::ElementOffset::scalar(lastChar - firstChar + 1))};
}

bool TextLine::isStorylineContent() const {
    return !allCharactersDetached() && Container::isStorylineContent();
}

qzsdk::Position TextLine::getStartPosition() const {
    for (uint32_t c = firstChar; c <= lastChar && characters && c < characters->size(); ++c) {
        if (!(*characters)[c].has(kDetachedObject)) return positionOf(static_cast<int32_t>(c));
    }
    return positionOf(static_cast<int32_t>(firstChar));
}

qzsdk::Position TextLine::getEndPosition() const {
    if (characters) {
        for (int64_t c = lastChar; c >= static_cast<int64_t>(firstChar); --c) {
            if (static_cast<size_t>(c) < characters->size() &&
                !(*characters)[static_cast<size_t>(c)].has(kDetachedObject)) {
                return positionOf(static_cast<int32_t>(c));
            }
        }
    }
    return positionOf(static_cast<int32_t>(lastChar));
}

bool TextLine::isSelectionEnabled() const {
    const auto& style = getPropertyList();
    if (!style) return true;
    const qzsdk::PropertyValue v = style->getProperty(qzsdk::qzSymbol("selection"));
    if (v.isUnset()) return true;
    return v.isSymbol() && v.getPayload() == qzsdk::qzSymbol("enabled");
}

int64_t TextLine::estimateMemoryUsage() const {
    int64_t total = Container::estimateMemoryUsage() + static_cast<int64_t>(sizeof(TextLine));
    if (lastChar > firstChar) {
        total += static_cast<int64_t>(lastChar - firstChar) *
                 static_cast<int64_t>(sizeof(UnicodeEntry) + sizeof(GlyphEntry));
    }
    total += static_cast<int64_t>(runs.capacity() * sizeof(TextRun));
    for (const TextRun& run : runs) {
        if (run.style) total += run.style->estimateMemoryUse();
    }
    return total;
}

int TextLine::getDirectionAt(const qzsdk::Position& position) const {
    const int32_t c = charIndexOf(position);
    if (const TextRun* run = c >= 0 ? findRun(c) : nullptr) return run->isRightToLeft() ? 1 : 0;
    return Container::getDirectionAt(position);
}

const UnicodeEntry* TextLine::getCharacterEntryAt(int32_t charIndex) const {
    if (!characters || charIndex < 0 || static_cast<size_t>(charIndex) >= characters->size()) {
        return nullptr;
    }
    if (static_cast<uint32_t>(charIndex) < firstChar ||
        static_cast<uint32_t>(charIndex) > lastChar) {
        return nullptr;
    }
    return &(*characters)[static_cast<size_t>(charIndex)];
}

bool TextLine::isPositionInRun(const qzsdk::Position& position, const TextRun& run) const {
    const int32_t c = charIndexOf(position);
    return c >= run.firstChar && c <= run.lastChar;
}

qzsdk::Position TextLine::getNearestPrintablePosition(const qzsdk::Position& position,
                                                      bool backwards) const {
    const int32_t start = charIndexOf(position);
    if (start < 0 || !characters) return qzsdk::Position();
    const int32_t step = backwards ? -1 : 1;
    const int32_t stop =
        backwards ? static_cast<int32_t>(firstChar) : static_cast<int32_t>(lastChar);
    for (int32_t c = start;; c += step) {
        if (u_isprint(static_cast<UChar32>(characters->at(static_cast<size_t>(c)).codePoint))) {
            return positionOf(c);
        }
        if (c == stop) break;
    }
    return qzsdk::Position();
}

std::pair<float, float> TextLine::getBackgroundSize(qzsdk::SymbolID origin) const {
    float width = 0;
    if (origin == qzsdk::qzSymbol("border_bounds")) {
        width = getBorderBoxWidth() + 1;
    } else if (origin == qzsdk::qzSymbol("margin_bounds")) {
        width = getBorderBoxWidth() + getMarginLeft() + getMarginRight() + 1;
    } else if (origin == qzsdk::qzSymbol("content_bounds")) {
        width = getWidth() + 1;
    } else {
        width = getBorderBoxWidth() + 1 - getBorderLeft() - getBorderRight();
    }
    return {width, inkAscent - inkDescent};
}

namespace {

// The loader of the book image resource a value names, made through the image manager of the
// container's document renderer; none without a resource or a manager.
std::shared_ptr<VariableQualityImage> imageLoaderFor(const Container& container,
                                                     const qzsdk::PropertyValue& value) {
    if (!(value.isSymbol() || value.isParameter()) || value.asUnsignedInt() == 0) return nullptr;
    const DocumentRender* renderer = rendererOf(container);
    std::shared_ptr<ImageManager> manager = renderer ? renderer->getImageManager() : nullptr;
    if (!manager) return nullptr;
    const qzsdk::SymbolID resource = value.asUnsignedInt();
    const qzsdk::SymbolID format = manager->getResourceFormat(resource);
    return std::make_shared<VariableQualityImage>(std::move(manager), resource, format,
                                                  container.isAccessibleToSelection(), 1.0);
}

}  // namespace

void TextLine::prepareBackground() {
    using qzsdk::qzSymbol;
    const auto& own = getPropertyList();
    qzsdk::SymbolID origin = qzSymbol("padding_bounds");
    if (own) {
        const qzsdk::PropertyValue v = own->getProperty(qzSymbol("background_origin"));
        if (v.isSymbol()) origin = v.getPayload();
    }
    const RenderPropertyList* paragraphStyle =
        paragraph && paragraph->properties() ? paragraph->properties().get() : nullptr;
    auto lineFill = std::make_unique<BackgroundImageFill>();
    if (paragraphStyle != nullptr && lineFill->resolve(getBackgroundSize(origin), paragraphStyle,
                                                       getOrientation(), false, origin)) {
        setBackgroundFill(std::move(lineFill));
    }
    // Readers index the list by run: it is rebuilt, never appended to.
    runBackgrounds.clear();
    for (const TextRun& run : runs) {
        std::unique_ptr<RunBackground> entry;
        const Rectangle rect = getRunRectInLine(run);
        BackgroundImageFill fill;
        if (run.style && fill.resolve({rect.width, rect.height}, run.style.get(), run.quarterTurns,
                                      true, runsym::kNull)) {
            auto image =
                imageLoaderFor(*this, run.style->getProperty(runsym::kTextBackgroundImage));
            if (image) entry.reset(new RunBackground{std::move(image), fill});
        }
        runBackgrounds.push_back(std::move(entry));
    }
}

const RunBackground* TextLine::getRunBackground(size_t runIndex) const {
    if (runIndex >= runBackgrounds.size() || !runBackgrounds[runIndex]) return nullptr;
    const RunBackground* entry = runBackgrounds[runIndex].get();
    if (entry->image) entry->image->setSelectionAccessible(isAccessibleToSelection());
    return entry;
}

void TextLine::detachImageLoaders() {
    for (const auto& entry : runBackgrounds) {
        if (entry && entry->image) entry->image->detach();
    }
    Container::detachImageLoaders();
}

void TextLine::updateImageLoaders(int a, int b, int c) {
    const DocumentRender* renderer = rendererOf(*this);
    const auto state = renderer ? renderer->getRenderingState() : nullptr;
    for (const auto& entry : runBackgrounds) {
        if (entry && entry->image) entry->image->updateQuality(state, a, b);
    }
    Container::updateImageLoaders(a, b, c);
}

// Placement ------------------------------------------------------------------------------------

LayoutResult TextLine::layoutContent(const std::shared_ptr<LayoutContext>& /*context*/) {
    return LayoutResult();
}

void TextLine::placeInSlot(const text::LineSlot& slot, bool isFirstLine, bool isLastLine) {
    Rectangle band{slot.x, slot.y, slot.width, slot.height};
    if (band.width < 0) {
        band.x += band.width;
        band.width = -band.width;
    }
    if (band.height < 0) {
        band.y += band.height;
        band.height = -band.height;
    }
    setLayoutState(kLayoutNew);
    setAvailableDimensions(band.width, band.height);
    if (getWidth() == 0 && getHeight() == 0) setSizeFields(band.width, band.height);
    columnIndex = static_cast<int16_t>(slot.columnIndex & 0xFFFF);
    if (slot.isFootnote) isFootnote = 1;
    if (slot.narrowed) setStateFlag(kTextKindFlag, true);
    hyphenHistory = slot.hyphenHistory;

    const RenderParagraph* p = paragraph.get();
    BoxEdges& margin = getMutableMargin();
    setAbsolute(margin, BoxEdges::kTop, isFirstLine && p ? p->spaceBefore : 0.0f);
    setAbsolute(margin, BoxEdges::kBottom, isLastLine && p ? p->spaceAfter : 0.0f);
    BoxEdges& offsets = mutablePositionOffsets();
    setAbsolute(offsets, BoxEdges::kTop, band.y - margin.getNumber(BoxEdges::kTop));
    setAbsolute(offsets, BoxEdges::kBottom,
                band.y + band.height + margin.getNumber(BoxEdges::kBottom));

    const float indent = isFirstLine && p ? p->textIndent : 0.0f;
    const float leftShare = paragraphRightToLeft ? 0.0f : indent;
    const float rightShare = paragraphRightToLeft ? indent : 0.0f;
    const float marginLeft = p ? p->margins.getNumber(BoxEdges::kLeft) : 0.0f;
    const float marginRight = p ? p->margins.getNumber(BoxEdges::kRight) : 0.0f;
    BoxEdges& padding = getMutablePadding();
    const float paddingLeft = (p ? p->leftIndent : 0.0f) - marginLeft + leftShare;
    const float paddingRight = (p ? p->rightIndent : 0.0f) - marginRight + rightShare;
    setAbsolute(padding, BoxEdges::kLeft, paddingLeft);
    setAbsolute(padding, BoxEdges::kRight, paddingRight);
    setAbsolute(margin, BoxEdges::kLeft, marginLeft);
    setAbsolute(margin, BoxEdges::kRight, marginRight);
    setAbsolute(offsets, BoxEdges::kLeft, band.x - paddingLeft - marginLeft);
    setAvailableDimensions(getAvailableWidth() + paddingLeft + paddingRight,
                           getAvailableHeight() + padding.getNumber(BoxEdges::kTop) +
                               padding.getNumber(BoxEdges::kBottom));
}

// Colours -------------------------------------------------------------------------------------

namespace {

uint32_t opaque(uint32_t c) {
    return c < 0x1000000u ? (c | 0xFF000000u) : c;
}

uint32_t colorValue(const qzsdk::PropertyValue& v, uint32_t fallback) {
    if (!v.isNumber()) return fallback;
    return v.isFloat() ? v.asUnsignedInt() : v.getPayload();
}

uint32_t themed(const RenderPropertyList& style, uint32_t color) {
    const std::shared_ptr<IColorTheme> theme = style.getColorTheme();
    return theme ? themeAdaptColor(*theme, color, style.getContextSetting()) : color;
}

}  // namespace

uint32_t TextLine::getThemedColor(const RenderPropertyList& style, uint32_t color,
                                  qzsdk::PropertyName property) {
    return themed(style, opaque(colorValue(style.getProperty(property), color)));
}

uint32_t TextLine::getLinkColor(const RenderPropertyList& style,
                                const std::set<int32_t>* visitedLinks, uint32_t fallback) {
    const qzsdk::PropertyValue target = style.getProperty(textsym::kLinkTo);
    if (target.isUnset() || target == qzsdk::PropertyValue::InvalidSymbol) return fallback;
    const bool visited = visitedLinks != nullptr &&
                         visitedLinks->count(static_cast<int32_t>(target.getPayload())) != 0;
    constexpr qzsdk::PropertyName kVisitedStyle = qzsdk::qzSymbol("link_visited_style");
    constexpr qzsdk::PropertyName kUnvisitedStyle = qzsdk::qzSymbol("link_unvisited_style");
    const qzsdk::PropertyName which = visited ? kVisitedStyle : kUnvisitedStyle;
    const qzsdk::PropertyValue linkStyle = style.getProperty(which);
    const auto list = linkStyle.getKind() == qzsdk::PropertyValue::kPropertyList
                          ? linkStyle.asPropertyList()
                          : nullptr;
    if (!list) {
        // Without a link style the theme's own link colours apply.
        const std::shared_ptr<IColorTheme> theme = style.getColorTheme();
        if (!theme) return fallback;
        return visited ? theme->getColor2() : theme->getColor3();
    }
    const qzsdk::PropertyValue color = list->getProperty(qzsdk::qzSymbol("text_color"));
    if (!color.isNumber()) return fallback;
    return themed(style, opaque(colorValue(color, fallback)));
}

namespace {
// The debug flag that shows links in their plain text colour.
constexpr uint32_t kLinkDebugFlag = 256;
}  // namespace

uint32_t TextLine::getLinkColor(const RenderPropertyList& style, const DocumentRender* renderer,
                                uint32_t fallback) {
    if (renderer != nullptr && isDebugFlagEnabled(kLinkDebugFlag)) return fallback;
    return getLinkColor(style, renderer != nullptr ? renderer->getVisitedLinks() : nullptr,
                        fallback);
}

// Range bounds and white space at the line's end ---------------------------------------------

int32_t TextLine::getRangeBounds(int32_t start, int32_t count, Rectangle* outRect,
                                 bool keepTrailingSpace, float* outAscent,
                                 float* outCapHeight) const {
    if (runs.empty() || start < runs.front().firstChar || start > runs.back().lastChar) return 0;
    count = std::min(count, runs.back().lastChar - start + 1);
    if (count <= 0) return 0;
    if (outRect != nullptr) {
        const auto [x, width] = measureRange(start, start + count - 1, keepTrailingSpace);
        outRect->x = x;
        outRect->width = width;
        float ascent = 0;
        float cap = 0;
        for (const TextRun& run : runs) {
            if (run.lastChar < start || run.firstChar > start + count - 1) continue;
            ascent = std::max(ascent, run.ascent);
            cap = std::max(cap, run.getCapHeight());
        }
        if (outAscent != nullptr) *outAscent = ascent;
        if (outCapHeight != nullptr) *outCapHeight = cap;
    }
    return count;
}

float TextLine::getCharacterLeft(int32_t charIndex) const {
    Rectangle r;
    getRangeBounds(charIndex, 1, &r, true);
    return r.x;
}

float TextLine::getCharacterRight(int32_t charIndex) const {
    Rectangle r;
    getRangeBounds(charIndex, 1, &r, true);
    return r.x + r.width;
}

std::pair<float, float> TextLine::getCharacterSpan(int32_t first, int32_t last) const {
    return {getCharacterLeft(first), getCharacterRight(last)};
}

uint32_t TextLine::getDropcapRangeRect(uint32_t start, uint32_t end, std::vector<Rectangle>& out,
                                       bool keepTrailingSpace) const {
    if (!paragraph || paragraph->dropCapChars == 0 || paragraph->dropCapLines < 2) return start;
    const uint32_t first = paragraphStartOffset;
    const uint32_t last = first + paragraph->dropCapChars - 1;
    if (start < first || start > last) return start;
    const Container* dropCap = nullptr;
    for (const Container* child : getChildren()) {
        if (child != nullptr && child->getContentType() == 21) dropCap = child;
    }
    if (dropCap == nullptr) return start;
    Rectangle box = dropCap->getBoundingBox(this);
    box.y = 0;
    box.height += getHeight() - capHeightOfParagraph() + 1.0f;
    const uint32_t e = std::min(end, last);
    const auto [x, width] = measureRange(static_cast<int32_t>(start - first),
                                         static_cast<int32_t>(e - first), keepTrailingSpace);
    box.x = x;
    box.width = width;
    out.push_back(box);
    return e + 1;
}

bool TextLine::isOverflowingWhitespace(int32_t charIndex) const {
    if (charIndex < static_cast<int64_t>(firstChar) || charIndex > static_cast<int64_t>(lastChar))
        return false;
    const UnicodeEntry* entry = getCharacterEntryAt(charIndex);
    if (entry == nullptr || !u_isUWhiteSpace(static_cast<UChar32>(entry->codePoint))) return false;
    std::vector<Rectangle> dropCap;
    const uint32_t offset = static_cast<uint32_t>(charIndex) + paragraphStartOffset;
    Rectangle rect;
    if (getDropcapRangeRect(offset, offset, dropCap, true) != offset && !dropCap.empty()) {
        rect = dropCap.front();
    } else {
        getRangeBounds(charIndex, 1, &rect, true);
    }
    if (rect.width == 0) return true;
    const Container* root = getRootContainer();
    if (root == nullptr || root == this) root = this;
    const Rectangle mapped = transformRectToAncestor(this, root, rect);
    const Rectangle page = root->getContentRect();
    return mapped.right() > page.right() + 0.001f;
}

qzsdk::Position TextLine::getVisibleEndPosition() const {
    int32_t c = charIndexOf(getEndPosition());
    while (c > static_cast<int32_t>(firstChar) && isOverflowingWhitespace(c)) --c;
    return positionOf(c);
}

float TextLine::capHeightOfParagraph() const {
    if (!paragraph || !paragraph->properties()) return capHeight;
    const auto font = paragraph->properties()->getFontInfo().getFontInstance();
    return font ? font->getCapHeight() : capHeight;
}

// Annotations ---------------------------------------------------------------------------------

void TextLine::addAnnotation(std::shared_ptr<TextAnnotation> annotation) {
    if (!annotations)
        annotations = std::make_unique<std::vector<std::shared_ptr<TextAnnotation>>>();
    annotations->push_back(std::move(annotation));
}

std::vector<std::vector<Rectangle>> TextLine::getAnnotationRects() const {
    std::vector<std::vector<Rectangle>> out;
    if (!annotations) return out;
    for (const auto& a : *annotations) {
        const TextAnnotation::Placement p = a ? a->getPlacement() : TextAnnotation::Placement{};
        out.push_back({Rectangle{p.inlineOffset, p.blockOffset, p.width, p.height}});
    }
    return out;
}

float TextLine::placeAnnotations(float top) const {
    if (!annotations || annotations->empty()) return top;
    const auto hasFlag = [&](int32_t c, uint32_t flag) {
        const UnicodeEntry* e = getCharacterEntryAt(c);
        return e != nullptr && e->has(flag);
    };
    // The edge of the base runs on the annotation's side: the highest run top above the text,
    // the lowest run top plus its em size below it.
    const auto edgeOf = [&](const TextAnnotation& a) {
        float edge = a.isUnder() ? -FLT_MAX : FLT_MAX;
        for (const TextRun& run : runs) {
            if (run.lastChar < a.getBaseStart() || run.firstChar > a.getBaseEnd()) continue;
            const float runTop = getRunTop(run);
            edge =
                a.isUnder() ? std::max(edge, runTop + run.getFontSize()) : std::min(edge, runTop);
        }
        return edge;
    };
    size_t groupStart = 0;
    float groupUnder = -FLT_MAX;
    float groupOver = FLT_MAX;
    for (size_t i = 0; i < annotations->size(); ++i) {
        TextAnnotation* a = (*annotations)[i].get();
        if (a == nullptr) continue;
        const float edge = edgeOf(*a);
        if (!hasFlag(a->getBaseStart(), kAnnotationBase)) {
            if (std::fabs(edge) != FLT_MAX) a->setBlockOffset(edge);
        } else {
            if (hasFlag(a->getBaseStart(), kAnnotationGroupStart)) {
                groupStart = i;
                groupUnder = -FLT_MAX;
                groupOver = FLT_MAX;
            }
            if (a->isUnder()) {
                groupUnder = std::max(groupUnder, edge);
            } else {
                groupOver = std::min(groupOver, edge);
            }
            if (hasFlag(a->getBaseEnd(), kAnnotationGroupEnd) || i + 1 == annotations->size()) {
                for (size_t k = groupStart; k <= i; ++k) {
                    TextAnnotation* member = (*annotations)[k].get();
                    if (member == nullptr || !hasFlag(member->getBaseStart(), kAnnotationBase))
                        continue;
                    const float shared = member->isUnder() ? groupUnder : groupOver;
                    if (std::fabs(shared) != FLT_MAX) member->setBlockOffset(shared);
                }
                groupStart = i + 1;
                groupUnder = -FLT_MAX;
                groupOver = FLT_MAX;
            }
        }
        top = std::min(top, a->getTop());
    }
    return top;
}

// Properties, colours and the content the line belongs to ------------------------------------

void TextLine::applyProperties(Container* parent,
                               const std::shared_ptr<RenderPropertyList>& /*style*/) {
    if (getLayoutState() != kLayoutNew && parent == getParent()) return;
    if (getLayoutState() == kLayoutNew) setLayoutState(kLayoutRunning);
    setParentAndStyle(parent, nullptr);
    const auto& own = getPropertyList();
    const qzsdk::PropertyValue visibility =
        own ? own->getProperty(qzsdk::qzSymbol("visibility")) : qzsdk::PropertyValue::True;
    setStateFlag(kVisible, visibility.isUnset() || !(visibility == qzsdk::PropertyValue::False));
    setStateFlag(kSpacingFromWidth, false);
    if (own) {
        if (auto image = imageLoaderFor(*this, own->getProperty(runsym::kTextBackgroundImage))) {
            setImageLoader(std::move(image));
        }
    }
    applyWritingMode();
}

namespace {

bool isGray(uint32_t c) {
    const uint32_t r = (c >> 16) & 0xFF;
    const uint32_t g = (c >> 8) & 0xFF;
    const uint32_t b = c & 0xFF;
    return r == g && g == b;
}

bool drawsLine(const RenderPropertyList& style, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue v = style.getProperty(name);
    return !v.isUnset() && !(v.isSymbol() && v.getPayload() == textsym::kNone);
}

}  // namespace

namespace {

// Whether an inline box of the tree below the node, drawn on the line, is filled with a colour
// that is not a gray: its fill_color, else a text_background_color that is set.
bool boxesShowColour(InlineStyleNode& node, const TextLine& line) {
    if (node.end < line.firstChar || line.lastChar < node.start) return false;
    if (node.style && TextLayoutUtils::hasBoxDecoration(*node.style) &&
        !node.getLineSegments(line).groups.empty()) {
        const RenderPropertyList& style = *node.style;
        const qzsdk::PropertyValue fill = style.getProperty(runsym::kFillColor);
        const qzsdk::PropertyValue background = style.getProperty(textsym::kTextBackgroundColor);
        if (fill.isNumber()) {
            if (!isGray(TextLine::getThemedColor(style, 0xFF000000u, runsym::kFillColor))) {
                return true;
            }
        } else if (background.isNumber() &&
                   !isGray(TextLine::getThemedColor(style, 0xFF000000u,
                                                    textsym::kTextBackgroundColor))) {
            return true;
        }
    }
    for (const auto& child : node.children) {
        if (child && boxesShowColour(*child, line)) return true;
    }
    return false;
}

InlineStyleNode* rootNodeOf(const std::vector<TextRun>& runs) {
    for (const TextRun& run : runs) {
        InlineStyleNode* node = run.inlineStyleNode;
        while (node != nullptr && node->parent != nullptr) node = node->parent;
        if (node != nullptr) return node;
    }
    return nullptr;
}

}  // namespace

bool TextLine::usesColor() const {
    if (!isVisible() || !hasVisibleContent() || runs.empty()) return false;
    using qzsdk::qzSymbol;
    if (const auto loader = getImageLoader(); loader && !loader->isGray()) return true;
    if (InlineStyleNode* root = rootNodeOf(runs); root && boxesShowColour(*root, *this)) {
        return true;
    }
    const DocumentRender* renderer = rendererOf(*this);
    static constexpr qzsdk::PropertyName kBoxColours[] = {
        qzSymbol("border_color"),       qzSymbol("border_color_top"),
        qzSymbol("border_color_right"), qzSymbol("border_color_bottom"),
        qzSymbol("border_color_left"),  qzSymbol("outline_color"),
        qzSymbol("fill_color"),
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (!run.style) continue;
        const RenderPropertyList& style = *run.style;
        const qzsdk::PropertyValue visibility = style.getProperty(qzSymbol("visibility"));
        if (visibility == qzsdk::PropertyValue::False) continue;
        const auto font = run.getFontInstance();
        if (font && font->getFont() != nullptr && font->getFont()->hasColorTables()) return true;
        const uint32_t text = run.getTextColor();
        if (!isGray(text) || !isGray(run.getStrokeColor())) return true;
        const uint32_t link = getLinkColor(style, renderer, text);
        if (!isGray(link)) return true;
        const std::pair<bool, qzsdk::PropertyName> lines[] = {
            {run.isUnderlined(), qzSymbol("underline_color")},
            {drawsLine(style, qzSymbol("overline")), qzSymbol("overline_color")},
            {run.isStruckThrough(), qzSymbol("strikethrough_color")},
        };
        for (const auto& [drawn, colour] : lines) {
            if (drawn && !isGray(getThemedColor(style, link, colour))) return true;
        }
        for (qzsdk::PropertyName colour : kBoxColours) {
            const qzsdk::PropertyValue v = style.getProperty(colour);
            if (v.isNumber() && !isGray(getThemedColor(style, 0xFF000000u, colour))) return true;
        }
        const RunBackground* background =
            i < runBackgrounds.size() ? runBackgrounds[i].get() : nullptr;
        if (background && background->image && !background->image->isGray()) return true;
    }
    if (annotations) {
        for (const auto& a : *annotations) {
            if (a && a->showsColour()) return true;
        }
    }
    return false;
}

bool TextLine::hasPlainBorders() const {
    if (!Container::hasPlainBorders()) return false;
    using qzsdk::qzSymbol;
    static constexpr qzsdk::PropertyName kLines[] = {qzSymbol("underline"), qzSymbol("overline"),
                                                     qzSymbol("strikethrough")};
    for (const TextRun& run : runs) {
        if (!run.style) continue;
        if (run.style->getProperty(qzSymbol("visibility")) == qzsdk::PropertyValue::False) continue;
        for (qzsdk::PropertyName name : kLines) {
            const qzsdk::PropertyValue v = run.style->getProperty(name);
            if (v.isSymbol() &&
                (v.getPayload() == qzSymbol("dashed") || v.getPayload() == qzSymbol("dotted"))) {
                return false;
            }
        }
    }
    return true;
}

void TextLine::addToContentAt(TextContent& content, size_t index) {
    keepNestedElements = 1;
    content.addChildAt(this, index);
}

bool TextLine::usesModelWordIteration(const Container* container) {
    const Container* parent = container ? container->getParent() : nullptr;
    if (parent == nullptr || parent->getContentType() != 18 || !parent->getPropertyList()) {
        return false;
    }
    const qzsdk::PropertyValue v =
        parent->getPropertyList()->getProperty(qzsdk::qzSymbol("word_iteration_type"));
    return v.isSymbol() && v.getPayload() == qzsdk::qzSymbol("model");
}

Rectangle TextLine::getBackgroundRect() const {
    using qzsdk::qzSymbol;
    qzsdk::SymbolID origin = qzSymbol("padding_bounds");
    if (const auto& style = getPropertyList()) {
        const qzsdk::PropertyValue v = style->getProperty(qzSymbol("background_origin"));
        if (v.isSymbol()) origin = v.getPayload();
    }
    const auto [width, height] = getBackgroundSize(origin);
    Rectangle rect{getMarginRect(getParent(), getParent() != nullptr).x,
                   getInkTop() + getMarginTop(), width, height};
    const RenderParagraph* p = paragraph.get();
    const float marginLeft = p ? p->margins.getNumber(BoxEdges::kLeft) : 0.0f;
    if (origin == qzSymbol("border_bounds")) {
        rect.x += marginLeft;
    } else if (origin == qzSymbol("content_bounds") || origin == qzSymbol("padding_bounds") ||
               origin == qzSymbol("null")) {
        if (origin == qzSymbol("content_bounds") && p) {
            rect.x += p->padding.getNumber(BoxEdges::kLeft);
        }
        rect.x += getBorderLeft() + marginLeft;
        rect.y += getBorderTop();
    }
    return rect;
}

}  // namespace qz
