// Link colours, colour ranges and highlight boxes made per render from the book, the
// document's visited links and the page's decoration map.
#include "qz/render/tree/RenderUtils.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "qz/graphics/Color.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/resources/DecorationItems.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/layout/DocumentState.h"
#include "qz/base/SessionResult.h"
#include "qz/render/tree/LayoutTreeQueries.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qzlayout {

using qz::DecorationInfoMap;
using qz::DecorationRecord;
using qz::DecorationStyle;
using qz::StyleStorage;

namespace {

// Builds the overrides for one render: link colours go into property filter chains, and custom
// decorations become colour ranges and highlight boxes. The decoration part starts with a gate
// that checks style storage, custom items, book and position info. Three passes then follow in
// order: existing decorations under each text line are cloned into a highlights filter, text
// colours are recorded by element ID, and highlight boxes are added. The first and last passes
// share one map from node to filter, so a node gets a single highlights filter per call. The small
// helpers turn a missing document, options or book into a null result.
std::shared_ptr<StyleStorage> styleStorageOf(const RenderVisitor& visitor) {
    return visitor.getDocument() != nullptr ? StyleStorage::get(visitor.getDocument(), false)
                                            : nullptr;
}

std::shared_ptr<DecorationInfoMap> decorationMapOf(const RenderVisitor& visitor) {
    const qz::RenderOptions* options = visitor.getRenderOptions();
    return options != nullptr ? options->getDecorationMap() : nullptr;
}

// The book's position info; a failing book raises QZException with the tag and line.
std::shared_ptr<qzsdk::IBookPositionInfo> positionInfoOf(const RenderVisitor& visitor,
                                                         const char* tag, int line) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    auto* book = const_cast<qzsdk::IDigitalBook*>(visitor.getBook());
    // A missing book gives an empty pointer instead of an exception, so callers have to test the
    // result; an error code from the book throws.
    if (book == nullptr) return info;
    qz::throwIfError(book->getBookPositionInfo(info), tag, line);
    return info;
}

// The items of the map that carry a primary custom style, in map order.
std::vector<const DecorationRecord*> customItems(const DecorationInfoMap& map) {
    // The pointers are borrowed from the map's records, so a caller keeps the map's shared pointer
    // for as long as it uses the list.
    std::vector<const DecorationRecord*> out;
    for (const auto& [id, record] : map.items()) {
        if (StyleStorage::isPrimaryCustomStyle(record.styleId)) out.push_back(&record);
    }
    return out;
}

// Without a document or a stored state the link counts as unvisited.
bool isLinkVisited(const RenderVisitor& visitor, uint32_t link) {
    const auto state = visitor.getDocument() != nullptr
                           ? qz::DocumentState::get(visitor.getDocument(), false)
                           : nullptr;
    return state && state->contains(static_cast<int32_t>(link));
}

// The colour comes from the first source that has one: the run's own link style for this visited
// state, then the theme, then opaque black. A style that isn't a property list, or whose
// text_color isn't a number, falls through to the theme.
uint32_t linkColorFor(const RenderVisitor& visitor, const IRun& run, bool visited) {
    const qzsdk::PropertyValue style =
        run.getProperty(visited ? qzsdk::qzSymbol("link_visited_style")
                                : qzsdk::qzSymbol("link_unvisited_style"));
    if (style.getKind() == qzsdk::PropertyValue::kPropertyList) {
        if (const auto list = style.asPropertyList()) {
            const qzsdk::PropertyValue c = list->getProperty(qzsdk::qzSymbol("text_color"));
            if (c.isNumber()) return qz::Color(c.isFloat() ? c.asUnsignedInt() : c.getPayload());
        }
    }
    const auto& theme = visitor.getColorTheme();
    if (!theme) return 0xFF000000u;
    return visited ? theme->getColor2() : theme->getColor3();
}

// Returns the node's highlights filter and creates it on first use at the end of the node's
// background chain. Later calls with the same map get the same filter back.
HighlightsFilter& highlightsFilterOf(const IContent& node, RenderOverrides& overrides,
                                     RenderUtils::HighlightMap& filters) {
    const auto known = filters.find(&node);
    if (known != filters.end()) return *known->second;
    auto& chain = overrides.backgroundFilters[&node];
    // The filter that is last in the chain so far becomes the new one's predecessor, so it has to
    // be read before the push.
    auto filter = std::make_unique<HighlightsFilter>(chain.empty() ? nullptr : chain.back().get());
    HighlightsFilter* raw = filter.get();
    chain.push_back(std::move(filter));
    // The chain owns the filter and the map only borrows it. Growing the chain moves the owning
    // pointers, not the filters, so the address stays valid while the overrides keep the chain.
    filters[&node] = raw;
    return *raw;
}

// The box drawn for one highlight rectangle in the style.
std::unique_ptr<Decoration_Box> highlightBox(const qz::Rectangle& r, const DecorationStyle& s) {
    qz::Rectangle box = r;
    const float b = s.borderWidth;
    // With a border, the rectangle grows by half the border width on each side. A border of 2
    // turns {10, 20, 100, 30} into {9, 19, 102, 32}: e is 1, left is 9, and the width is 100 + 1 +
    // 1. Without a border the rectangle is used as it is.
    if (b > 0.0f) {
        const float e = b / 2.0f;
        const float left = (r.width >= 0.0f ? r.x : r.x + r.width) - e;
        const float top = (r.height >= 0.0f ? r.y : r.y + r.height) - e;
        box = {left, top, std::max(r.width - (left - r.x), 0.0f) + e,
               std::max(r.height - (top - r.y), 0.0f) + e};
    }
    auto d = std::make_unique<Decoration_Box>();
    d->box.rect = box;
    // One index serves the four corners and the four sides, so radius and border are uniform.
    for (int i = 0; i < 4; ++i) {
        d->box.radii.rx[i] = s.cornerRadius;
        d->box.radii.ry[i] = s.cornerRadius;
        d->box.sides[i] = {b, s.borderColor, 0};
    }
    d->box.gradientId = 0;
    d->box.backgroundColor = s.backgroundColor;
    d->box.fillColor = s.backgroundColor;
    d->box.adjustWithTheme = 1;
    d->box.ignoresClip = 0;
    d->visitedColor = 0xFF000000u;
    d->unvisitedColor = 0xFF000000u;
    return d;
}

void walkUnsorted(const IContent* root, ContentVisitor& v, bool preOrder) {
    LayoutTreeUtils::walkTree(root, v, false, preOrder, TraversalCallbacks{});
}

}  // namespace

void RenderUtils::prepareRenderOverrides(const RenderVisitor& visitor, const IContent* root,
                                         RenderOverrides& overrides) {
    // Link colours don't depend on decorations and are in place before the second step, which may
    // stop at its gate or throw.
    addPropertyOverrides(visitor, root, overrides);
    addDecorationOverrides(visitor, root, overrides);
}

void RenderUtils::addPropertyOverrides(const RenderVisitor& visitor, const IContent* root,
                                       RenderOverrides& overrides) {
    if (visitor.getBook() == nullptr) return;
    LambdaVisitor v([&](const IRun& run) {
        const uint32_t link = run.getLinkTarget();
        // Target 0 means no link. The test comes before the lookup because operator[] would create
        // an empty chain for each plain run.
        if (link == 0) return;
        auto& chain = overrides.propertyOverrides[&run];
        const PropertyFilter* previous = chain.empty() ? nullptr : chain.back().get();
        auto list = qzsdk::createNewPropertyList(nullptr);
        // The link style is read from the run itself, not through filters already in its chain.
        const uint32_t color = linkColorFor(visitor, run, isLinkVisited(visitor, link));
        list->setProperty(qzsdk::qzSymbol("text_color"), qzsdk::PropertyValue::fromUnsignedInt(color),
                          true);
        chain.push_back(std::make_unique<PropertyListOverride>(std::move(list), previous));
    });
    walkUnsorted(root, v, true);
}

void RenderUtils::addDecorationOverrides(const RenderVisitor& visitor, const IContent* root,
                                         RenderOverrides& overrides) {
    if (!shouldAddDecorations(visitor)) return;
    // Lives for this call only and joins the first and last passes: a line that got a filter for
    // its cloned decorations is found again when its highlight boxes are added. The filters
    // themselves stay in the overrides.
    HighlightMap filters;
    processOriginalDecorations(visitor, root, overrides, filters);
    overrideRunColors(visitor, root, overrides);
    processDynamicDecorations(visitor, root, overrides, filters);
}

// The book is asked last, so a page without custom items never reaches the call that can throw.
bool RenderUtils::shouldAddDecorations(const RenderVisitor& visitor) {
    if (!styleStorageOf(visitor)) return false;
    const auto map = decorationMapOf(visitor);
    if (!map || map->items().empty()) return false;
    if (customItems(*map).empty()) return false;
    if (visitor.getBook() == nullptr) return false;
    return positionInfoOf(visitor, "shouldAddDecorations", 665) != nullptr;
}

void RenderUtils::processOriginalDecorations(const RenderVisitor& visitor, const IContent* root,
                                             RenderOverrides& overrides, HighlightMap& filters) {
    LambdaVisitor v([&](const ITextLine& line) {
        const std::vector<const IDecoration*> list =
            visitor.getDecorations(line, line.getDecorations(), RenderVisitor::kLayerUnder);
        // Returning before the filter is made keeps lines without such decorations out of the
        // overrides.
        if (list.empty()) return;
        HighlightsFilter& h = highlightsFilterOf(line, overrides, filters);
        // The filter is given a clone, so the line's own decoration isn't shared with it.
        for (const IDecoration* d : list) h.addOwnDecoration(d->clone());
    });
    walkUnsorted(root, v, false);
}

void RenderUtils::overrideRunColors(const RenderVisitor& visitor, const IContent* root,
                                    RenderOverrides& overrides) {
    const auto info = positionInfoOf(visitor, "overrideRunColors", 835);
    const auto storage = styleStorageOf(visitor);
    const auto map = decorationMapOf(visitor);
    if (!info || !storage || !map) return;
    const std::vector<const DecorationRecord*> items = customItems(*map);
    LambdaVisitor v;
    v.onRun = [&](const IRun& run) {
        for (const DecorationRecord* item : items) {
            // Items that don't touch the run are dropped before their positions are translated.
            if (!LayoutTreeUtils::runOverlapsRange(item->start, item->end, run, info.get()))
                continue;
            unsigned a = 0, b = 0;
            // A non-zero code means that the position could not be translated. The item is then
            // skipped for this run, and the render goes on without an exception.
            if (info->getPIDForPosition(item->start, a) != 0 ||
                info->getPIDForPosition(item->end, b) != 0) {
                continue;
            }
            const auto e = LayoutTreeUtils::getRunRangeExtent(run, info.get(), a, b, true);
            if (!e.valid) continue;
            const DecorationStyle s = DecorationStyle::read(*storage, item->styleId);
            // The top byte is the alpha: 0x00FF0000 counts as no text colour, while 0xFFFF0000 is
            // applied.
            if ((s.textColor >> 24) == 0) continue;
            overrides.colorRanges.emplace(
                run.getPosition().getElementID(),
                ColorRange{static_cast<uint32_t>(e.lastCharIndex),
                           static_cast<uint32_t>(e.firstCharIndex), s.textColor});
        }
    };
    v.onZRVResource = [&](const IZRVResource& vg) {
        if (!isNodeSelectable(vg)) return;
        const qzsdk::PropertyValue kind = vg.getProperty(qzsdk::qzSymbol("zrv_content_type"));
        // Only selectable graphics whose content type is the symbol text are recoloured; others
        // keep their colours.
        if (!kind.isSymbol() || kind.getPayload() != qzsdk::qzSymbol("text")) return;
        for (const DecorationRecord* item : items) {
            unsigned a = 0, b = 0, at = 0;
            if (info->getPIDForPosition(item->start, a) != 0 ||
                info->getPIDForPosition(item->end, b) != 0 ||
                info->getPIDForPosition(vg.getPosition(), at) != 0) {
                continue;
            }
            const DecorationStyle s = DecorationStyle::read(*storage, item->styleId);
            // Both ends of the item belong to it: with a = 100 and b = 200, a graphic at 200 is
            // still coloured. The colour test matches the one for runs, as values above 0x00FFFFFF
            // are those with a non-zero alpha.
            if (a <= at && at <= b && s.textColor > 0x00FFFFFFu) {
                overrides.colorRanges.emplace(vg.getPosition().getElementID(),
                                              ColorRange{0, 0, s.textColor});
            }
        }
    };
    walkUnsorted(root, v, false);
}

void RenderUtils::processDynamicDecorations(const RenderVisitor& visitor, const IContent* root,
                                            RenderOverrides& overrides, HighlightMap& filters) {
    const auto storage = styleStorageOf(visitor);
    const auto map = decorationMapOf(visitor);
    if (!storage || !map) return;
    const std::vector<const DecorationRecord*> items = customItems(*map);
    std::vector<LayoutTreeUtils::Range> ranges;
    // Ranges are built in the order of the items, because each returned rectangle names its range
    // by index and that index is used to look up the item's style. Filtering or sorting one list
    // alone would mix up the styles.
    for (const DecorationRecord* item : items) ranges.emplace_back(item->start, item->end);
    const auto info = positionInfoOf(visitor, "processDynamicDecorations", 955);
    if (!info) return;
    const qz::RenderOptions* options = visitor.getRenderOptions();
    // Without render options, band is off and graphics are included.
    const bool band = options != nullptr && options->renderFlagA;
    const bool images = options == nullptr || options->renderSwitch3;
    const auto rects =
        LayoutTreeUtils::getSelectedRects(root, info, ranges, true, band, true, false);
    for (const LayoutTreeUtils::SelectedRect& sr : rects) {
        LayoutNodeInfoVisitor kind;
        sr.node->accept(kind);
        const IContent* node = sr.node;
        qz::Rectangle r = sr.rect;
        // A run has no highlights filter of its own here: its rectangle goes through the run's
        // transform and the box is added to the parent's filter. Text lines, and graphics when
        // images is set, keep their rectangle and node; other nodes are skipped.
        if (kind.isRun != 0) {
            r = qz::Rectangle::transform(r, node->getTransform());
            node = node->getParent();
        } else if (kind.isTextLine == 0 && !(kind.isVectorGraphics != 0 && images)) {
            continue;
        }
        // A run without a parent has nowhere to put its box.
        if (node == nullptr) continue;
        HighlightsFilter& h = highlightsFilterOf(*node, overrides, filters);
        const DecorationStyle s =
            DecorationStyle::read(*storage, items[static_cast<size_t>(sr.rangeIndex)]->styleId);
        h.addHighlightBox(highlightBox(r, s));
    }
}

}  // namespace qzlayout
