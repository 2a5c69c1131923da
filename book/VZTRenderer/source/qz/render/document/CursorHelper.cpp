// The cursor helper: caret placement at a tap, caret geometry and content queries.
#include "qz/render/document/CursorHelper.h"

#include <unicode/uchar.h>

#include <cmath>
#include <vector>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/CaretIndex.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/HitTestPredicates.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Turns taps into carets and carets into page geometry on the renderer's current page. A tap is
// hit tested to a container, and in a text line the character cluster under it supplies the
// position while its nearer edge supplies the side. The other way round, a caret's element ID
// finds its container, a caret on an inline image moves to the enclosing text line, and the
// glyph's measures are mapped to the root container. The containers are raw pointers into the
// page, so they are good only while the page is held. The caret index and row_ kept here also
// serve the moves.
constexpr int kCaretImageType = 2;
constexpr int kCaretListItemType = 7;
constexpr int kCaretTextBlockType = 18;
constexpr int kCaretTextLineType = 19;

Point caretMapPoint(const GenericMatrix33<double>& m, float x, float y, double w) {
    const Vector3<double> v = m.transformPoint(x, y, w);
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

}  // namespace

CursorHelper::CursorHelper(DocRenderImpl* renderer) : renderer_(renderer) {}

CursorHelper::~CursorHelper() = default;

std::shared_ptr<RenderDocPage> CursorHelper::currentPage() const {
    if (renderer_ == nullptr) return nullptr;
    const DocumentPage page = renderer_->getCurrentPage();
    if (page.isEmpty()) return nullptr;
    return page.getRenderDocPage();
}

// Keeps one index and rebuilds it when the page differs. The weak reference does not keep an old
// page alive, and once expired it locks to null, which never equals the page asked about. A
// rebuild also resets row_, since a row of the old index means nothing in the new one. The
// returned pointer lasts until a call with another page.
const CaretIndex* CursorHelper::caretIndex(const std::shared_ptr<RenderDocPage>& page) {
    if (!page) return nullptr;
    if (!index_ || indexedPage_.lock() != page) {
        index_ = std::make_unique<CaretIndex>(page);
        indexedPage_ = page;
        row_ = -1;
    }
    return index_.get();
}

Container* CursorHelper::containerFor(const qzsdk::Position& position) const {
    const auto page = currentPage();
    if (!page) return nullptr;
    std::vector<Container*> path;
    if (!page->findPathToPosition(position, path)) return nullptr;
    // Searched from the back, so when several containers on the path share the element ID, the
    // last one wins.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (*it != nullptr && (*it)->getElementId() == position.getElementID()) return *it;
    }
    return nullptr;
}

// The caret is passed by reference because it may be replaced by a new one that keeps its side and
// anchor. If the image has no text line as parent, or the line cannot place it, the image and the
// caret come back unchanged.
Container* CursorHelper::caretContainer(CaretPtr& caret) const {
    if (!caret) return nullptr;
    Container* container = containerFor(caret->getPosition());
    if (container == nullptr || container->getContentType() != kCaretImageType) return container;
    auto* line = dynamic_cast<TextLine*>(container->getParent());
    if (line == nullptr) return container;
    const auto place = line->findNestedElementPosition(container->getElementId());
    if (!place.second) return container;
    caret = std::make_shared<CaretPositionInfo>(
        line->positionOf(place.first), caret->getSide(), caret->getAnchor());
    return line;
}

bool CursorHelper::getCaretPositionAtPoint(const Point& point, CaretPtr& out) {
    row_ = -1;
    const auto page = currentPage();
    if (!page) return false;
    SelectablePredicate predicate(point, SelectablePredicate::Request{});
    const HitTestDataPtr hit = hitTest(page.get(), predicate);
    qzsdk::Position start;
    qzsdk::Position end;
    // Any result other than 1001 ends here with the output caret untouched.
    if (getPositionsAtHit(hit, point, start, end) != 1001) return false;
    Container* first = hit->containers.front();
    std::vector<Rectangle> rects;
    const auto* line = dynamic_cast<const TextLine*>(first);
    // A text line answers with the character cluster under the point.
    if (line != nullptr &&
        !line->hitTestPointWithOptions(ContainerUtils::convertPointFromPage(point, line), start,
                                       end)) {
        return false;
    }
    if (start.getElementID() == 0) return false;
    const int type = first->getContentType();
    // List items, text blocks, containers that are not text lines and ranges without rectangles
    // have no glyph edge to compare, so the container places the caret itself, from the point in
    // its own coordinates.
    if (type == kCaretListItemType || type == kCaretTextBlockType || line == nullptr ||
        !rangeRects(*line, start, end, rects) || rects.empty()) {
        std::vector<std::shared_ptr<CaretPositionInfo>> carets;
        const Point local = Container::transformPointFromAncestor(first, page.get(), point);
        if (!Container::placeCaretNearPoint(first, local, carets) || carets.empty()) return false;
        out = carets.front();
        return true;
    }
    // A point offset has no leading or trailing edge to choose between.
    if (start.getElementOffset().kind() == qzsdk::ElementOffset::Point) {
        out = std::make_shared<CaretPositionInfo>(start, ICaretPositionInfo::kPoint);
        return true;
    }
    const Rectangle& r = rects.front();
    // The width can be negative: x 50 with width -10 spans 40 to 50.
    const float left = std::min(r.x, r.x + r.width);
    const float right = std::max(r.x, r.x + r.width);
    // The nearer edge wins and a tie goes to the trailing one. For a cluster from 40 to 50, a tap
    // at 43 gives the leading edge of its first character, and a tap at 45 the trailing edge of
    // its last.
    if (std::fabs(left - point.x) < std::fabs(right - point.x)) {
        out = std::make_shared<CaretPositionInfo>(start, ICaretPositionInfo::kLeading);
    } else {
        out = std::make_shared<CaretPositionInfo>(end, ICaretPositionInfo::kTrailing);
    }
    return true;
}

int CursorHelper::getContentTypeAt(const qzsdk::Position& position) {
    const Container* container = containerFor(position);
    return container == nullptr ? kNoContainer : container->getContentType();
}

std::shared_ptr<__ContentNode> CursorHelper::getContentNodeAt(const qzsdk::Position& position) {
    Container* container = containerFor(position);
    if (container == nullptr) return nullptr;
    return std::make_shared<ContentNodeImpl>(currentPage(), container);
}

CursorHelper::InfoPtr CursorHelper::getCaretInfo(const CaretPtr& caret) {
    CaretPtr at = caret;
    const Container* container = caretContainer(at);
    // May replace the caret, so the geometry below must use the local copy, not the argument.
    if (container == nullptr) return nullptr;
    return caretGeometry(container, at);
}

bool CursorHelper::rangeRects(const TextLine& line, const qzsdk::Position& first,
                              const qzsdk::Position& last, std::vector<Rectangle>& out) const {
    // Both ends must lie in this line's element. Rectangles are appended, so the result speaks for
    // this range only if the caller passes an empty vector; then true means that front() exists.
    if (first.getElementID() != line.getElementId() || last.getElementID() != line.getElementId())
        return false;
    std::vector<Rectangle> local;
    line.getRectsForRange(first.getElementOffset().value(), last.getElementOffset().value(), local);
    const Container* root = line.getRootContainer();
    for (const Rectangle& r : local) {
        out.push_back(Container::transformRectToAncestor(&line, root, r));
    }
    return !out.empty();
}

CursorHelper::InfoPtr CursorHelper::caretGeometry(const Container* container,
                                                  const CaretPtr& caret) const {
    const auto* line = dynamic_cast<const TextLine*>(container);
    if (!caret || line == nullptr || container->getContentType() != kCaretTextLineType) {
        return nullptr;
    }
    const qzsdk::Position position = caret->getPosition();
    const int32_t index = line->charIndexOf(position);
    if (index < 0) return nullptr;
    const uint32_t c = position.getElementOffset().value();
    Rectangle glyph;
    float extentX = 0;
    float extentY = 0;
    float y = 0;
    std::vector<Rectangle> dropCap;
    // Inside a drop cap the caret takes its height from the cap's own rectangle instead of the
    // line's metrics.
    if (line->getDropcapRangeRect(c, c, dropCap, true) != c && !dropCap.empty()) {
        glyph = dropCap.front();
        extentX = glyph.height;
        y = glyph.height;
    } else {
        float ascent = 0;
        float capHeight = 0;
        line->getRangeBounds(index, 1, &glyph, true, &ascent, &capHeight);
        float descent = 0;
        // The text bounds give no descent, so it comes from the runs covering the character, the
        // largest winning.
        for (const TextRun& run : line->getRuns()) {
            if (run.firstChar <= index && index <= run.lastChar) descent = std::max(descent, run.descent);
        }
        glyph.height = ascent + descent;
        // With ascent 10, cap height 7 and descent 3, the glyph height is 13, the first extent 8.5
        // and the second -3, the descent negated.
        extentX = (ascent + capHeight) * 0.5f;
        extentY = ascent - glyph.height;
        y = line->getDescent();
    }
    for (const TextRun& run : line->getRuns()) {
        // Only the first run that reaches the character adds its baseline offset; without the
        // break, later runs would add theirs too.
        if (run.lastChar >= index) {
            y += line->getRunBaselineOffset(run);
            break;
        }
    }
    float x = caret->getSide() != ICaretPositionInfo::kLeading ? glyph.x + glyph.width : glyph.x;
    const Container* root = line->getRootContainer();
    const Point mapped = Container::transformPointToAncestor(line, root, Point{x, y});
    x = mapped.x;
    const UnicodeEntry* entry = line->getCharacterEntryAt(index);
    const auto cp = entry != nullptr ? static_cast<UChar32>(entry->codePoint) : 0xFFFC;
    // Spaces, unprintable characters and object placeholders may hang past the content's right
    // edge, so the caret is pulled back: at x 312 with a limit of 300 it is drawn at 300. A
    // missing character entry is treated the same way. The check follows the mapping because the
    // limit is in root coordinates.
    if (cp == 0xFFFC || u_isUWhiteSpace(cp) || !u_isprint(cp)) {
        if (root != nullptr) {
            const Rectangle content = root->getContentRect();
            const float limit = content.x + content.width;
            if (x - limit > 0.001f) x = limit;
        }
    }
    const auto toPage = Container::getTransformToAncestor(line, root, true);
    // The extents are lengths, not places: a w of 0 keeps the transform's translation out of them.
    const Point extent = caretMapPoint(toPage, extentX, extentY, 0.0);
    return std::make_shared<CaretInfo>(x, mapped.y, extent.x, extent.y, caret);
}

}  // namespace qz
