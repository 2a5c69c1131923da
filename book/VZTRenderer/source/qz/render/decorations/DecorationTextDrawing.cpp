// Decorations drawn with the page's text: glosses and shared-highlight marks with their own
// laid-out text, and highlights filled under the glyphs of each line they fall on.
#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/Icon.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/DecorationDrawing.h"
#include "qz/render/decorations/GlossItems.h"
#include "qz/render/resources/GlossMetrics.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/layout/IDocument.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Draws the decorations that depend on text. One entry walks a decoration map and draws crowd
// marks and glosses from the text wrappers and rectangles their items hold, mapped through the
// caller's transform. The other takes a single container, finds the highlight records of its page
// that overlap it, fills their share of the container and hands the text colours back as ranges.
// Wrappers are shared state, so each is used under its item's lock, while highlight overlap is
// decided on position ids and only then turned into character offsets.
constexpr int kMarkedTextLineType = 19;
constexpr int kMarkedVectorType = 4;
constexpr uint32_t kLowConfidenceIcon = 23;

// Drops the top byte, so 0xFF102030 is set as 0x102030, and lays the text out again;
// drawCrowdMarks therefore measures only after this call.
void setWrapperTextColor(__TextWrapper& wrapper, uint32_t color) {
    wrapper.setProperty(qzsdk::qzSymbol("text_color"),
                        qzsdk::PropertyValue::fromUnsignedInt(color & 0xFFFFFFu));
    wrapper.layout();
}

// Strokes an open line through three points with the colour and width the canvas already has, so
// the caller sets both first.
void strokeSegments(__AbstractCanvas& canvas, float x0, float y0, float x1, float y1, float x2,
                    float y2) {
    canvas.newPath();
    canvas.moveTo(x0, y0);
    canvas.lineTo(x1, y1);
    canvas.lineTo(x2, y2);
    canvas.stroke();
}

void drawCrowdMarks(__AbstractCanvas& canvas, const DecorationMapCrowdMarkItem& item,
                    const IColorTheme& theme, const GenericMatrix33<double>& transform) {
    const uint32_t color = theme.getColor4();
    // The lock is not used by name but must stay in scope: it keeps the wrapper held until the
    // function returns.
    auto [wrapper, lock] = item.lockedTextWrapper();
    bool first = true;
    for (const RectInfo& label : item.getLabelRects()) {
        const Rectangle k = Rectangle::transform(label.rect, transform);
        const bool horizontal = label.horizontal;
        float start = horizontal ? k.x : k.y;
        float length = k.width;
        if (first && wrapper) {
            setWrapperTextColor(*wrapper, color);
            float cw = 0.0f;
            float ch = 0.0f;
            measureWrappedText(*wrapper, cw, ch);
            if (horizontal) {
                // The caption is centred on the line: with y at 200 and a text height of 12 it is
                // drawn from 194.
                wrapper->drawAt(canvas, k.x, k.y - ch / 2, false, true);
            } else {
                wrapper->drawAt(canvas, k.x - 2.5f, k.y, false, true);
            }
            // The dashes begin where the caption ends: start 100 and length 300 with a caption 80
            // wide leave a line from 180 of length 220.
            start += cw;
            length -= cw;
        }
        // Cleared even when there is no wrapper, since the caption belongs to the first rectangle
        // alone.
        first = false;
        const int x = static_cast<int>(horizontal ? start : k.x);
        const int y = static_cast<int>(horizontal ? k.y : start);
        strokeDashedLine(canvas, x, y, horizontal, static_cast<int>(length), 2, 5, 5, color, 1.0f,
                         1);
    }
}

void drawGloss(__AbstractCanvas& canvas, const DecorationMapTalvenItem& item,
               const IColorTheme& theme, const GenericMatrix33<double>& transform) {
    auto [wrapper, lock] = item.lockedTextWrapper();
    const Rectangle gloss = Rectangle::transform(item.getGlossRect(), transform);
    if (wrapper) {
        setWrapperTextColor(*wrapper, theme.getColor5());
        wrapper->drawAt(canvas, gloss.x, gloss.y, false, true);
    }
    // The connector pen is set inside this save, so the restore below drops it before the icon and
    // the next item are drawn.
    canvas.save();
    const uint32_t connector = theme.getColor6();
    canvas.setColor(connector);
    canvas.setStrokeColor(connector);
    canvas.setLineWidth(static_cast<float>(item.getConnectorLineWidth()));
    for (const Rectangle& r : item.getConnectors()) {
        const Rectangle m = Rectangle::transform(r, transform);
        // Follows the bottom edge and then climbs at 45 degrees to the top right corner: a
        // rectangle at (10, 20), 50 by 6, gives (10, 26), (54, 26), (60, 20).
        strokeSegments(canvas, m.x, m.y + m.height, m.x + m.width - m.height, m.y + m.height,
                       m.x + m.width, m.y);
    }
    const Rectangle box = Rectangle::transform(item.getGlossBox(), transform);
    // The mirror image of a connector, falling from the top left corner and then following the
    // bottom: a box at (60, 20), 40 by 6, gives (60, 20), (66, 26), (100, 26).
    strokeSegments(canvas, box.x, box.y, box.x + box.height, box.y + box.height, box.x + box.width,
                   box.y + box.height);
    canvas.restore();
    if (item.isLowConfidence()) {
        drawBuiltinIcon(canvas, transform, item.getIconRect(), kLowConfidenceIcon);
    }
}

// The element offsets [first, last] of the record on the line; false when the record's ends
// cannot be placed on it.
bool highlightRangeOnLine(const TextLine& line, const PositionSpan& record,
                          qzsdk::IBookPositionInfo& info, uint32_t& first, uint32_t& last) {
    // The line counts characters from its paragraph's start while the record uses element offsets:
    // a base of 100 with characters 20 to 59 covers 120 to 159.
    const uint32_t base = line.paragraphStartOffset;
    const uint32_t lineStart = base + line.firstChar;
    const uint32_t lineEnd = base + line.lastChar;
    const uint32_t element = line.positionOf(static_cast<int32_t>(line.firstChar)).getElementID();
    unsigned startId = 0;
    unsigned endId = 0;
    unsigned lineStartId = 0;
    unsigned lineEndId = 0;
    // A lookup returns 0 on success; if any of the four ends has no id, the record is left off
    // this line.
    if (info.getPIDForPosition(line.getStartPosition(), lineStartId) != 0 ||
        info.getPIDForPosition(line.getEndPosition(), lineEndId) != 0 ||
        info.getPIDForPosition(record.first, startId) != 0 ||
        info.getPIDForPosition(record.last, endId) != 0) {
        return false;
    }
    // Offsets compare only within one element. A record that begins in another element must begin
    // no later than the line, and then covers it from its start; the end is handled the same way
    // below.
    first = lineStart;
    if (record.first.getElementID() == element) {
        first = record.first.getElementOffset().value();
    } else if (startId > lineStartId) {
        return false;
    }
    last = lineEnd;
    if (record.last.getElementID() == element) {
        last = record.last.getElementOffset().value();
    } else if (endId < lineEndId) {
        return false;
    }
    // Clamps to the line: offsets 110 to 130 on a line of 120 to 159 become 120 to 130, while a
    // record ending at 115 leaves last below first and is refused.
    first = std::max(first, lineStart);
    last = std::min(last, lineEnd);
    return last >= first;
}

}  // namespace

void drawTextDecorations(__AbstractCanvas& canvas, const DecorationInfoMap* map,
                         const std::shared_ptr<IColorTheme>& theme,
                         const GenericMatrix33<double>& transform) {
    if (map == nullptr || map->getItemList().empty() || !theme) return;
    if (canvas.graphicsContext().type() == AbstractGC::kOpenGL) return;
    for (const auto& item : map->getItemList()) {
        // The two item types are siblings, so the order of the casts does not matter; items of
        // other types pass through undrawn.
        if (const auto* marks = dynamic_cast<const DecorationMapCrowdMarkItem*>(item.get())) {
            drawCrowdMarks(canvas, *marks, *theme, transform);
        } else if (const auto* gloss = dynamic_cast<const DecorationMapTalvenItem*>(item.get())) {
            drawGloss(canvas, *gloss, *theme, transform);
        }
    }
}

void renderHighlights(__AbstractCanvas& canvas, const Container& container,
                      std::vector<HighlightTextColor>& colors) {
    const int type = container.getContentType();
    // The cheap type test comes first, so other containers never reach the page lookup and the
    // decoration map.
    if (type != kMarkedTextLineType && type != kMarkedVectorType) return;
    auto* page = dynamic_cast<RenderDocPage*>(container.getRootContainer());
    DocumentRender* renderer = page != nullptr ? page->getDocumentRender() : nullptr;
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    const auto storage = document != nullptr ? StyleStorage::get(document, false) : nullptr;
    if (!storage) return;
    const std::shared_ptr<DecorationInfoMapImpl> map = page->buildDecorationMap();
    if (!map || map->getItemList().empty() || document->getDigitalBook() == nullptr) return;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    throwIfError(document->getDigitalBook()->getBookPositionInfo(info), "renderHighlights", 480);
    if (!info) return;
    unsigned lineStartId = 0;
    unsigned lineEndId = 0;
    if (info->getPIDForPosition(container.getStartPosition(), lineStartId) != 0 ||
        info->getPIDForPosition(container.getEndPosition(), lineEndId) != 0) {
        return;
    }
    for (const auto& item : map->getItemList()) {
        const PositionSpan* record = item->getDecoration();
        if (record == nullptr || (record->styleId & StyleStorage::kHighlightKind) == 0) continue;
        // Both ranges include their ends: a container with ids 100 to 150 overlaps a record of 150
        // to 170 but not one of 151 to 170.
        unsigned startId = 0;
        unsigned endId = 0;
        if (info->getPIDForPosition(record->first, startId) != 0 ||
            info->getPIDForPosition(record->last, endId) != 0 || startId > lineEndId ||
            lineStartId > endId) {
            continue;
        }
        const auto list = storage->getStyle(record->styleId);
        // An undefined style ends the highlights of this container.
        if (!list) return;
        const DecorationStyle s = DecorationStyle::fromProperties(*list);
        std::vector<Rectangle> rects;
        uint32_t first = 0;
        uint32_t last = 0;
        if (type == kMarkedTextLineType) {
            // The cast is unchecked and relies on content type 19 being used by TextLine objects
            // alone.
            const auto& line = static_cast<const TextLine&>(container);
            if (!highlightRangeOnLine(line, *record, *info, first, last)) continue;
            line.getRectsForRange(first, last, rects);
            // The rectangles needed element offsets, but the colour ranges count from the
            // paragraph start: 130 with a start of 100 is reported as 30.
            first -= line.paragraphStartOffset;
            last -= line.paragraphStartOffset;
        } else {
            // The box starts at 0, 0, so the canvas must already be placed at the container's
            // origin.
            rects.push_back({0.0f, 0.0f, container.getWidth(), container.getHeight()});
        }
        fillHighlightRects(canvas, s, rects);
        // A top byte of 0 means the style sets no text colour. For a vector container the range
        // stays 0 to 0.
        if ((s.textColor >> 24) != 0) colors.push_back({first, last, s.textColor});
    }
}

}  // namespace qz
