// Page boxes of a text content: boxes that waited for a page are placed first, in the area
// the columns give their style below the boxes already placed, and components embedded in a
// line are placed the same way once the line stands.
#include <algorithm>
#include <memory>
#include <vector>

#include "model/EventsData.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/EmbeddedComponent.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/PageBox.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Downward shifts no larger than this are ignored when placePageBox pushes a box towards the
// bottom.
constexpr float kPageBoxTolerance = 1e-4f;

// The comparisons are strict, so boxes that only share an edge do not overlap. pageBoxArea depends
// on this: an area moved to y 50, right under a box covering 0 to 50, no longer hits that box.
bool pageBoxOverlaps(const Rectangle& a, const Rectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The id of the component a style span embeds: its embed value (a symbol, or a string the
// book's symbol table knows), or the layout of an embed given as a property list; 0 when none.
qzsdk::SymbolID embeddedComponentId(const qzsdk::__PropertyList& span, qzsdk::IDigitalBook* book) {
    qzsdk::PropertyValue embed = span.getProperty(qzsdk::qzSymbol("embed"));
    // The list found here replaces embed with its layout value, so the symbol and string cases
    // below serve both forms.
    if (const std::shared_ptr<qzsdk::__PropertyList> list = embed.asPropertyList()) {
        embed = list->getProperty(qzsdk::qzSymbol("layout"));
    }
    // A symbol needs no lookup, so it resolves even when book is null; only strings need the
    // book's tables.
    if (embed.isSymbol()) return embed.getPayload();
    if (!embed.isString() || book == nullptr || book->getSymbolTable() == nullptr) return 0;
    int length = 0;
    const char* text = embed.asRawString(book->getStringTable(), length);
    return text != nullptr && length > 0 ? book->getSymbolTable()->stringToSymbol(text, length) : 0;
}

}  // namespace

// Works out where a box may go in the current or next column, together with the side margins and
// bottom flag that placePageBox applies later. It changes nothing in the content, so it can be
// asked again for the other column.
TextContent::PageBoxArea TextContent::pageBoxArea(const PageBox& box, bool nextColumn) const {
    PageBoxArea out;
    const RenderPropertyList* style = box.getStyle();
    // The box's own style wins; the content's style is only the fallback.
    if (style == nullptr) style = getPropertyList().get();
    if (style == nullptr) return out;
    bool fitted = false;
    FloatMargins margins{};
    Rectangle area = flowRegions.floatRect(*style, nextColumn, fitted, margins);
    // Below every box placed already that the area overlaps.
    for (bool moved = true; moved && area.width > 0;) {
        // Each move restarts the scan, because the lowered area may now hit a box that was checked
        // earlier. Every move strictly increases y, so the loop ends. With boxes at 0 to 40 and 40
        // to 70, an area of 0 to 100 becomes 40 to 100, then 70 to 100.
        moved = false;
        for (const Rectangle& placed : floatRects) {
            if (!pageBoxOverlaps(area, placed)) continue;
            // The bottom edge stays fixed, so moving down shrinks the area instead of pushing it
            // out of its region.
            const float bottom = area.y + area.height;
            area.y = placed.y + placed.height;
            area.height = bottom - area.y;
            moved = area.height > 0;
            // Zero width is the sign for no room that placePageBox tests before it tries the box.
            if (!moved) area.width = 0;
            break;
        }
    }
    out.area = area;
    out.left = margins[BoxEdges::kLeft];
    out.right = margins[BoxEdges::kRight];
    out.atBottom = style->getProperties() &&
                   (FloatLayout::floatFlags(*style->getProperties()) & FloatLayout::kBottom) != 0;
    return out;
}

// Returns true only when a container was added as a child. False covers both a box queued for
// later and one that gave nothing to place, so callers cannot tell these apart from the result.
bool TextContent::placePageBox(const std::shared_ptr<ILayoutState>& state,
                               const std::shared_ptr<PageBox>& box, bool atBottom,
                               LayoutResult& into) {
    if (!state || !box) return false;
    box->prepare(*this);
    const auto tryIn = [&box, &into](const PageBoxArea& at) {
        if (at.area.width <= 0) return PageBox::kNoRoom;
        return box->place(at.area, into);
    };
    PageBoxArea at = pageBoxArea(*box, false);
    int answer = tryIn(at);
    // A box that does not fit gets one more try in the next column. Only kNoRoom from that second
    // try queues it; kNoRoomHere then ends below without queueing.
    if (answer == PageBox::kNoRoom || answer == PageBox::kNoRoomHere) {
        at = pageBoxArea(*box, true);
        answer = tryIn(at);
        if (answer == PageBox::kNoRoom) {
            // It waits for the next page.
            PageBox::queue(*state, box);
            return false;
        }
    }
    if (answer == PageBox::kNotPlaced || answer == PageBox::kNoRoomHere) return false;
    std::unique_ptr<Container> container = box->takeContainer();
    if (!container) return false;
    // The area's margins are added to the container's own: an own left margin of 4 and an area
    // margin of 10 give 14.
    if (at.left != 0 || at.right != 0) {
        BoxEdges& margin = container->getMutableMargin();
        margin.setSide(BoxEdges::kLeft, margin.getNumber(BoxEdges::kLeft) + at.left,
                       BoxEdges::kSet);
        margin.setSide(BoxEdges::kRight, margin.getNumber(BoxEdges::kRight) + at.right,
                       BoxEdges::kSet);
    }
    if (at.atBottom && atBottom) {
        // Down to the content's bottom, as far as its own height leaves room.
        const BoxEdges& offsets = container->getPositionOffsets();
        const float top = offsets.getNumber(BoxEdges::kTop);
        const float height = container->getMarginRect().height;
        // The max keeps the box from moving up. With content height 500 and box height 120, a top
        // of 100 becomes 380, while a top of 450 stays.
        const float lowest = std::max(getHeight() - height, top);
        if (lowest - top > kPageBoxTolerance) {
            container->setPositionOffset(offsets.getNumber(BoxEdges::kLeft), lowest);
        }
    }
    // The unique_ptr gives up ownership here, so the pointer must reach addChildAt. Margins and
    // offset are already final when the box is recorded as placed.
    Container* placed = container.release();
    ++lastChildIndex;
    addChildAt(placed, static_cast<size_t>(lastChildIndex));
    addPlacedBox(*placed);
    return true;
}

void TextContent::layoutPageBoxes(const std::shared_ptr<ILayoutState>& state) {
    if (!state) return;
    // The count is taken once, so a box queued again during this pass cannot prolong the loop.
    for (size_t waiting = state->pendingCount(); waiting > 0; --waiting) {
        const std::shared_ptr<PageBox> box = PageBox::takeNext(*state);
        if (!box) continue;
        setupColumnsFor(state, nullptr);
        LayoutResult own;
        // The first box that is not placed ends the pass, and its own result is not merged.
        if (!placePageBox(state, box, true, own)) break;
        layoutResult.merge(own);
    }
}

// Places the components whose style spans start within this line. The line must already have its
// firstChar and lastChar, since these select the spans.
void TextContent::layoutAnchoredComponents(const TextLine& line, RenderParagraph& paragraph,
                                           const std::shared_ptr<ILayoutState>& state,
                                           LayoutResult& into) {
    const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
    DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    IDocument* document = renderer ? renderer->getDocument() : nullptr;
    // A document implies a non-null state and section, so both are used below without further
    // checks.
    if (document == nullptr) return;
    std::shared_ptr<qzsdk::IDigitalBook> book = state->getBook();
    if (!book) book = section->getBook();
    for (const StyleSpan& span : paragraph.input().getStyleSpans()) {
        if (!span.properties || !span.event) continue;
        const int64_t start = span.event->getOffset().value();
        // Both ends are inclusive and only the span's start counts. For a line of characters 10 to
        // 24, a span starting at 24 is taken, while one that began at 8 and runs into the line is
        // not.
        if (start < static_cast<int64_t>(line.firstChar) ||
            start > static_cast<int64_t>(line.lastChar)) {
            continue;
        }
        const qzsdk::SymbolID id = embeddedComponentId(*span.properties, book.get());
        if (id == 0) continue;
        std::shared_ptr<qzsdk::IComponent> definition = document->getComponent(id);
        if (!definition) continue;
        const auto box = std::make_shared<ComponentPageBox>(
            EmbeddedComponent::createForComponent(section, this, std::move(definition)));
        // With atBottom false, the box stays at its placed offset even if its style asks for the
        // bottom. The result can be ignored because a box without room has been queued in state,
        // where layoutPageBoxes takes it up.
        placePageBox(state, box, false, into);
    }
}

}  // namespace qz
