// Widths over the adjustment ratio: segment lists with spare storage, their combination by sum,
// difference and maximum, evaluation and inversion.
#include "qz/render/text/Width.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "qz/render/text/Justifier.h"

namespace qz {

namespace {

constexpr float kTolerance = 0.001f;
// More segments than any sum of glue can make; a list that reaches it is closed.
constexpr size_t kMaxSegments = 4096;

struct SegmentValue {
    float extent;
    float delta;
};

bool isTerminal(float extent) {
    return extent >= FLT_MAX;
}

// A list of segment values on the stack; the rare longer list (a sum of many different glues)
// goes on to the heap. Line building combines widths for every cluster, so the common case
// must neither allocate nor reach thread-local storage.
class Steps {
  public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        size_ = 0;
        spill_.clear();
    }
    const SegmentValue& operator[](size_t i) const {
        return i < kInline ? inline_[i] : spill_[i - kInline];
    }
    SegmentValue& back() { return size_ <= kInline ? inline_[size_ - 1] : spill_.back(); }
    const SegmentValue& back() const {
        return size_ <= kInline ? inline_[size_ - 1] : spill_.back();
    }
    void push_back(SegmentValue v) {
        if (size_ < kInline) {
            inline_[size_] = v;
        } else {
            spill_.push_back(v);
        }
        ++size_;
    }

  private:
    static constexpr size_t kInline = 16;
    SegmentValue inline_[kInline];
    size_t size_ = 0;
    std::vector<SegmentValue> spill_;
};

void collect(const Width::Segment& first, Steps& out) {
    out.clear();
    for (const Width::Segment* s = &first; s != nullptr; s = s->next) {
        out.push_back({s->extent, s->delta});
        if (isTerminal(s->extent) || out.size() >= kMaxSegments) break;
    }
    if (!isTerminal(out.back().extent)) out.push_back({FLT_MAX, 0});
}

void collect(Width::SegmentIterator& it, Steps& out) {
    out.clear();
    for (;;) {
        SegmentValue p{};
        it.next(p.extent, p.delta);
        out.push_back(p);
        if (isTerminal(p.extent)) break;
        if (out.size() >= kMaxSegments) {
            out.push_back({FLT_MAX, 0});
            break;
        }
    }
}

Width::Segment* newSegment() {
    void* memory = std::malloc(sizeof(Width::Segment));
    if (memory == nullptr) throw std::bad_alloc();
    return new (memory) Width::Segment();
}

// Writes the steps into a list, reusing its segments; the ones left over stay as spare
// storage behind the terminal segment.
void store(Width::Segment& head, const Steps& steps) {
    Width::Segment* at = &head;
    for (size_t i = 0; i < steps.size(); ++i) {
        at->extent = steps[i].extent;
        at->delta = steps[i].delta;
        if (i + 1 == steps.size()) break;
        if (at->next == nullptr) at->next = newSegment();
        at = at->next;
    }
}

// One operand of a combination: its current segment, the extent left of it and its rate.
struct Operand {
    const Steps& steps;
    size_t index = 0;
    float remaining = 0;
    float rate = 0;

    explicit Operand(const Steps& p) : steps(p) { load(); }

    void load() {
        const SegmentValue& p = steps[index];
        remaining = p.extent;
        rate = isTerminal(p.extent) ? p.delta : (p.extent > 0 ? p.delta / p.extent : 0.0f);
    }
    // Moves past used-up segments (a segment without extent is skipped).
    void settle() {
        while (remaining <= 0 && index + 1 < steps.size()) {
            ++index;
            load();
        }
        if (remaining <= 0) remaining = FLT_MAX;
    }
    void reduce(float step) {
        if (!isTerminal(remaining)) remaining -= step;
    }
};

void append(Steps& out, float& lastRate, float step, float rate) {
    if (!out.empty() && lastRate == rate) {
        SegmentValue& last = out.back();
        if (isTerminal(step)) {
            last = {FLT_MAX, rate};
        } else {
            last.extent += step;
            last.delta += step * rate;
        }
        return;
    }
    out.push_back(isTerminal(step) ? SegmentValue{FLT_MAX, rate} : SegmentValue{step, step * rate});
    lastRate = rate;
}

// The width of one side at |r| = remaining, from 0.
float widthWalk(const Width::Segment& first, float remaining) {
    float w = 0;
    for (const Width::Segment* s = &first; s != nullptr; s = s->next) {
        if (isTerminal(s->extent)) return w + remaining * s->delta;
        if (s->extent <= remaining) {
            w += s->delta;
            remaining -= s->extent;
        } else {
            return w + remaining * s->delta / s->extent;
        }
    }
    return w;
}

}  // namespace

void Width::WidthSegmentIterator::next(float& extent, float& delta) {
    extent = at_->extent;
    delta = at_->delta;
    if (!isTerminal(at_->extent) && at_->next != nullptr) {
        at_ = at_->next;
    } else if (!isTerminal(at_->extent)) {
        static const Segment kEnd;
        at_ = &kEnd;
    }
}

Width::GlueSpecSegmentIterator::GlueSpecSegmentIterator(const GlueSpec& glue, bool stretch,
                                                        float scale)
    : glue_(glue), stretch_(stretch), scale_(scale) {}

void Width::GlueSpecSegmentIterator::next(float& extent, float& delta) {
    if (index_ >= GlueSpec::kSegments) {
        extent = FLT_MAX;
        delta = 0;
        return;
    }
    const GlueSpec::Segment& s = stretch_ ? glue_.stretch[index_] : glue_.shrink[index_];
    extent = s.extent;
    delta = s.delta * scale_;
    if (!isTerminal(s.extent)) ++index_;
}

Width::Width(const Width& other) : isZero_(other.isZero_), natural_(other.natural_) {
    copySide(shrink_, other.shrink_);
    copySide(stretch_, other.stretch_);
}

Width& Width::operator=(const Width& other) {
    if (this == &other) return *this;
    isZero_ = other.isZero_;
    natural_ = other.natural_;
    copySide(shrink_, other.shrink_);
    copySide(stretch_, other.stretch_);
    return *this;
}

Width::~Width() {
    freeSide(shrink_);
    freeSide(stretch_);
}

void Width::copySide(Segment& target, const Segment& source) {
    // Segment by segment into the target's list, reusing its segments; a source that ends
    // without a terminal segment (or is too long) is closed by one.
    Segment* at = &target;
    const Segment* from = &source;
    for (size_t n = 1;; ++n) {
        at->extent = from->extent;
        at->delta = from->delta;
        if (isTerminal(from->extent)) return;
        if (at->next == nullptr) at->next = newSegment();
        at = at->next;
        from = from->next;
        if (from == nullptr || n >= kMaxSegments) {
            at->extent = FLT_MAX;
            at->delta = 0;
            return;
        }
    }
}

void Width::freeSide(Segment& side) {
    Segment* s = side.next;
    while (s != nullptr) {
        Segment* next = s->next;
        s->~Segment();
        std::free(s);
        s = next;
    }
    side.next = nullptr;
}

void Width::reset() {
    isZero_ = true;
    natural_ = 0;
    shrink_.extent = FLT_MAX;
    shrink_.delta = 0;
    stretch_.extent = FLT_MAX;
    stretch_.delta = 0;
}

void Width::add(const Width& other) {
    if (other.isZero_) return;
    combine(Op::kAdd, other);
    natural_ += other.natural_;
    isZero_ = false;
}

void Width::subtract(const Width& other) {
    if (other.isZero_) return;
    combine(Op::kSubtract, other);
    natural_ -= other.natural_;
    isZero_ = false;
}

void Width::max(const Width& other) {
    if (isZero_ && other.isZero_) return;
    combine(Op::kMax, other);
    natural_ = std::max(natural_, other.natural_);
    isZero_ = false;
}

void Width::combine(Op op, const Width& other) {
    WidthSegmentIterator shrink(other.shrink_);
    combineSide(shrink_, natural_, shrink, other.natural_, op);
    WidthSegmentIterator stretch(other.stretch_);
    combineSide(stretch_, natural_, stretch, other.natural_, op);
}

void Width::addGlue(const GlueSpec* glue, float scale) {
    if (glue == nullptr || scale == 0) return;
    GlueSpecSegmentIterator shrink(*glue, false, scale);
    combineSide(shrink_, natural_, shrink, scale * glue->natural, Op::kAdd);
    GlueSpecSegmentIterator stretch(*glue, true, scale);
    combineSide(stretch_, natural_, stretch, scale * glue->natural, Op::kAdd);
    natural_ += scale * glue->natural;
    isZero_ = false;
}

void Width::addFixed(float x) {
    if (x == 0) return;
    natural_ += x;
    isZero_ = false;
}

void Width::combineSide(Segment& side, float y1, SegmentIterator& otherSide, float y2, Op op) {
    Steps other;
    collect(otherSide, other);
    if (op != Op::kMax && isTerminal(side.extent) && other.size() == 1) {
        // Two unbounded rates: their sum or difference, as the walk below would give it.
        side.extent = FLT_MAX;
        side.delta = op == Op::kAdd ? side.delta + other[0].delta : side.delta - other[0].delta;
        return;
    }
    Steps mine;
    collect(side, mine);
    Steps result;
    Operand a(mine);
    Operand b(other);
    float lastRate = 0;
    float covered = 0;
    while (result.size() < kMaxSegments) {
        a.settle();
        b.settle();
        const float smaller = std::min(a.remaining, b.remaining);
        const bool sameExtent = std::fabs(a.remaining - b.remaining) < kTolerance;
        float step = smaller;
        float rate = 0;
        if (op == Op::kAdd || op == Op::kSubtract) {
            rate = op == Op::kAdd ? a.rate + b.rate : a.rate - b.rate;
            a.reduce(step);
            b.reduce(step);
        } else {
            const float d = a.rate - b.rate;
            const float t = std::fabs(d) < kTolerance ? 0.0f : (y2 - y1) / d;
            if (std::fabs(d) < kTolerance || t <= 0 || std::fabs(t) < kTolerance) {
                // Parallel, or the lines do not cross ahead.
                rate = std::fabs(d) < kTolerance ? a.rate : std::max(a.rate, b.rate);
                if (sameExtent) {
                    a.remaining = 0;
                    b.remaining = 0;
                } else {
                    a.reduce(step);
                    b.reduce(step);
                }
            } else {
                // The line that is larger now until they cross.
                rate = std::min(a.rate, b.rate);
                if (std::fabs(smaller - t) < kTolerance) {
                    step = smaller;
                    Operand& first = a.remaining <= b.remaining ? a : b;
                    Operand& second = a.remaining <= b.remaining ? b : a;
                    first.remaining = 0;
                    second.reduce(step);
                } else {
                    step = std::min(smaller, t);
                    a.reduce(step);
                    b.reduce(step);
                }
            }
        }
        append(result, lastRate, step, rate);
        if (isTerminal(step)) break;
        y1 += step * a.rate;
        y2 += step * b.rate;
        covered += step;
        if (covered >= FLT_MAX) break;
    }
    if (result.empty() || !isTerminal(result.back().extent)) {
        result.push_back({FLT_MAX, 0});
    }
    store(side, result);
}

float Width::getMinWidth() const {
    float w = natural_;
    for (const Segment* s = &shrink_; s != nullptr && !isTerminal(s->extent); s = s->next) {
        w += s->delta;
    }
    return w;
}

float Width::getMaxWidth() const {
    float w = natural_;
    for (const Segment* s = &stretch_; s != nullptr; s = s->next) {
        if (isTerminal(s->extent)) return s->delta != 0 ? FLT_MAX : w;
        w += s->delta;
    }
    return w;
}

float Width::widthAt(float ratio) const {
    if (ratio == 0) return natural_;
    return natural_ + widthWalk(ratio < 0 ? shrink_ : stretch_, std::fabs(ratio));
}

float Width::sideRatio(const Segment& side, float natural, float target) {
    float width = natural;
    float ratio = 0;
    for (const Segment* s = &side; s != nullptr; s = s->next) {
        if (std::fabs(width - target) < kTolerance) return ratio;
        const float diff = target - width;
        if (isTerminal(s->extent)) {
            // A side that stops growing, or grows the other way, never reaches the target.
            if (s->delta == 0 || s->delta * diff < 0) return FLT_MAX;
            return ratio + diff / s->delta;
        }
        if (std::fabs(s->delta) >= std::fabs(diff) && s->delta * diff > 0) {
            return ratio + s->extent * diff / s->delta;
        }
        width += s->delta;
        ratio += s->extent;
    }
    return std::fabs(width - target) < kTolerance ? ratio : FLT_MAX;
}

float Width::ratioFor(float target) const {
    if (target == natural_) return 0;
    if (target < natural_) return -sideRatio(shrink_, natural_, target);
    return sideRatio(stretch_, natural_, target);
}

bool Width::equals(const Width& other) const {
    if (natural_ != other.natural_) return false;
    const auto sameSide = [](const Segment* a, const Segment* b) {
        for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
            if (std::fabs(a->extent - b->extent) > kTolerance ||
                std::fabs(a->delta - b->delta) > kTolerance) {
                return false;
            }
            if (isTerminal(a->extent) || isTerminal(b->extent)) {
                return isTerminal(a->extent) && isTerminal(b->extent);
            }
        }
        return a == b;
    };
    return sameSide(&shrink_, &other.shrink_) && sameSide(&stretch_, &other.stretch_);
}

float glueWidthAt(const GlueSpec* glue, float scale, float ratio) {
    if (glue == nullptr) return 0;
    const float natural = scale * glue->natural;
    if (ratio == 0) return natural;
    const GlueSpec::Segment* side = ratio < 0 ? glue->shrink : glue->stretch;
    if (std::fabs(ratio) >= FLT_MAX) {
        float w = natural;
        for (int i = 0; i < GlueSpec::kSegments; ++i) {
            if (isTerminal(side[i].extent)) return side[i].delta != 0 ? FLT_MAX : w;
            w += scale * side[i].delta;
        }
        return w;
    }
    float remaining = std::fabs(ratio);
    float w = natural;
    for (int i = 0; i < GlueSpec::kSegments; ++i) {
        const GlueSpec::Segment& s = side[i];
        if (isTerminal(s.extent)) return w + remaining * scale * s.delta;
        if (s.extent <= remaining) {
            w += scale * s.delta;
            remaining -= s.extent;
        } else {
            return w + remaining * scale * s.delta / s.extent;
        }
    }
    return w;
}

}  // namespace qz
