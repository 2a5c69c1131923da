// Queries over a laid-out page: transforms between a node and an ancestor, positions, links
// and rectangles of positions, columns, content insets, page switches and book structures.
#include "qz/render/tree/LayoutTreeQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/layout/SDKUtils.h"
#include "qzsdk/PropertyList.h"

namespace qzlayout {

using qz::GenericMatrix33;
using qz::Point;
using qz::Rectangle;
using qzsdk::Position;

namespace {

// Shared by the edge tests, where it absorbs rounding, and by calculateScaleToParent, where a
// smaller scale counts as degenerate.
constexpr double kQueryEpsilon = 1e-4;

// Calls f with each matrix between the node and the ancestor (see transformPointToParent).
template <typename F>
void forEachStepToAncestor(const IContent* node, const IContent* ancestor, bool includeNode,
                           bool includeAncestor, F&& f) {
    // The loop below applies the node's own matrix whenever the node is not the ancestor. Applying
    // its inverse first cancels that step, so the input is then taken to be in the parent's space
    // already.
    if (node != nullptr && !includeNode) f(node->getTransform().inverted());
    const IContent* at = node;
    // The ancestor's matrix is left to the line after the loop. If the ancestor is null or not on
    // the parent chain, the walk runs past the top and includeAncestor has no effect.
    while (at != nullptr && at != ancestor) {
        f(at->getTransform());
        at = at->getParent();
    }
    if (at != nullptr && includeAncestor) f(at->getTransform());
}

// An offset of another kind than Scalar is read as 0, the start of the element.
uint32_t queryScalarOffset(const Position& p) {
    return p.getElementOffset().kind() == qzsdk::ElementOffset::Scalar
               ? p.getElementOffset().value()
               : 0u;
}

bool containsPointWithin(const Rectangle& r, const Point& p, float tolerance) {
    return p.x >= r.left() - tolerance && p.x <= r.right() + tolerance &&
           p.y >= r.top() - tolerance && p.y <= r.bottom() + tolerance;
}

// The first cluster of the run holding the character offset; null when none.
std::unique_ptr<const ICluster> clusterHolding(const IRun& run, uint32_t offset) {
    const auto clusters = run.getClusters();
    const uint32_t n = clusters ? clusters->size() : 0u;
    for (uint32_t i = 0; i < n; ++i) {
        auto c = clusters->at(i);
        // Both ends are inclusive: a cluster covering characters 4 to 6 holds offsets 4, 5 and 6.
        if (c->getFirstCharIndex() <= offset && offset <= c->getLastCharIndex()) return c;
    }
    return nullptr;
}

qzsdk::SymbolID writingModeOf(const IContent& node) {
    const qzsdk::PropertyValue v = node.getProperty(qzsdk::qzSymbol("writing_mode"));
    return v.isSymbol() ? v.getPayload() : qzsdk::qzSymbol("horizontal_tb");
}

bool isTextCombineNode(const IContent& node) {
    const auto list = node.getPropertyList();
    // A node without a property list counts as not combined.
    return list && qz::isTextCombineAll(*list);
}

// The writing mode of a run, or of its nearest ancestor that is not text-combine.
qzsdk::SymbolID runWritingMode(const IRun& run) {
    const IContent* at = &run;
    while (at != nullptr && isTextCombineNode(*at)) at = at->getParent();
    // If the whole chain up to the top is text-combine, the run's own value is used.
    return writingModeOf(at != nullptr ? *at : run);
}

// The run must start and end in the position's element, and its last offset is inclusive: a run
// from 5 to 9 matches 9 but not 10. Point offsets are refused up front, because queryScalarOffset
// would turn them into 0 and match the run at the element's start.
bool runMatchesPosition(const IRun& run, const Position& position) {
    if (position.getElementOffset().kind() == qzsdk::ElementOffset::Point) return false;
    const Position start = run.getStartPosition();
    const Position end = run.getEndPosition();
    if (start.getElementID() != position.getElementID()) return false;
    if (end.getElementID() != position.getElementID()) return false;
    const uint32_t offset = queryScalarOffset(position);
    return queryScalarOffset(start) <= offset && offset <= queryScalarOffset(end);
}

// Looks at direct children only, not at deeper descendants.
bool hasChildOfElement(const IContent& node, qzsdk::ElementID element) {
    const auto& children = node.getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        const IContent* c = children.at(i);
        if (c != nullptr && c->getPosition().getElementID() == element) return true;
    }
    return false;
}

// Walks the tree without entering column regions, until done is set.
void walkColumnRegions(const IContent* root, ContentVisitor& v, const bool& done) {
    TraversalCallbacks steer;
    steer.stop = [&done](const IContent*) { return done; };
    steer.skipChildren = [](const IContent* n) {
        const auto* c = dynamic_cast<const IColumn*>(n);
        return c != nullptr && c->isColumnRegion();
    };
    LayoutTreeUtils::walkTree(root, v, false, true, steer);
}

bool isSymbolValue(const qzsdk::PropertyValue& v, qzsdk::SymbolID id) {
    return v.isSymbol() && v.getPayload() == id;
}

}  // namespace

// Applies the matrices one at a time from the node outwards, in double precision, and rounds to
// float only at the end so that deep trees don't add up rounding errors.
Point LayoutTreeUtils::transformPointToParent(const IContent* node, const IContent* ancestor,
                                              const Point& point, bool includeNode,
                                              bool includeAncestor) {
    qz::Vector3<double> p{point.x, point.y, 1.0};
    forEachStepToAncestor(node, ancestor, includeNode, includeAncestor,
                          [&p](const GenericMatrix33<double>& m) {
                              p = m.transformPoint(p.x, p.y, p.w);
                          });
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Maps two opposite corners and builds the box between them. That is the full box for moves,
// scales, mirroring and quarter turns, where the sides stay parallel to the axes.
Rectangle LayoutTreeUtils::transformRectToParent(const IContent* node, const IContent* ancestor,
                                                 const Rectangle& rect, bool includeNode,
                                                 bool includeAncestor) {
    const Point a = transformPointToParent(node, ancestor, {rect.x, rect.y}, includeNode,
                                           includeAncestor);
    const Point b = transformPointToParent(node, ancestor,
                                           {rect.x + rect.width, rect.y + rect.height},
                                           includeNode, includeAncestor);
    return Rectangle::fromCorners(a.x, a.y, b.x, b.y);
}

// Multiplies the steps together and reads the scale from the diagonal of the product, so moves
// drop out and a quarter turn gives 0 on both axes.
std::pair<float, float> LayoutTreeUtils::calculateScaleToParent(const IContent* node,
                                                                const IContent* ancestor,
                                                                bool includeNode,
                                                                bool includeAncestor,
                                                                bool stopAtDegenerate) {
    GenericMatrix33<double> acc;
    forEachStepToAncestor(node, ancestor, includeNode, includeAncestor,
                          [&](const GenericMatrix33<double>& m) {
                              GenericMatrix33<double> product;
                              GenericMatrix33<double>::multiply(product, m, acc);
                              if (stopAtDegenerate && (std::fabs(product.m00) < kQueryEpsilon ||
                                                       std::fabs(product.m11) < kQueryEpsilon)) {
                                  // This leaves only the current step out; the walk goes on with
                                  // the next matrix. With scales of 2, 0 and 3 the result is 6,
                                  // whereas without the flag it is 0.
                                  return;
                              }
                              acc = product;
                          });
    return {static_cast<float>(acc.m00), static_cast<float>(acc.m11)};
}

// Takes in the matrices of both the node and the ancestor, unlike transformPointToParent, where
// the caller chooses. A null ancestor, or one that is not on the chain, extends the product to the
// top of the tree.
GenericMatrix33<double> LayoutTreeUtils::getTransformToAncestor(const IContent* node,
                                                                const IContent* ancestor) {
    GenericMatrix33<double> acc;
    for (const IContent* at = node; at != nullptr; at = at->getParent()) {
        GenericMatrix33<double>::multiply(acc, at->getTransform(), acc);
        if (at == ancestor) break;
    }
    return acc;
}

// The lowest bottom edge of the node and all its descendants, in the space that contains the
// ancestor. The same ancestor is passed down the recursion, which keeps the values comparable.
// Clips play no part, and each node walks its whole chain again, so the cost grows with nodes
// times depth.
float LayoutTreeUtils::getSubtreeBottom(const IContent* node, const IContent* ancestor) {
    if (node == nullptr) return 0.0f;
    const Rectangle b = node->getBounds();
    float bottom =
        transformPointToParent(node, ancestor, {b.x + b.width, b.y + b.height}, true, true).y;
    const auto& children = node->getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        if (const IContent* c = children.at(i)) bottom = std::max(bottom, getSubtreeBottom(c, ancestor));
    }
    return bottom;
}

// Cuts the node's visible box by the clip of each ancestor below stop, working in the node's own
// space. An empty rectangle is also the answer when the clips leave the size unchanged, so callers
// must not read it as a node that is hidden.
Rectangle LayoutTreeUtils::getClippedBounds(const IContent* node, const IContent* stop) {
    if (node == nullptr) return {};
    const Rectangle bounds = node->getBounds();
    Rectangle result = node->getClip().rect;
    // A clip of zero width means no clip is set, both here and for the ancestors below; the node
    // then starts from its full size at the origin.
    if (result.width == 0.0f) result = {0.0f, 0.0f, bounds.width, bounds.height};
    // At the top of each loop pass this maps the space of ancestor a into the node's space. That
    // is why a's clip is applied before the mapping is extended by a's own step.
    GenericMatrix33<double> mapping = node->getTransform().inverted();
    for (const IContent* a = node->getParent(); a != nullptr && a != stop; a = a->getParent()) {
        const Rectangle clip = a->getClip().rect;
        if (clip.width != 0.0f) {
            const Rectangle c = Rectangle::transform(clip, mapping);
            const Rectangle cut = Rectangle::fromCorners(c.x, c.y, c.x + c.width, c.y + c.height);
            const float l = std::max(result.left(), cut.left());
            const float t = std::max(result.top(), cut.top());
            const float r = std::min(result.right(), cut.right());
            const float btm = std::min(result.bottom(), cut.bottom());
            // Boxes that don't overlap would give negative sizes; these become zero.
            result = {l, t, std::max(r - l, 0.0f), std::max(btm - t, 0.0f)};
        }
        GenericMatrix33<double> step = a->getTransform();
        // Moves the origin so that the clip's corner lands where the node's origin would. With a
        // clip x of 10, a scale of 2 and a translation of 50, the new translation is 30, and the
        // point 10 maps to 10 * 2 + 30 = 50.
        step.setTranslation(step.m20 - clip.x * step.m00, step.m21 - clip.y * step.m11);
        mapping *= step.inverted();
    }
    if (result.width == bounds.width && result.height == bounds.height) return {};
    return result;
}

// A run holds the position when one of its clusters covers the offset within the same element.
// Other nodes must carry exactly this position, offset included.
bool LayoutTreeUtils::containsPosition(const IContent* node, const Position& position) {
    if (node == nullptr) return false;
    bool found = false;
    LambdaVisitor v;
    v.onRun = [&](const IRun& run) {
        if (run.getStartPosition().getElementID() != position.getElementID()) return;
        found = clusterHolding(run, queryScalarOffset(position)) != nullptr;
    };
    v.onFallback = [&](const IContent& n) { found = n.getPosition() == position; };
    node->accept(v);
    return found;
}

// Returns 0 when there is no link. Runs carry their target directly; for other nodes it comes from
// the link_to property, and only from the two symbol kinds, whose payload is the id.
uint32_t LayoutTreeUtils::getLinkFromNode(const IContent* node) {
    if (node == nullptr) return 0;
    uint32_t link = 0;
    LambdaVisitor v;
    v.onRun = [&](const IRun& run) { link = run.getLinkTarget(); };
    v.onFallback = [&](const IContent& n) {
        const qzsdk::PropertyValue value = n.getProperty(qzsdk::qzSymbol("link_to"));
        if ((value.getKind() == qzsdk::PropertyValue::kSymbol ||
                        value.getKind() == qzsdk::PropertyValue::kBookSymbol)) {
            link = value.getPayload();
        }
    };
    node->accept(v);
    return link;
}

namespace {

// The position of the first cluster of a plain run under x; false when none.
bool glyphPositionInRun(const IRun& run, float x, Position& out) {
    if (run.isObjectPlaceholder()) return false;
    const auto clusters = run.getClusters();
    const uint32_t n = clusters ? clusters->size() : 0u;
    for (uint32_t i = 0; i < n; ++i) {
        const auto c = clusters->at(i);
        // Both edges are inclusive and the first match wins: with clusters at 0..10 and 10..20, an
        // x of 10 gives the first.
        if (c->getLeft() <= x && x <= c->getRight()) {
            out = Position(run.getStartPosition().getElementID(),
                           qzsdk::ElementOffset::scalar(c->getFirstCharIndex()));
            return true;
        }
    }
    return false;
}

}  // namespace

// Starts from the node's own position, which remains the answer when no cluster lies under the
// point. Only x is used to choose a cluster. The walk over a line doesn't stop at a match, so if
// several runs match, the last one visited decides.
Position LayoutTreeUtils::getGlyphPositionFromNode(const IContent* node, const Point& point) {
    if (node == nullptr) return Position();
    Position answer = node->getPosition();
    LambdaVisitor v;
    v.onRun = [&](const IRun& run) { glyphPositionInRun(run, point.x, answer); };
    v.onTextLine = [&](const ITextLine& line) {
        LambdaVisitor inner;
        inner.onRun = [&](const IRun& run) { glyphPositionInRun(run, point.x, answer); };
        TraversalCallbacks steer;
        steer.skipChildren = [&](const IContent* n) {
            // The line is exempt because the walk starts there and has to go down to its children.
            if (n == &line || dynamic_cast<const IContainer*>(n) == nullptr) return false;
            // An inline container is searched where its bounds hold the point.
            TraversalCallbacks nested;
            nested.skipChildren = [&](const IContent* c) {
                return !containsPointWithin(c->getBounds(), point, kQueryEpsilon);
            };
            walkTree(n, inner, true, true, nested);
            // The nested walk has already searched this container; entering it again would test
            // its runs without the bounds check.
            return true;
        };
        walkTree(&line, inner, true, true, steer);
    };
    node->accept(v);
    return answer;
}

// Takes the first match in walk order and gives its box in the root's own space, without the
// root's matrix. Both outputs are reset first, so they hold defaults when the function returns
// false.
bool LayoutTreeUtils::getRectForPosition(const Position& position, const IContent* root,
                                         Rectangle& out, ReadingDirectionInfo* info) {
    out = {};
    if (info != nullptr) *info = ReadingDirectionInfo{};
    if (root == nullptr) return false;
    bool matched = false;
    LambdaVisitor v;
    v.onRun = [&](const IRun& run) {
        if (!runMatchesPosition(run, position)) return;
        matched = true;
        Rectangle r = run.getBounds();
        if (info != nullptr) {
            info->rightToLeft = run.isRightToLeft();
            info->writingMode = runWritingMode(run);
        }
        // Narrows the box to the cluster's width while keeping the run's top and height. If no
        // cluster holds the offset, the box of the whole run stands.
        if (const auto c = clusterHolding(run, queryScalarOffset(position))) {
            r = Rectangle{c->getLeft(), r.top(), c->getRight() - c->getLeft(),
                          std::fabs(r.height)};
        }
        out = transformRectToParent(&run, root, r, true, false);
    };
    v.onFallback = [&](const IContent& n) {
        const qzsdk::ElementID element = position.getElementID();
        const bool leaf = n.getChildren().size() == 0;
        // A leaf matches on the element alone, whatever the offset. A node with children needs the
        // exact position and no direct child from the same element, because such a child is a
        // closer match and the walk should go on to it.
        if (!((n.getPosition().getElementID() == element && leaf) ||
              (n.getPosition() == position && !hasChildOfElement(n, element)))) {
            return;
        }
        matched = true;
        if (info != nullptr) {
            info->rightToLeft =
                isSymbolValue(n.getProperty(qzsdk::qzSymbol("direction")), qzsdk::qzSymbol("rtl"));
            info->writingMode = writingModeOf(n);
        }
        out = transformRectToParent(&n, root, n.getBounds(), true, false);
    };
    TraversalCallbacks steer;
    steer.stop = [&](const IContent*) { return matched; };
    walkTree(root, v, false, true, steer);
    return matched;
}

LayoutTreeUtils::GetRectsFromPositionVisitor::GetRectsFromPositionVisitor(
    const IContent* root, std::shared_ptr<qzsdk::IBookPositionInfo> info, const Position& first,
    const Position& second)
    : root_(root), info_(std::move(info)), first_(first), second_(second) {
    // The handler captures this, so the visitor has to stay at the same address; a copy or a moved
    // object would still add its rectangles to the first one.
    onRun = [this](const IRun& run) { addRun(run); };
}

void LayoutTreeUtils::GetRectsFromPositionVisitor::addRun(const IRun& run) {
    GenericMatrix33<double> m;
    for (const IContent* at = &run; at != nullptr; at = at->getParent()) {
        // Collects the inverses from the run up to and including the root, and inverts the product
        // at the end. The rectangles therefore lie in the space that contains the root, while
        // getRectForPosition stays inside it.
        m *= at->getTransform().inverted();
        if (at == root_) break;
    }
    unsigned a = 0;
    unsigned b = 0;
    // A nonzero result from getPIDForPosition counts as failure, and the run then adds no
    // rectangle.
    if (!info_ || info_->getPIDForPosition(first_, a) != 0 ||
        info_->getPIDForPosition(second_, b) != 0) {
        return;
    }
    const RunRangeExtent e = getRunRangeExtent(run, info_.get(), a, b, true);
    if (!e.valid) return;
    const Rectangle bounds = run.getBounds();
    // The range sets the left and right edges; the top and height are those of the whole run.
    const Rectangle r{e.startX, bounds.y, e.endX - e.startX, bounds.height};
    rects_.push_back(Rectangle::transform(r, m.inverted()));
}

// Finds the first node at the book's cover landmark and requires all four margin properties on
// that node to be floats of exactly -100. One that is missing, or stored as another type, makes
// the answer false. Later nodes with the same position are not looked at.
bool LayoutTreeUtils::containsFullBleedCoverPage(const IContent* root, qz::IDocument* document) {
    if (root == nullptr || document == nullptr) return false;
    Position cover;
    if (!SDKUtils::getLandmarkPosition(document->getDigitalBook(), qzsdk::qzSymbol("cover_page"),
                                       cover)) {
        return false;
    }
    const IContent* found = nullptr;
    LambdaVisitor v;
    v.onEveryNode = [&](const IContent& n) {
        if (found == nullptr && n.getPosition() == cover) found = &n;
    };
    TraversalCallbacks steer;
    steer.stop = [&](const IContent*) { return found != nullptr; };
    walkTree(root, v, false, true, steer);
    if (found == nullptr) return false;
    for (const qzsdk::PropertyName name :
         {qzsdk::qzSymbol("qz.user_margin_top_percentage"),
          qzsdk::qzSymbol("qz.user_margin_bottom_percentage"),
          qzsdk::qzSymbol("qz.user_margin_left_percentage"),
          qzsdk::qzSymbol("qz.user_margin_right_percentage")}) {
        const qzsdk::PropertyValue v2 = found->getProperty(name);
        if (!v2.isFloat() || v2.asFloat() != -100.0f) return false;
    }
    return true;
}

// The first flag stands for the header and the second for the footer. One node anywhere in the
// tree is enough to set a flag, and the walk ends once both are set.
std::pair<bool, bool> LayoutTreeUtils::disablesMarginalRegion(const IContent* root) {
    std::pair<bool, bool> flags{false, false};
    if (root == nullptr) return flags;
    const qzsdk::SymbolID disabled = qzsdk::qzSymbol("disabled");
    LambdaVisitor v;
    v.onEveryNode = [&](const IContent& n) {
        if (isSymbolValue(n.getProperty(qzsdk::qzSymbol("qz.header_overlay")), disabled))
            flags.first = true;
        if (isSymbolValue(n.getProperty(qzsdk::qzSymbol("qz.footer_overlay")), disabled))
            flags.second = true;
    };
    TraversalCallbacks steer;
    steer.stop = [&](const IContent*) { return flags.first && flags.second; };
    walkTree(root, v, false, true, steer);
    return flags;
}

// The point is expected in the root's own space. A region holding it ends the search; until then
// the smallest squared distance leads, and a tie keeps the earlier region. The answer is also 0
// when the page has no column region, so 0 alone doesn't prove there is one.
uint32_t LayoutTreeUtils::getClosestColumnIndex(const IContent* root, const Point& point) {
    uint32_t answer = 0;
    float best = std::numeric_limits<float>::max();
    bool inside = false;
    LambdaVisitor v;
    v.onColumn = [&](const IColumn& column) {
        if (!column.isColumnRegion()) return;
        const Rectangle r = transformRectToParent(&column, root, column.getBounds(), true, false);
        if (containsPointWithin(r, point, kQueryEpsilon)) {
            answer = column.getColumnIndex();
            inside = true;
        } else if (r.distanceSquared(point) < best) {
            best = r.distanceSquared(point);
            answer = column.getColumnIndex();
        }
    };
    walkColumnRegions(root, v, inside);
    return answer;
}

// Returns a default rectangle when no region has this index; otherwise the first match, in the
// root's own space.
Rectangle LayoutTreeUtils::getColumnBoundsForIndex(const IContent* root, uint8_t index) {
    Rectangle answer;
    bool found = false;
    LambdaVisitor v;
    v.onColumn = [&](const IColumn& column) {
        if (!column.isColumnRegion() || column.getColumnIndex() != index) return;
        answer = transformRectToParent(&column, root, column.getBounds(), true, false);
        found = true;
    };
    walkColumnRegions(root, v, found);
    return answer;
}

// Writes the four outputs only when the page is a top node whose single child is a container with
// nonzero content width. Otherwise they keep their old values, so callers must set them first. For
// a page at 0..600 and content 500 wide moved by 40, left is 40 and right is 600 - 540 = 60.
// Content that sticks out gives a negative inset.
void LayoutTreeUtils::getPageContentInsetFromPage(const IContent* page, float& left, float& top,
                                                  float& right, float& bottom) {
    if (page == nullptr || page->getParent() != nullptr || page->getChildren().size() != 1)
        return;
    const IContent* child = page->getChildren().at(0);
    if (child == nullptr || dynamic_cast<const IContainer*>(child) == nullptr) return;
    const auto [w, h] = child->getContentSize();
    if (w == 0.0f) return;
    const Rectangle box = Rectangle::transform({0.0f, 0.0f, w, h}, child->getTransform());
    const Rectangle pageBounds = page->getBounds();
    left = box.left() - pageBounds.left();
    top = box.top() - pageBounds.top();
    right = pageBounds.right() - box.right();
    bottom = pageBounds.bottom() - box.bottom();
}

// A node counts as its own ancestor, so if b lies below a the answer is a. The chain above b is
// searched upwards, which makes the first hit the nearest one; nodes from separate trees give
// null.
const IContent* LayoutTreeUtils::getCommonAncestor(const IContent* a, const IContent* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    if (a == b) return a;
    std::unordered_set<const IContent*> seen;
    for (const IContent* at = a; at != nullptr; at = at->getParent()) seen.insert(at);
    for (const IContent* at = b; at != nullptr; at = at->getParent()) {
        if (seen.count(at) != 0) return at;
    }
    return nullptr;
}

namespace {

// The fallback is read when the first property is missing and also when it isn't a number. Floats
// lose their fraction, so 99.9 gives 99, and 0 means that neither held a number.
float wholeNumberProperty(const qzsdk::__PropertyList& list, qzsdk::PropertyName name,
                          qzsdk::PropertyName fallback) {
    qzsdk::PropertyValue v = list.getProperty(name);
    if (!v.isNumber()) v = list.getProperty(fallback);
    if (!v.isNumber()) return 0.0f;
    return v.isFloat() ? std::trunc(v.asFloat()) : static_cast<float>(v.asInt());
}

}  // namespace

// Width and height are looked up separately, so one may come from the fixed property and the other
// from the resource property.
std::pair<float, float> LayoutTreeUtils::getIntrinsicSize(
    const std::shared_ptr<qzsdk::IStructure>& structure) {
    if (!structure || !structure->getPropertyList()) return {0.0f, 0.0f};
    const qzsdk::__PropertyList& list = *structure->getPropertyList();
    return {wholeNumberProperty(list, qzsdk::qzSymbol("fixed_width"),
                                qzsdk::qzSymbol("resource_width")),
            wholeNumberProperty(list, qzsdk::qzSymbol("fixed_height"),
                                qzsdk::qzSymbol("resource_height"))};
}

std::string LayoutTreeUtils::getLocation(const std::shared_ptr<qzsdk::IStructure>& structure) {
    if (!structure || !structure->getPropertyList()) return {};
    const qzsdk::__PropertyList& list = *structure->getPropertyList();
    const qzsdk::PropertyValue v = list.getProperty(qzsdk::qzSymbol("location"));
    if (!v.isString()) return {};
    int length = 0;
    // The text is looked up in the string table of the same list the value came from, and it is
    // copied by length rather than up to a terminator.
    const char* text = v.asRawString(list.getStringTable(), length);
    return text != nullptr && length > 0 ? std::string(text, static_cast<size_t>(length))
                                         : std::string();
}

}  // namespace qzlayout
