// Inline style nodes: the element tree of a paragraph, its inset sums and baseline shifts, and
// the per-line pieces of each element.
#include "qz/render/text/InlineStyleNode.h"

#include <algorithm>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/TextSymbols.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

namespace {

// Keeps a paragraph's elements as a tree of character ranges, both ends included, and answers
// which runs of a line belong to an element and how much room its edges take. insert hands a range
// down to the innermost element holding it, and addChild ties the new node's style to its
// parent's. insertAdopting lays a first-line or drop-cap node over existing children and cuts
// those that cross its end. Queries then climb through parent or walk the line's visual order.
// Shifts and line segments are cached per node under cacheMutex_, so the tree should be complete
// before it is queried.
constexpr SymbolID kStartSide[] = {runsym::kPaddingLeft, runsym::kMarginLeft,
                                   runsym::kBorderWeightLeft};
// The two sets mean left and right on the page, whatever the text direction. edgeOnLine translates
// a side into the element's start or end.
constexpr SymbolID kEndSide[] = {runsym::kPaddingRight, runsym::kMarginRight,
                                 runsym::kBorderWeightRight};

// Text properties an element does not take over from the element around it, with the value
// that stops the enclosing element's value from showing through.
const std::pair<SymbolID, PropertyValue> kNotInherited[] = {
    {qzSymbol("baseline_style"), PropertyValue::fromSymbol(qzSymbol("normal"))},
    {qzSymbol("underline"), PropertyValue::fromSymbol(qzSymbol("none"))},
    {qzSymbol("strikethrough"), PropertyValue::fromSymbol(qzSymbol("none"))},
    {qzSymbol("overline"), PropertyValue::fromSymbol(qzSymbol("none"))},
    {qzSymbol("text_emphasis_style"), PropertyValue::fromSymbol(qzSymbol("none"))},
    {qzSymbol("text_indent"), PropertyValue::Zero},
    {qzSymbol("text_alignment"), PropertyValue::Unset},
    {qzSymbol("space_after"), PropertyValue::Zero},
    {qzSymbol("text_orientation"), PropertyValue::Unset},
    {qzSymbol("text_background_color"), PropertyValue::Unset},
};

// Removed from the root's style by the constructor, so the paragraph's own borders, fills and
// backgrounds are not treated as those of an inline element.
constexpr SymbolID kRootUnset[] = {runsym::kBorderStyleLeft, runsym::kBorderStyleRight,
                                   runsym::kBorderStyleTop,  runsym::kBorderStyleBottom,
                                   runsym::kOutlineStyle,    runsym::kFillColor,
                                   runsym::kBackgroundImage, runsym::kTextBackgroundImage};

// Takes an array of exactly three, so a side set of another size does not compile.
bool contains(const SymbolID (&set)[3], SymbolID id) {
    return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

// A null style, an unset link and an invalid link all give the same payload, so callers compare
// with a single value to learn that there is no link.
int linkOf(const RenderPropertyList* style) {
    if (style == nullptr) return static_cast<int>(PropertyValue::InvalidSymbol.getPayload());
    const PropertyValue v = style->getProperty(textsym::kLinkTo);
    if (v.isUnset() || v == PropertyValue::InvalidSymbol) {
        return static_cast<int>(PropertyValue::InvalidSymbol.getPayload());
    }
    return static_cast<int>(v.getPayload());
}

void unsetLocal(RenderPropertyList& style, SymbolID name) {
    if (style.getProperties()) style.getProperties()->unsetProperty(name, false);
}

// Zeroes the inline-box edges of one side on a style: an element split across lines.
void openSide(RenderPropertyList& style, bool startSide) {
    clearInlineEdge(style, startSide);
}

}  // namespace

// An exact comparison without tolerance, suited to rectangles copied unchanged from the same list.
bool equalEdges(const Rectangle& a, const Rectangle& b) {
    return a.top() == b.top() && a.bottom() == b.bottom() && a.left() == b.left() &&
           a.right() == b.right();
}

InlineStyleNode::InlineStyleNode(uint32_t s, uint32_t e, std::shared_ptr<RenderPropertyList> st,
                                 int rot, bool isBoundary, bool root, bool firstLine, int link)
    : start(s),
      end(e),
      linkId(link),
      style(std::move(st)),
      isRoot(root ? 1 : 0),
      isFirstLineStyle(firstLine ? 1 : 0),
      boundary(isBoundary ? 1 : 0),
      rotation(rot) {
    if (isRoot && style) {
        // Changes the style object that was passed in, not a copy, so other holders of that
        // pointer see the properties go.
        for (SymbolID name : kRootUnset) unsetLocal(*style, name);
    }
    // A link given by the caller wins; 0 means the style is asked instead.
    if (linkId == 0) linkId = linkOf(style.get());
}

// Of the children, the first whose range holds s to e takes the element, and so on downwards. An
// equal range counts as held, so with two elements of the same range the one inserted first
// becomes the outer one. A range that no child holds completely becomes a new child here.
void InlineStyleNode::insert(uint32_t s, uint32_t e, std::shared_ptr<RenderPropertyList> st,
                             bool isBoundary, bool firstLine) {
    for (const auto& child : children) {
        if (child->start <= s && e <= child->end) {
            child->insert(s, e, std::move(st), isBoundary, firstLine);
            return;
        }
    }
    // The new node receives this node's link, so text nested in a linked element belongs to the
    // same link.
    addChild(std::make_shared<InlineStyleNode>(s, e, std::move(st), rotation, isBoundary, false,
                                               firstLine, linkId));
}

// The raw pointer is taken before the move empties node. Children are owned through the list,
// while parent is a plain pointer back.
void InlineStyleNode::addChild(std::shared_ptr<InlineStyleNode> node) {
    InlineStyleNode* raw = node.get();
    children.push_back(std::move(node));
    raw->setParent(this);
}

// The style is linked to the enclosing style first, since the link and language read further down
// may come from there. A node without a style still records its parent.
void InlineStyleNode::setParent(InlineStyleNode* p) {
    parent = p;
    if (!style) return;
    if (p != nullptr && p->style) style->setParent(p->style);
    // The element's own values stay; the enclosing element's do not show through.
    const auto& local = style->getProperties();
    for (const auto& [name, neutral] : kNotInherited) {
        if (local && local->hasProperty(name, false)) continue;
        if (neutral.isUnset()) continue;
        style->setProperty(name, neutral, true);
    }
    if (linkOf(style.get()) != static_cast<int>(PropertyValue::InvalidSymbol.getPayload())) {
        const Language* lang = style->getLanguage();
        TextLayoutUtils::applyLinkDecoration(*style, rotation == 1,
                                             lang != nullptr ? lang->getCode() : 0);
    }
}

// Rebuilds node and its descendants as copies under this node and leaves the source unchanged. The
// position is the last character of the first piece.
void InlineStyleNode::reinsertSplit(const InlineStyleNode& node, uint32_t position) {
    const auto add = [&](uint32_t s, uint32_t e, int openSides) {
        // Each piece has its own clone, so opening an edge on one affects neither the other piece
        // nor the source.
        auto copy = node.style ? node.style->clone(true) : nullptr;
        // Bit 1 opens the start side and bit 2 the end side, the sides where the cut left no real
        // edge.
        if (copy && (openSides & 1) != 0) openSide(*copy, true);
        if (copy && (openSides & 2) != 0) openSide(*copy, false);
        auto piece = std::make_shared<InlineStyleNode>(
            s, e, copy, node.rotation, node.boundary != 0, false, false, node.linkId);
        InlineStyleNode* raw = piece.get();
        // Insert keeping the tree's rule: the innermost child that holds the range takes it.
        InlineStyleNode* host = this;
        // Starts over one level deeper after each hit and stops at a node with no child holding
        // the range. This is how a piece lands inside the node that insertAdopting has just added.
        for (bool found = true; found;) {
            found = false;
            for (const auto& child : host->children) {
                if (child->start <= s && e <= child->end) {
                    host = child.get();
                    found = true;
                    break;
                }
            }
        }
        host->addChild(std::move(piece));
        for (const auto& grandchild : node.children) raw->reinsertSplit(*grandchild, position);
    };
    // A node 3 to 12 cut at 7 gives 3 to 7, open at its end, and 8 to 12, open at its start. A
    // node ending exactly at 7 stays whole, so no empty second piece arises.
    if (position >= node.start && position < node.end) {
        add(node.start, position, 2);
        add(position + 1, node.end, 1);
    } else {
        add(node.start, node.end, 0);
    }
}

// Children that start at or before the node's end are taken out and put back around it. With a
// node 0 to 9, a child 2 to 5 goes inside, 6 to 14 becomes 6 to 9 inside and 10 to 14 beside it,
// and 20 to 25 is untouched. The untouched children come first in the list, ahead of the new node.
void InlineStyleNode::insertAdopting(std::shared_ptr<InlineStyleNode> node) {
    std::vector<std::shared_ptr<InlineStyleNode>> removed;
    std::vector<std::shared_ptr<InlineStyleNode>> kept;
    for (auto& child : children) {
        (child->start <= node->end ? removed : kept).push_back(std::move(child));
    }
    children = std::move(kept);
    // Read before the move, which leaves node empty.
    const uint32_t at = node->end;
    addChild(std::move(node));
    // Comes after addChild, so that the pieces find the new node as their host. The removed list
    // keeps the old children alive while they are copied.
    for (const auto& child : removed) reinsertSplit(*child, at);
}

// Narrows the first-line style to the characters that ended up on the first line. It acts only on
// a root whose front child is the first-line node: that node is dissolved, its children move up to
// the root, and a new one covering 0 to lineEnd is laid over them.
void InlineStyleNode::restrictFirstLineStyle(uint32_t lineEnd) {
    if (!isRoot || children.empty() || !children.front()->isFirstLineStyle) return;
    // This pointer keeps the node alive when the next statement replaces the list that held it.
    std::shared_ptr<InlineStyleNode> firstLine = children.front();
    children = firstLine->children;
    for (const auto& child : children) {
        // Sets the link directly instead of calling setParent, which would also write the neutral
        // values and the link decoration again.
        child->parent = this;
        if (child->style && style) child->style->setParent(style);
    }
    auto copy = firstLine->style ? firstLine->style->clone(true) : nullptr;
    insertAdopting(
        std::make_shared<InlineStyleNode>(0, lineEnd, copy, rotation, true, false, true, linkId));
}

// Lays a node over characters 0 to lineEnd with its own font size and one margin. The source style
// is cloned and stays as it is; without a source the node has no style, and neither scale nor
// margin takes effect.
void InlineStyleNode::addDropCapNode(uint32_t lineEnd, float scale, SymbolID marginProperty,
                                     float marginValue,
                                     const std::shared_ptr<RenderPropertyList>& source) {
    auto copy = source ? source->clone(true) : nullptr;
    if (copy) {
        copy->setProperty(
            runsym::kFontSize,
            PropertyValue::fromFloat(scale, static_cast<PropertyValue::eValueUnits>(0x103)), true);
        copy->setProperty(
            marginProperty,
            PropertyValue::fromFloat(marginValue, static_cast<PropertyValue::eValueUnits>(0x100)),
            true);
    }
    // Marked as a boundary, so a findNodeForRun call limited to marked nodes can stop at it.
    insertAdopting(
        std::make_shared<InlineStyleNode>(0, lineEnd, copy, rotation, true, false, false, linkId));
}

// Queries --------------------------------------------------------------------------------

bool InlineStyleNode::containsRun(const TextRun& run) const {
    // The run must lie wholly inside the range. One that crosses an edge of the element does not
    // belong to it.
    return static_cast<uint32_t>(run.firstChar) >= start &&
           static_cast<uint32_t>(run.lastChar) <= end;
}

// Returns the innermost node holding the run. With onlyMarked, a node that is neither root nor
// boundary answers null, so its nearest marked ancestor is returned instead.
InlineStyleNode* InlineStyleNode::findNodeForRun(const TextRun& run, bool onlyMarked) {
    if (!containsRun(run)) return nullptr;
    for (const auto& child : children) {
        if (InlineStyleNode* found = child->findNodeForRun(run, onlyMarked)) return found;
    }
    if (onlyMarked && !isRoot && !boundary) return nullptr;
    return this;
}

// Tells whether run is the outermost run of this element on the given side. Without a line it
// compares characters in logical order; with one, the visual order decides.
bool InlineStyleNode::edgeOnLine(bool leftSide, const TextRun& run, const TextLine* line) const {
    if (line == nullptr) {
        return leftSide ? static_cast<uint32_t>(run.firstChar) == start
                        : static_cast<uint32_t>(run.lastChar) == end;
    }
    const bool rtl = line->paragraphRightToLeft != 0;
    // In a right-to-left paragraph the left side is the element's end, so the test turns around:
    // left and right-to-left give false, the end edge.
    const bool startEdge = leftSide != rtl;
    // The edge itself lies on another line, so no run on this one can carry it.
    if (startEdge && start < line->firstChar) return false;
    if (!startEdge && end > line->lastChar) return false;
    const std::vector<int32_t>& order = line->getVisualOrder();
    const auto& runs = line->getRuns();
    // Gives -1 for a run outside the element, 1 for the run asked about and 0 for another run of
    // the element. Runs are matched by their character range, so run may be a copy of the one in
    // the line.
    const auto visit = [&](int32_t index) -> int {
        if (index < 0 || static_cast<size_t>(index) >= runs.size()) return -1;
        const TextRun& r = runs[index];
        if (!containsRun(r)) return -1;
        return r.firstChar == run.firstChar && r.lastChar == run.lastChar ? 1 : 0;
    };
    // The first run of the element met from this side settles the answer.
    if (leftSide) {
        for (int32_t index : order) {
            if (const int v = visit(index); v >= 0) return v == 1;
        }
    } else {
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (const int v = visit(*it); v >= 0) return v == 1;
        }
    }
    return false;
}

float InlineStyleNode::ownLength(SymbolID property) const {
    if (!style) return 0;
    return TextLayoutUtils::resolveLength(style, rotation, property);
}

// Adds the property over this element and its ancestors up to the root, which contributes 0. For
// left and right properties, a run that is not at this element's edge cannot be at the edge of an
// enclosing one on that side, so the climb stops. Paddings of 4 and 6 give 10 for a run first in
// both elements, and 4 for one first only in the inner. Top and bottom properties have no edge
// test.
float InlineStyleNode::sumInlineProperty(SymbolID property, const TextRun& run,
                                         const TextLine* line) const {
    if (isRoot) return 0;
    if (contains(kStartSide, property) && !edgeOnLine(true, run, line)) return 0;
    if (contains(kEndSide, property) && !edgeOnLine(false, run, line)) return 0;
    const float own = ownLength(property);
    return own + (parent != nullptr ? parent->sumInlineProperty(property, run, line) : 0.0f);
}

float InlineStyleNode::getBaselineShift() {
    {
        // The lock is released before the shift is computed, so two threads may both work it out;
        // they store the same sum.
        std::lock_guard<std::mutex> lock(cacheMutex_);
        if (baselineShiftValid_) return baselineShift_;
    }
    // The parent's shift is computed outside this node's lock: its own lock guards it.
    const float inherited = parent != nullptr ? parent->getBaselineShift() : 0.0f;
    // A superscript is raised by the metrics of the text around it, so the parent's font is used,
    // and the element's own only when the parent has no style.
    const RenderPropertyList* fontStyle =
        parent != nullptr && parent->style ? parent->style.get() : style.get();
    float offset = 0;
    if (style && fontStyle != nullptr) {
        const PropertyValue v = style->getProperty(textsym::kBaselineStyle);
        int kind = 0;
        if (v.isSymbol() && v.getPayload() == textsym::kSuperscript) kind = 1;
        if (v.isSymbol() && v.getPayload() == qzSymbol("subscript")) kind = 2;
        const auto font = fontStyle->getFontInfo().getFontInstance();
        if (font && kind != 0) offset = font->getBaselineShift(kind);
    }
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // Shifts add up through nesting: a superscript inside a superscript is raised by both amounts.
    baselineShift_ = inherited + offset;
    baselineShiftValid_ = true;
    return baselineShift_;
}

// Splits the element's runs on the line into groups of visual neighbours, with one rectangle per
// group at the same index. The result is cached by the line's first and last character and
// returned as a copy, so a caller may change it freely. The lock is held throughout, so nothing
// called here may come back for this node's lock.
InlineStyleNode::LineSegments InlineStyleNode::getLineSegments(const TextLine& line) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    const auto key = std::make_pair(line.firstChar, line.lastChar);
    if (auto it = segmentCache_.find(key); it != segmentCache_.end()) return it->second;
    LineSegments result;
    const std::vector<int32_t>& order = line.getVisualOrder();
    const auto& runs = line.getRuns();
    std::vector<int> group;
    Rectangle rect;
    // Resets the rectangle along with the group; otherwise the next group would also span the gap.
    // An empty group is ignored, so several foreign runs in a row do no harm.
    const auto close = [&] {
        if (group.empty()) return;
        result.groups.push_back(group);
        result.rects.push_back(rect);
        group.clear();
        rect = Rectangle();
    };
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t index = order[k];
        const bool inside =
            index >= 0 && static_cast<size_t>(index) < runs.size() && containsRun(runs[index]);
        // A run of another element ends the group. With a visual order 0, 2, 1 and an element
        // covering runs 0 and 1, run 2 splits it into {0} and {1}.
        if (!inside) {
            close();
            continue;
        }
        group.push_back(index);
        rect.unite(line.getRunRectInLine(runs[index]));
        // Refers to visual positions: startsLine means the element holds the leftmost run, also in
        // right-to-left text.
        if (k == 0) result.startsLine = 1;
        if (k + 1 == order.size()) result.endsLine = 1;
    }
    // Stores a group that reaches the end of the line, which no foreign run has closed.
    close();
    segmentCache_.emplace(key, result);
    return result;
}

// Shrinks an element's rectangle by the paddings and borders of the elements around it, so that
// its box sits inside theirs. Margins are not counted.
void InlineStyleNode::insetByAncestors(Rectangle& rect, const TextLine& line,
                                       const std::vector<int>& group, bool isFirst,
                                       bool isLast) const {
    if (isRoot || parent == nullptr || group.empty()) return;
    const auto& runs = line.getRuns();
    const TextRun& first = runs.at(static_cast<size_t>(group.front()));
    const TextRun& last = runs.at(static_cast<size_t>(group.back()));
    // Starts at the parent, so the element's own padding and border stay inside its rectangle.
    const auto sum = [&](SymbolID a, SymbolID b, const TextRun& run) {
        return parent->sumInlineProperty(a, run, &line) + parent->sumInlineProperty(b, run, &line);
    };
    float l = rect.left();
    float r = rect.right();
    float t = rect.top();
    float bottom = rect.bottom();
    // The clamp keeps the rectangle from turning inside out: a left edge at 10 with an inset of 6
    // and a right edge at 14 gives 14, a width of 0.
    if (isFirst) l = std::min(l + sum(runsym::kPaddingLeft, runsym::kBorderWeightLeft, first), r);
    if (isLast) r = std::max(r - sum(runsym::kPaddingRight, runsym::kBorderWeightRight, last), l);
    t = std::min(t + sum(runsym::kPaddingTop, runsym::kBorderWeightTop, first), bottom);
    // Clamped against the top edge already moved, so the height cannot fall below 0. Vertical sums
    // have no edge test, so any run of the group would give the same result.
    bottom = std::max(bottom - sum(runsym::kPaddingBottom, runsym::kBorderWeightBottom, first), t);
    rect = Rectangle{l, t, r - l, bottom - t};
}

}  // namespace qz
