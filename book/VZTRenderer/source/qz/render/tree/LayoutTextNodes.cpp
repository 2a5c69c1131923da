// The text half of the layout node builder: a text content becomes a text node with one column
// node per column region, each text line a line node with its inline children, runs and
// annotation lines, and each run a run node with its paint, glyph records, clusters, positions,
// line decorations and text shadows.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InlineDecorations.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/tree/TextLineRenderer.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutNodeBuilder.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using TextMatrix = GenericMatrix33<double>;

// Stands for the text colour "none". Its top byte is not zero, so getStroke passes it through
// without forcing opaque alpha.
constexpr uint32_t kTextColorNone = 0x01FFFFFFu;
// Stands for a text colour that is neither a number nor none. The paint mode still counts it as
// painted text.
constexpr uint32_t kTextColorUnset = 0xFE000000u;
// An upper bound on the rule loop in BuildTextNode, which normally ends at the first missing rule.
constexpr int kMaxColumnRules = 1000;

// The child's border box in its parent's content coordinates.
Rectangle borderRectInParent(const Container& child) {
    // The box is shifted by the content offset before the transform is applied; under scaling or
    // rotation the opposite order would give another place.
    Rectangle r = child.getBorderRect();
    r.x -= child.getContentOffsetX();
    r.y -= child.getContentOffsetY();
    return Rectangle::transform(r, child.getTransformToParent(true, true));
}

Rectangle normalisedRect(const Rectangle& r) {
    return Rectangle::fromCorners(r.left(), r.top(), r.right(), r.bottom());
}

// The lowest point of the node's subtree in the node's own coordinates.
float subtreeBottomOf(const qzlayout::IContent& node, const TextMatrix& toTop, float lowest) {
    // The node's own bounds do not count, only those of its descendants. A node without children
    // returns `lowest` unchanged.
    const auto& children = node.getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        const qzlayout::IContent* child = children.at(i);
        if (child == nullptr) continue;
        TextMatrix m;
        // Joining the child's transform to the path so far brings bounds from any depth straight
        // into the top node's coordinates.
        TextMatrix::multiply(m, toTop, child->getTransform());
        const Rectangle b = normalisedRect(Rectangle::transform(child->getBounds(), m));
        lowest = std::max(lowest, b.bottom());
        lowest = subtreeBottomOf(*child, m, lowest);
    }
    return lowest;
}

// Decides who makes the text decorations: the line from its inline root when on, the individual
// runs when off. Both builders must ask the same question, or lines would be drawn twice or not at
// all.
bool nestedSpansOn(const TextLine& line) {
    const auto& style = line.getPropertyList();
    return nestedSpanEnabled(style ? style->getRenderContext() : nullptr);
}


std::unique_ptr<qzlayout::Decoration_Line> lineFromPiece(const TextDecorationLine& piece) {
    std::unique_ptr<qzlayout::Decoration_Line> out;
    // A positive link id calls for the link variant, which carries the target and two link
    // colours. The geometry is then filled in through the base type for both variants.
    if (piece.linkId > 0) {
        auto link = std::make_unique<qzlayout::Decoration_LinkLine>();
        link->linkTarget = static_cast<uint32_t>(piece.linkId);
        link->visitedColor = piece.visitedColor;
        link->unvisitedColor = piece.unvisitedColor;
        out = std::move(link);
    } else {
        out = std::make_unique<qzlayout::Decoration_Line>();
    }
    out->x1 = piece.start.x;
    out->y1 = piece.start.y;
    out->x2 = piece.end.x;
    out->y2 = piece.end.y;
    out->thickness = piece.thickness;
    out->color = piece.color;
    out->style = borderStyleIndex(piece.style);
    out->contextSetting = static_cast<int32_t>(piece.contextSetting);
    return out;
}

// The written text colour: numbers as they are, none as the none colour, else unset.
PropertyValue textColorValue(const PropertyValue& v, uint32_t& written) {
    if (v.isNumber()) {
        // A float is converted to an integer colour, other numbers pass on their payload. The
        // value itself is returned untouched, while `written` tells the caller which colour it
        // stands for.
        written = v.isFloat() ? v.asUnsignedInt() : v.getPayload();
        return v;
    }
    if ((v.isSymbol() || v.isParameter()) && v.getPayload() == qzSymbol("none")) {
        written = kTextColorNone;
    } else {
        written = kTextColorUnset;
    }
    // Names and missing values are replaced by their marker, so the run's list does not keep the
    // symbol.
    return PropertyValue::fromUnsignedInt(written);
}

}  // namespace

// Only ever grows the height; the top stays. With y 20 and height 100, a descendant reaching 130
// makes the height 110. Without children the bottom is -FLT_MAX and nothing changes. Call it after
// the children are appended.
void LayoutNodeBuilder::raiseToSubtreeBottom(qzlayout::LayoutNodeBase& node) {
    const float bottom = subtreeBottomOf(node, TextMatrix(), -FLT_MAX);
    Rectangle bounds = node.getBounds();
    if (bottom > bounds.y + bounds.height) {
        bounds.height = bottom - bounds.y;
        node.setBounds(bounds);
    }
}

void LayoutNodeBuilder::initFromTextLine(qzlayout::LayoutNodeBase& node, const TextLine& line) {
    const Container* parent = line.getParent();
    // The transform places the line in its parent, so the bounds set next start at the line's own
    // origin.
    node.setTransform(Container::getTransformToAncestor(&line, parent, true));
    node.setBounds({0.0f, 0.0f, line.getWidth(), line.getHeight()});
    initCommonProperties(node, line, OrientedPropertyList(line.getPropertyList()));
}

// Builds the box first, then a column per region, then the column rules, and finally stretches the
// height over what the columns hold. With no regions the node has no children.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTextNode(const TextContent& c,
                                                            const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::TextContentNode>();
    node->setParentNode(parent);
    initFromContainer(*node, c);
    addBoxDecorations(*node, c, Chain::kPlain);

    std::vector<Rectangle> regions;
    c.getColumnLayoutRegions().appendRects(regions);
    node->ensureChildren();
    // Shared by the columns, so a child taken by one region is not built again for a later one.
    PlacedSet placed;
    uint32_t columns = 0;
    for (const Rectangle& region : regions) {
        // With fewer than two regions the set is left out, which makes BuildTextColumnNode take
        // the children without testing where they lie.
        NodePtr column = BuildTextColumnNode(c, node.get(), region,
                                             regions.size() >= 2 ? &placed : nullptr, columns);
        if (!column) continue;
        // The lists are linked while `column` still holds the node; after the move below it is
        // null.
        if (auto list = column->getPropertyList())
            list->setParentProperties(node->getPropertyList());
        node->appendChild(std::move(column));
        // Skipped regions do not reach this line, so column indices have no gaps.
        ++columns;
    }
    for (int i = 0; i < kMaxColumnRules; ++i) {
        auto rule = c.getColumnLayoutRegions().makeSeparatorDecoration(static_cast<size_t>(i));
        if (!rule) break;
        node->addDecoration(std::move(rule));
    }
    // Comes after the columns are appended, since the height is measured from the children.
    raiseToSubtreeBottom(*node);
    return node;
}

// A non-null `placed` selects the multi-column path, where children are picked by overlap with the
// region and moved into its coordinates. Returns null when no child was built, and the caller then
// leaves the column out.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTextColumnNode(const TextContent& c,
                                                                  const qzlayout::IContent* parent,
                                                                  const Rectangle& region,
                                                                  PlacedSet* placed,
                                                                  uint32_t columnIndex) {
    auto node = std::make_unique<qzlayout::TextColumnNode>();
    node->setParentNode(parent);
    initFromContainer(*node, c);
    node->ensureChildren();
    const Rectangle area = normalisedRect(region);

    auto buildChild = [&node](const Container& child) -> NodePtr {
        // Type 19 is what makes the cast to TextLine valid, so the test has to guard it. Other
        // children go through the general builder.
        if (child.getContentType() == 19) {
            return BuildTextLineNode(static_cast<const TextLine&>(child), node.get());
        }
        return ContainerUtils::buildLayoutNode(&child, node.get());
    };

    if (placed != nullptr) {
        // Children are built in the text's coordinates, while the column node is later moved to
        // the region's origin. The opposite shift cancels that: with a region at x 300, a child at
        // 310 becomes 10 within the column.
        BuildFixer_Matrix fixer(TextMatrix::translation(-area.x, -area.y));
        for (const Container* child : c.getChildren()) {
            if (child == nullptr || placed->count(child) != 0) continue;
            const Rectangle box = normalisedRect(borderRectInParent(*child));
            const Rectangle overlap = Rectangle::intersection(box, area);
            // A line is weighed with its full height, so sticking out of the region at the top or
            // bottom does not count against it.
            const float h = child->getContentType() == 19 ? box.height : overlap.height;
            // The height stands on both sides, so what decides is whether at least half the box's
            // width lies in the region. For a box 200 wide, an overlap of 90 is refused (180 <
            // 200) and one of 100 is taken.
            if (overlap.width == 0.0f || overlap.width * 2 * h < h * box.width) continue;
            NodePtr built = buildChild(*child);
            if (!built) continue;
            // Marked only once a node exists, so a child that yielded none may still be tried in a
            // later region.
            placed->insert(child);
            if (auto list = built->getPropertyList())
                list->setParentProperties(node->getPropertyList());
            // The shift has to be applied before the move into the column, which leaves `built`
            // null.
            built->accept(fixer);
            node->appendChild(std::move(built));
        }
        // Replaces the transform and bounds that initFromContainer derived from the whole text
        // with those of this region.
        node->setTransform(TextMatrix::translation(area.x, area.y));
        node->setBounds({0.0f, 0.0f, area.width, area.height});
        node->columnRegion = 1;
        node->columnIndex = columnIndex;
    } else {
        for (const Container* child : c.getChildren()) {
            if (child == nullptr) continue;
            NodePtr built = buildChild(*child);
            if (!built) continue;
            if (auto list = built->getPropertyList())
                list->setParentProperties(node->getPropertyList());
            node->appendChild(std::move(built));
        }
        // The text node above was initialised from the same content, so the column adds no
        // transform of its own.
        node->setTransform(TextMatrix());
    }
    if (node->getChildren().empty()) return nullptr;
    raiseToSubtreeBottom(*node);
    return node;
}

// Children end up in a fixed order: inline children, then runs, then annotation lines. Annotation
// lines are built by calling this method again, so they may carry runs and annotations themselves.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTextLineNode(const TextLine& line,
                                                                const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::TextLineNode>();
    node->setParentNode(parent);
    initFromTextLine(*node, line);
    addBoxDecorations(*node, line, Chain::kLine);

    node->ensureChildren();
    for (const Container* child : line.getChildren()) {
        NodePtr built = ContainerUtils::buildLayoutNode(child, node.get());
        if (built) node->appendChild(std::move(built));
    }
    // The index is passed rather than the run, because BuildTextRunNode must know whether it is on
    // the last run to add the hyphen.
    for (size_t i = 0; i < line.getRuns().size(); ++i) {
        NodePtr run = BuildTextRunNode(line, node.get(), i);
        if (!run) continue;
        if (auto list = run->getPropertyList()) list->setParentProperties(node->getPropertyList());
        node->appendChild(std::move(run));
    }

    addInlineBoxDecorations(*node, line);
    // Here the decorations are taken for the line as a whole from its inline root. In the other
    // mode BuildTextRunNode adds them run by run. A line without a root gets none.
    if (nestedSpansOn(line)) {
        if (InlineStyleNode* root = inlineRootOf(line)) {
            for (const auto& piece :
                 root->buildTextDecorations(line, TextDecorationKind::strikethrough(), false)) {
                // Line-throughs go into the overlay sequence, apart from the underlines and
                // overlines below.
                node->addOverlayDecoration(lineFromPiece(piece));
            }
            for (const TextDecorationKind* kind :
                 {&TextDecorationKind::underline(), &TextDecorationKind::overline()}) {
                for (const auto& piece : root->buildTextDecorations(line, *kind, false)) {
                    node->addDecoration(lineFromPiece(piece));
                }
            }
        }
    }

    if (const auto* annotations = line.getAnnotations()) {
        for (const auto& annotation : *annotations) {
            // An annotation without a line has nothing to build and is passed over.
            if (!annotation || !annotation->getLine()) continue;
            NodePtr built = BuildTextLineNode(*annotation->getLine(), node.get());
            auto& annotationNode = dynamic_cast<qzlayout::TextLineNode&>(*built);
            // Starts from the transform the line already has and replaces just its translation
            // with the annotation's placement.
            TextMatrix t = annotationNode.getTransform();
            const TextAnnotation::Placement at = annotation->getPlacement();
            t.setTranslateX(at.inlineOffset);
            t.setTranslateY(at.blockOffset);
            annotationNode.setTransform(t);
            // Turns isPrimaryContent off for this line, which was built as an ordinary one.
            annotationNode.annotation = 1;
            node->appendChild(std::move(built));
        }
    }

    // The line's decoration metrics: the first underline and line-through its runs carry.
    node->metrics.values[2] = line.getDescent();
    for (const TextRun& run : line.getRuns()) {
        // A zero thickness means the slot is still free, so the first run with a real thickness
        // wins: 0, 2, 3 gives 2, with the position of that second run.
        if (run.underline.present && node->metrics.values[1] == 0.0f) {
            node->metrics.values[0] = run.underline.position;
            node->metrics.values[1] = static_cast<float>(run.underline.thickness);
        }
        if (run.strikethrough.present && node->metrics.values[4] == 0.0f) {
            node->metrics.values[3] = run.strikethrough.position;
            node->metrics.values[4] = static_cast<float>(run.strikethrough.thickness);
        }
    }
    // The same bit makes BuildTextRunNode append the hyphen glyph, so flag and glyph go together.
    node->hyphenated = (line.hyphenHistory & 1u) != 0 ? 1 : 0;
    node->elementPosition = qzsdk::Position(line.getElementId(), qzsdk::ElementOffset::scalar(0));
    // Only the origin is reset; width and height stay as they stand at this point.
    Rectangle bounds = node->getBounds();
    bounds.x = 0.0f;
    bounds.y = 0.0f;
    node->setBounds(bounds);
    return node;
}

namespace {

// The glyph entries of the run, or none when its glyph range lies outside the shared array.
std::pair<int32_t, int32_t> runGlyphRange(const TextRun& run) {
    const GlyphEntries& glyphs = run.getGlyphs();
    // The order matters: the array is tested before it is read, and the signs are checked before
    // the cast, where a negative index would turn into a large one.
    if (!glyphs || run.firstGlyph < 0 || run.lastGlyph < run.firstGlyph ||
        static_cast<uint32_t>(run.lastGlyph) >= glyphs->count) {
        // Ends are inclusive, so a last index below the first makes the callers' loops run zero
        // times.
        return {0, -1};
    }
    return {run.firstGlyph, run.lastGlyph};
}

// The last character of the cluster each glyph belongs to: the character before the next
// larger cluster start among the run's glyphs, or the run's last character.
std::vector<int32_t> lastCharacters(const TextRun& run, int32_t first, int32_t last) {
    const GlyphEntryVector& glyphs = *run.getGlyphs();
    std::vector<int32_t> starts;
    std::vector<int32_t> ownStart;
    int32_t current = run.firstChar;
    for (int32_t g = first; g <= last; ++g) {
        const int32_t cluster = glyphs[static_cast<uint32_t>(g)].cluster;
        // A negative cluster means the glyph belongs with the one before it, or with the run's
        // first character if it comes first.
        if (cluster >= 0) current = cluster;
        ownStart.push_back(current);
        starts.push_back(current);
    }
    // Glyph order need not be character order, and upper_bound needs sorted input. Clusters 7, 6,
    // 4 become 4, 6, 7.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<int32_t> out;
    out.reserve(ownStart.size());
    for (int32_t start : ownStart) {
        // For characters 4 to 9 and clusters 4, -1, 6, 7 the starts are 4, 4, 6, 7, and the result
        // is 5, 5, 6, 9: one before the next start, or the run's last character.
        const auto next = std::upper_bound(starts.begin(), starts.end(), start);
        out.push_back(next == starts.end() ? run.lastChar : std::max(start, *next - 1));
    }
    return out;
}

}  // namespace

// Writes go to the node's own property list, while reads go through `view` on the run's style, so
// a value set along the way does not affect later lookups. A run with no usable glyph range still
// becomes a node, with zero clusters.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTextRunNode(const TextLine& line,
                                                               const qzlayout::IContent* parent,
                                                               size_t runIndex) {
    const TextRun& run = line.getRuns().at(runIndex);
    auto node = std::make_unique<qzlayout::TextRunNode>();
    node->setParentNode(parent);
    const auto& style = run.getPropertyList();
    // The style's list is duplicated because the resolved paint values written below belong to
    // this run alone.
    auto list = style && style->getProperties() ? style->getProperties()->duplicate()
                                                : qzsdk::createNewPropertyList(nullptr);
    node->setPropertyList(list);
    const OrientedPropertyList view(style, run.quarterTurns);

    node->bidiLevel = run.bidiLevel;
    node->font = run.getFontInstance();
    node->objectPlaceholder = run.isObjectRun() ? 1 : 0;

    uint32_t textColor = kTextColorUnset;
    // Also fills `textColor`, which the stroke colour, the paint mode and the run decorations
    // depend on, so it has to come first.
    list->setProperty(qzSymbol("text_color"),
                      textColorValue(view.getProperty(qzSymbol("text_color")), textColor), true);

    const float fontSize = node->font ? node->font->getSize() : 0.0f;
    const PropertyValue strokeColor = view.getProperty(qzSymbol("stroke_color"));
    const PropertyValue strokeWidth = view.getProperty(qzSymbol("stroke_width"));
    // Either a colour other than the none marker or a positive width is enough; the missing one is
    // filled in below.
    const bool stroking =
        (strokeColor.isNumber() && strokeColor.asUnsignedInt() != kTextColorNone) ||
        (strokeWidth.isNumber() && strokeWidth.asFloat() > 0.0f);
    if (stroking) {
        // Without a numeric stroke colour the outline takes the text colour.
        list->setProperty(qzSymbol("stroke_color"),
                          PropertyValue::fromUnsignedInt(
                              strokeColor.isNumber() ? strokeColor.asUnsignedInt() : textColor),
                          true);
        // With no width given, the stroke is 2 percent of the font size: 2 at size 100, but 0.8 at
        // size 40, which the minimum below lifts to 1.
        const float width = strokeWidth.isNumber()
                                ? asMeasure(strokeWidth, MeasureContext(style, fontSize))
                                : fontSize * 0.02f;
        list->setProperty(qzSymbol("stroke_width"),
                          PropertyValue::fromFloat(std::max(width, 1.0f), PropertyValue::px), true);
    }
    // The sum tells the cases apart: 0 paints nothing, 1 text only, 3 stroke only, 4 both.
    const uint32_t paintMode = (textColor != kTextColorNone ? 1u : 0u) + (stroking ? 3u : 0u);
    list->setProperty(qzSymbol("fill_rule"), PropertyValue::fromSymbol(paintMode), true);

    // Rounded to a whole unit. The same value goes into the transform and out of the bounds
    // further down, so both must use this variable.
    const float baseline = std::round(line.getRunBaselineOffset(run));

    // Glyph records, a hyphen after the last run of a hyphenated line, and a closing record.
    const auto [firstGlyph, lastGlyph] = runGlyphRange(run);
    // The hyphen belongs to the end of the line, so only the last run gets it.
    const bool hyphen = (line.hyphenHistory & 1u) != 0 && runIndex + 1 == line.getRuns().size();
    // Run characters count from the paragraph's start offset; adding it gives element offsets,
    // such as 120 + 5 = 125.
    const uint32_t offset0 = line.paragraphStartOffset;
    if (lastGlyph >= firstGlyph) {
        const GlyphEntryVector& glyphs = *run.getGlyphs();
        const std::vector<int32_t> lasts = lastCharacters(run, firstGlyph, lastGlyph);
        // The range is inclusive, so this is the glyph count plus two: one for a hyphen and one
        // for the closing record.
        node->glyphs.reserve(static_cast<size_t>(lastGlyph - firstGlyph) + 3);
        for (int32_t g = firstGlyph; g <= lastGlyph; ++g) {
            const GlyphEntry& e = glyphs[static_cast<uint32_t>(g)];
            qzlayout::GlyphRecord r;
            r.x = e.x;
            // The sign of y is turned round between glyph entries and records, here and for the
            // hyphen.
            r.y = -e.y;
            r.glyphId = e.glyphId;
            r.lastCharIndex =
                offset0 + static_cast<uint32_t>(lasts[static_cast<size_t>(g - firstGlyph)]);
            // FLT_MAX marks an entry without a cell start, which means no adjustment.
            r.edgeAdjustment = e.cellStart == FLT_MAX ? 0.0f : e.cellStart;
            node->glyphs.push_back(r);
        }
        const GlyphEntry& lastEntry = glyphs[static_cast<uint32_t>(lastGlyph)];
        // A copy taken before the hyphen is added, so the closing record is modelled on the run's
        // own last glyph.
        const qzlayout::GlyphRecord lastRecord = node->glyphs.back();
        if (hyphen && node->font) {
            qzlayout::GlyphRecord h;
            h.glyphId = static_cast<int32_t>(node->font->getHyphenGlyph());
            // The hyphen starts where the last glyph's advance ends and shares its last character,
            // so it adds no text and no cluster.
            h.x = lastEntry.x + lastEntry.advance;
            h.y = -lastEntry.y;
            h.lastCharIndex = lastRecord.lastCharIndex;
            node->glyphs.push_back(h);
        }
        qzlayout::GlyphRecord closing = lastRecord;
        // The closing edge is the last glyph's cell end, or its advance when the cell end holds
        // the FLT_MIN marker: x 50 and advance 8 give 58.
        closing.x =
            lastEntry.x + (lastEntry.cellEnd == FLT_MIN ? lastEntry.advance : lastEntry.cellEnd);
        closing.glyphId = 0;
        closing.lastCharIndex = offset0 + static_cast<uint32_t>(run.lastChar) + 1;
        // The last glyph's adjustment was copied along and would otherwise shift the run's end.
        closing.edgeAdjustment = 0.0f;
        node->glyphs.push_back(closing);

        // Clusters start where a glyph's cluster differs from the glyph before it; their map
        // holds glyph indices, so a ligature of several characters never points past the run.
        std::vector<int32_t> map;
        int32_t previous = -1;
        for (int32_t g = firstGlyph; g <= lastGlyph; ++g) {
            const int32_t own = lasts[static_cast<size_t>(g - firstGlyph)];
            // Last characters 5, 5, 6, 9 give the map {0, 2, 3}. The first glyph opens a cluster
            // whatever its value, so the map begins with 0, as the cluster code expects for a
            // first cluster.
            if (g == firstGlyph || own != previous) map.push_back(g - firstGlyph);
            previous = own;
        }
        // Counted before the map is moved away below.
        node->clusterCount = static_cast<uint32_t>(map.size());
        // If each glyph opens its own cluster the map would just repeat the indices; it is left
        // out and cluster k is read as glyph k.
        if (map.size() != static_cast<size_t>(lastGlyph - firstGlyph + 1))
            node->clusterMap = std::make_unique<std::vector<int32_t>>(std::move(map));
    }

    std::vector<Rectangle> dropCap;
    const uint32_t firstOffset = offset0 + static_cast<uint32_t>(run.firstChar);
    const uint32_t lastOffset = offset0 + static_cast<uint32_t>(run.lastChar);
    Rectangle bounds;
    // Drop cap rectangles are used only if the call returns something other than the start offset
    // and also delivers one; otherwise the run's rectangle in the line serves.
    if (line.getDropcapRangeRect(firstOffset, lastOffset, dropCap, false) != firstOffset &&
        !dropCap.empty()) {
        bounds = dropCap.front();
    } else {
        bounds = line.getRunRectInLine(run);
        bounds.x -= line.getContentOffsetX();
        bounds.y -= line.getContentOffsetY();
    }
    node->setTransform(TextMatrix::translation(0.0, baseline));
    // Undoes the baseline shift just put into the transform: with baseline 20, a top of 4 becomes
    // -16 and still lands at 4 in the line.
    bounds.y -= baseline;
    node->setBounds(bounds);

    const PropertyValue link = view.getProperty(qzSymbol("link_to"));
    // Zero stands for no link, and the link styles below are then not looked up.
    node->linkTarget = link.isUnset() ? 0u : link.getPayload();
    if (node->linkTarget != 0) {
        for (const qzsdk::PropertyName name :
             {qzSymbol("link_visited_style"), qzSymbol("link_unvisited_style")}) {
            const PropertyValue v = view.getProperty(name);
            // Copied only if set, so the run's list gets no empty entries.
            if (!v.isUnset()) list->setProperty(name, v, true);
        }
    }

    const qzsdk::Position start(line.getElementId(), qzsdk::ElementOffset::scalar(firstOffset));
    node->setPosition(start);
    qzsdk::Position first = start;
    qzsdk::Position last(line.getElementId(), qzsdk::ElementOffset::scalar(lastOffset));
    // An object run may cover a wider text range, of which only the end is used; the node's start
    // stays at the run's first character.
    if (node->objectPlaceholder && line.getTextRangeAt(start, first, last)) {
        node->endPosition = last;
    } else {
        // Built afresh from the offset, because `last` was handed to the call above.
        node->endPosition =
            qzsdk::Position(line.getElementId(), qzsdk::ElementOffset::scalar(lastOffset));
    }

    // The counterpart to the nested span branch in BuildTextLineNode; exactly one of the two makes
    // the decorations.
    if (!nestedSpansOn(line)) addRunDecorations(*node, line, runIndex, textColor);
    addTextShadows(*node, run);
    // Orientations 0, 2 and 3 turn the glyphs by 90 degrees; others leave them upright.
    node->glyphRotation =
        run.orientation == 0 || run.orientation == 2 || run.orientation == 3 ? 90 : 0;

    const qzsdk::PropertyName selection = qzSymbol("selection");
    bool notLocal = false;
    const PropertyValue own = list->getProperty(selection, &notLocal);
    // A run without a selection value of its own takes the line's, written into its list so that
    // it can be read there directly.
    if (own.isUnset() && line.getPropertyList()) {
        const PropertyValue fromLine = line.getPropertyList()->getProperty(selection);
        if (!fromLine.isUnset()) list->setProperty(selection, fromLine, true);
    }
    return node;
}

}  // namespace qz
