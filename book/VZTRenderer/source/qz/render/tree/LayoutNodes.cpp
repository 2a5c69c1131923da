// Common node state, run nodes and their clusters.
#include "qz/render/tree/LayoutNodes.h"

#include <limits>
#include <stdexcept>

#include "qz/fonts/Font.h"
#include "qz/render/tree/OffsetWords.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

namespace {

// The sequence stores plain pointers, so resetting it alone would leak the decorations; they are
// deleted first. A null sequence is left as it is.
void deleteDecorations(std::unique_ptr<DecorationSequence>& seq) {
    if (!seq) return;
    for (const IDecoration* d : seq->items()) delete d;
    seq.reset();
}

// A value with an empty top byte counts as a colour written without alpha: 0x00336699 becomes
// 0xFF336699, while 0x80336699 stays. Zero therefore comes out as opaque black.
uint32_t withOpaqueAlpha(uint32_t v) {
    return v < 0x1000000u ? (v | 0xFF000000u) : v;
}

}  // namespace

LayoutNodeBase::LayoutNodeBase() = default;

// Deleting a child runs this same destructor on it, so the whole subtree goes down recursively
// with its root. Pointers to nodes below this one are dead afterwards.
LayoutNodeBase::~LayoutNodeBase() {
    clip_.reset();
    deleteDecorations(decorations_);
    deleteDecorations(overlayDecorations_);
    if (children_) {
        for (const IContent* c : children_->items()) delete c;
        children_.reset();
    }
}

qzsdk::PropertyValue LayoutNodeBase::getProperty(qzsdk::PropertyName name) const {
    if (!properties_) return qzsdk::PropertyValue::Unset;
    return properties_->getProperty(name);
}

// A node without a sequence hands out the shared empty one, so callers can loop without a null
// test.
const ISequence<const IContent*>& LayoutNodeBase::getChildren() const {
    if (children_) return *children_;
    return EmptySequence<const IContent*>::instance();
}

void LayoutNodeBase::addDecoration(std::unique_ptr<IDecoration> d) {
    if (!decorations_) decorations_ = std::make_unique<DecorationSequence>();
    decorations_->items().push_back(d.release());
}

void LayoutNodeBase::addOverlayDecoration(std::unique_ptr<IDecoration> d) {
    if (!overlayDecorations_) overlayDecorations_ = std::make_unique<DecorationSequence>();
    overlayDecorations_->items().push_back(d.release());
}

void LayoutNodeBase::ensureChildren() {
    if (!children_) children_ = std::make_unique<ChildSequence>();
}

// IContent is a virtual base, so getting from it to the node class needs dynamic_cast; static_cast
// would not compile. A null child also ends at the test below.
void LayoutNodeBase::appendChild(std::unique_ptr<IContent> child) {
    auto* base = dynamic_cast<LayoutNodeBase*>(child.get());
    if (base == nullptr) return;
    base->parent_ = this;
    adoptChild(std::move(child));
}

void LayoutNodeBase::adoptChild(std::unique_ptr<IContent> child) {
    if (!children_) children_ = std::make_unique<ChildSequence>();
    // Room is made before the child is released, so the push_back cannot fail on allocation while
    // nobody owns the child.
    children_->items().reserve(children_->items().size() + 1);
    children_->items().push_back(child.release());
}

// Line decorations are plain pointers inside their sequences and must be deleted here; the base
// destructor knows only its own two sequences.
TextRunNode::~TextRunNode() {
    clusterMap.reset();
    deleteDecorations(lineDecorations);
    deleteDecorations(lineThroughDecorations);
    textShadows.reset();
}

// The sequence keeps a reference to this run, so the run must outlive it and the clusters taken
// from it.
std::unique_ptr<ISequence<std::unique_ptr<const ICluster>>> TextRunNode::getClusters() const {
    return std::make_unique<SimpleClusterSequence>(*this);
}

// Width falls back to 1 when it is no number. Colour is taken from stroke_color, then from
// text_color, then zero, which withOpaqueAlpha turns into opaque black.
TextStroke TextRunNode::getStroke() const {
    TextStroke stroke;
    const qzsdk::PropertyValue width =
        getPropertyList() ? getPropertyList()->getPropertyDefault(qzsdk::qzSymbol("stroke_width"),
                                                                  qzsdk::PropertyValue::One)
                          : qzsdk::PropertyValue::One;
    stroke.width = width.isNumber() ? width.asFloat() : 1.0f;
    const qzsdk::PropertyValue color = getProperty(qzsdk::qzSymbol("stroke_color"));
    if (color.isSymbol() && color.asUnsignedInt() == qzsdk::qzSymbol("none")) {
        stroke.color = qz::kColorNone;
    } else if (color.isNumber()) {
        // A float colour is truncated with saturation; the book may hold any number.
        stroke.color = withOpaqueAlpha(color.asUnsignedInt());
    } else {
        const qzsdk::PropertyValue text = getProperty(qzsdk::qzSymbol("text_color"));
        const uint32_t v = text.isNumber() ? text.asUnsignedInt() : 0u;
        stroke.color = withOpaqueAlpha(v);
    }
    return stroke;
}

uint32_t TextRunNode::spaceGlyph() const {
    return font ? font->getSpaceGlyph() : 0u;
}

SimpleCluster::SimpleCluster(const TextRunNode& run, const GlyphRecord* previous,
                             const GlyphRecord* first, const GlyphRecord* next,
                             const GlyphRecord* afterNext)
    : previous_(previous),
      first_(first),
      next_(next),
      afterNext_(afterNext),
      run_(run),
      rightToLeft_(run.isRightToLeft() ? 1 : 0) {}

namespace {

// An empty range gives the largest float. With inclusive set, the record at `to` is read as well,
// so it must exist.
float minEdge(const GlyphRecord* from, const GlyphRecord* to, bool inclusive) {
    float result = std::numeric_limits<float>::max();
    const GlyphRecord* end = inclusive ? to + 1 : to;
    for (const GlyphRecord* g = from; g < end; ++g) result = std::min(result, g->edge());
    return result;
}

}  // namespace

float SimpleCluster::getLeft() const {
    if (!leftValid_) {
        // The next cluster's first record takes part because right-to-left edges fall along the
        // run: edges 40 and then 30 give a left of 30. Left to right, 10 and then 18 give 10.
        left_ = minEdge(first_, next_, true);
        leftValid_ = 1;
    }
    return left_;
}

float SimpleCluster::getRight() const {
    if (!rightValid_) {
        if (!rightToLeft_) {
            // Left to right, a cluster ends where the next one begins: edges 10, 18, 25 put the
            // right of the first cluster at 18. For the last cluster both pointers are the closing
            // record.
            right_ = minEdge(next_, afterNext_, true);
        } else if (previous_ == first_) {
            // The first cluster has no earlier neighbour to border on, so the run's own right edge
            // stands in.
            right_ = run_.getBounds().right();
        } else {
            right_ = minEdge(previous_, first_, false);
        }
        rightValid_ = 1;
    }
    return right_;
}

// Records without a glyph are passed over, so a cluster made up of them alone counts as
// whitespace. An object placeholder never does.
bool SimpleCluster::isWhitespace() const {
    if (run_.isObjectPlaceholder()) return false;
    const uint32_t space = run_.spaceGlyph();
    for (const GlyphRecord* g = first_; g < next_; ++g) {
        if (g->glyphId != kNoGlyph && static_cast<uint32_t>(g->glyphId) != space) return false;
    }
    return true;
}

uint32_t SimpleCluster::getFirstCharIndex() const {
    // Equal pointers mark the first cluster, which starts at the run's start position. Otherwise a
    // previous cluster ending at character 11 gives 12.
    if (previous_ != first_) return previous_->lastCharIndex + 1;
    return qz::offsetAsUInt32(run_.getStartPosition().getElementOffset());
}

std::unique_ptr<const ICluster> SimpleClusterSequence::at(uint32_t i) const {
    const uint32_t n = run_.clusterCount;
    const auto& glyphs = run_.glyphs;
    // This must come before the subtraction below, which would wrap around on an empty vector.
    if (glyphs.empty()) throw std::out_of_range("run has no glyph records");
    const size_t closing = glyphs.size() - 1;
    auto idx = [&](uint32_t k) -> size_t {
        // A negative map entry becomes a huge index here and is refused by the range check below.
        if (run_.clusterMap) return static_cast<size_t>(run_.clusterMap->at(k));
        return k;
    };
    const size_t first = idx(i);
    // Neighbours past the last cluster collapse onto the closing record. With map {0, 2, 3} and
    // five records, cluster 1 gets first 2, next 3, afterNext 4 and previous 0.
    const size_t next = i + 1 < n ? idx(i + 1) : closing;
    const size_t afterNext = i + 2 < n ? idx(i + 2) : closing;
    const size_t previous = i > 0 ? idx(i - 1) : 0;
    // Indices come from layout; one outside the records is refused rather than read.
    for (size_t k : {first, next, afterNext, previous}) {
        if (k >= glyphs.size()) throw std::out_of_range("cluster glyph index outside the run");
    }
    const GlyphRecord* base = glyphs.data();
    return std::make_unique<SimpleCluster>(run_, base + previous, base + first, base + next,
                                           base + afterNext);
}

}  // namespace qzlayout
