// Widths over the adjustment ratio: segment sides in small arrays, their combination by sum,
// difference and maximum, evaluation and inversion.
#include "qz/render/text/Width.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "qz/render/text/Justifier.h"

namespace qz {

namespace {

constexpr float kTolerance = 0.001f;
// More segments than any sum of glue can make; a side that reaches it is closed.
constexpr size_t kMaxSegments = 4096;

using Segment = Width::Segment;

bool isTerminal(float extent) {
    return extent >= FLT_MAX;
}

// A list of segments on the stack; the rare longer list (a sum of many different glues) goes
// on to the heap. Line building combines widths for every cluster, so the common case must
// neither allocate nor reach thread-local storage.
class Steps {
  public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Segment* data() const { return size_ <= kInline ? inline_ : spill_.data(); }
    Segment& back() { return size_ <= kInline ? inline_[size_ - 1] : spill_.back(); }
    void push_back(Segment v) {
        if (size_ < kInline) {
            inline_[size_] = v;
        } else {
            if (size_ == kInline) spill_.assign(inline_, inline_ + kInline);
            spill_.push_back(v);
        }
        ++size_;
    }

  private:
    static constexpr size_t kInline = 16;
    Segment inline_[kInline];
    size_t size_ = 0;
    std::vector<Segment> spill_;
};

// One operand of a combination over a side's segments: its current segment, the extent left
// of it and its rate. A side longer than the limit is read as its first segments closed by a
// terminal one.
struct Operand {
    const Segment* segments;
    size_t count;  // the segments read, the closing one included
    size_t stored;
    size_t index = 0;
    float remaining = 0;
    float rate = 0;

    Operand(const Segment* s, size_t n) : segments(s) {
        stored = n < kMaxSegments ? n : kMaxSegments;
        count = isTerminal(s[stored - 1].extent) ? stored : stored + 1;
        load();
    }

    void load() {
        const Segment p = index < stored ? segments[index] : Segment{};
        remaining = p.extent;
        rate = isTerminal(p.extent) ? p.delta : (p.extent > 0 ? p.delta / p.extent : 0.0f);
    }
    // Moves past used-up segments (a segment without extent is skipped).
    void settle() {
        while (remaining <= 0 && index + 1 < count) {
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
        Segment& last = out.back();
        if (isTerminal(step)) {
            last = {FLT_MAX, rate};
        } else {
            last.extent += step;
            last.delta += step * rate;
        }
        return;
    }
    out.push_back(isTerminal(step) ? Segment{FLT_MAX, rate} : Segment{step, step * rate});
    lastRate = rate;
}

// The width of one side at |r| = remaining, from 0.
float widthWalk(const Width::Side& side, float remaining) {
    float w = 0;
    const Segment* s = side.data();
    for (uint32_t i = 0; i < side.size(); ++i) {
        if (isTerminal(s[i].extent)) return w + remaining * s[i].delta;
        if (s[i].extent <= remaining) {
            w += s[i].delta;
            remaining -= s[i].extent;
        } else {
            return w + remaining * s[i].delta / s[i].extent;
        }
    }
    return w;
}

// One side of a glue record, deltas multiplied by the scale, closed by a terminal segment.
uint32_t glueSide(const GlueSpec& glue, bool stretch, float scale,
                  Segment (&out)[GlueSpec::kSegments + 1]) {
    uint32_t n = 0;
    for (int i = 0; i < GlueSpec::kSegments; ++i) {
        const GlueSpec::Segment& s = stretch ? glue.stretch[i] : glue.shrink[i];
        out[n++] = Segment{s.extent, s.delta * scale};
        if (isTerminal(s.extent)) return n;
    }
    out[n++] = Segment{};
    return n;
}

}  // namespace

void Width::Side::assign(const Segment* segments, uint32_t count) {
    if (count <= kInline) {
        for (uint32_t i = 0; i < count; ++i) inline_[i] = segments[i];
    } else {
        if (count > heapCapacity_) {
            heap_ = std::make_unique<Segment[]>(count);
            heapCapacity_ = count;
        }
        std::copy(segments, segments + count, heap_.get());
    }
    size_ = count;
}

void Width::addWidth(const Width& other) {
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
    combineSide(shrink_, natural_, other.shrink_.data(), other.shrink_.size(), other.natural_, op);
    combineSide(stretch_, natural_, other.stretch_.data(), other.stretch_.size(), other.natural_,
                op);
}

void Width::addGlueRecord(const GlueSpec& glue, float scale) {
    Segment side[GlueSpec::kSegments + 1];
    uint32_t n = glueSide(glue, false, scale, side);
    combineSide(shrink_, natural_, side, n, scale * glue.natural, Op::kAdd);
    n = glueSide(glue, true, scale, side);
    combineSide(stretch_, natural_, side, n, scale * glue.natural, Op::kAdd);
    natural_ += scale * glue.natural;
    isZero_ = false;
}

void Width::combineSide(Side& side, float y1, const Segment* otherSegments, uint32_t otherCount,
                        float y2, Op op) {
    if (op != Op::kMax) {
        if (side.size() == 1 && otherCount == 1) {
            // Two unbounded rates: their sum or difference, as the walk below would give it.
            const float mine = side.data()[0].delta;
            const float theirs = otherSegments[0].delta;
            side.setTerminalRate(op == Op::kAdd ? mine + theirs : mine - theirs);
            return;
        }
        if (combineAlignedSides(side, otherSegments, otherCount, op == Op::kSubtract)) return;
    }
    walkSides(side, y1, otherSegments, otherCount, y2, op);
}

bool Width::combineAlignedSides(Side& side, const Segment* other, uint32_t otherCount,
                                bool subtract) {
    // Sums of the same glue (a line's word spaces) keep the same band ends, and a sum into a
    // width without bands takes the other's: every band then starts and ends on both sides at
    // once, and the walk below reduces to one step per band. The same steps are taken here, in
    // the same order, so the result is the walk's to the bit.
    const uint32_t mineCount = side.size();
    const uint32_t count = std::max(mineCount, otherCount);
    if ((mineCount != count && mineCount != 1) || (otherCount != count && otherCount != 1) ||
        count > kAlignedLimit) {
        return false;
    }
    const Segment* mine = side.data();
    if (!isTerminal(mine[mineCount - 1].extent) || !isTerminal(other[otherCount - 1].extent)) {
        return false;
    }
    const bool mineBands = mineCount != 1;
    const bool otherBands = otherCount != 1;
    float covered = 0;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const float e = mineBands ? mine[i].extent : other[i].extent;
        // A band without extent or unbounded before the end, ends that differ, or bands so
        // wide that their sum overflows go the long way.
        if (!(e > 0 && e < FLT_MAX) || (mineBands && otherBands && other[i].extent != e)) {
            return false;
        }
        covered += e;
        if (covered >= FLT_MAX) return false;
    }
    Segment result[kAlignedLimit];
    uint32_t size = 0;
    float lastRate = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Segment& a = mine[mineBands ? i : 0];
        const Segment& b = other[otherBands ? i : 0];
        const float ra = isTerminal(a.extent) ? a.delta : a.delta / a.extent;
        const float rb = isTerminal(b.extent) ? b.delta : b.delta / b.extent;
        const float rate = subtract ? ra - rb : ra + rb;
        if (i + 1 == count) {
            if (size > 0 && lastRate == rate) {
                result[size - 1] = {FLT_MAX, rate};
            } else {
                result[size++] = {FLT_MAX, rate};
            }
            break;
        }
        const float step = mineBands ? a.extent : b.extent;
        if (size > 0 && lastRate == rate) {
            result[size - 1].extent += step;
            result[size - 1].delta += step * rate;
        } else {
            result[size++] = {step, step * rate};
            lastRate = rate;
        }
    }
    side.assign(result, size);
    return true;
}

void Width::walkSides(Side& side, float y1, const Segment* otherSegments, uint32_t otherCount,
                      float y2, Op op) {
    Steps result;
    Operand a(side.data(), side.size());
    Operand b(otherSegments, otherCount);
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
    if (result.empty() || !isTerminal(result.back().extent)) result.push_back(Segment{});
    side.assign(result.data(), static_cast<uint32_t>(result.size()));
}

void Width::sumSidesByWalk(Side& side, std::span<const Segment> other, bool subtract) {
    walkSides(side, 0, other.data(), static_cast<uint32_t>(other.size()), 0,
              subtract ? Op::kSubtract : Op::kAdd);
}

float Width::getMinWidth() const {
    float w = natural_;
    const Segment* s = shrink_.data();
    for (uint32_t i = 0; i < shrink_.size() && !isTerminal(s[i].extent); ++i) w += s[i].delta;
    return w;
}

float Width::getMaxWidth() const {
    float w = natural_;
    const Segment* s = stretch_.data();
    for (uint32_t i = 0; i < stretch_.size(); ++i) {
        if (isTerminal(s[i].extent)) return s[i].delta != 0 ? FLT_MAX : w;
        w += s[i].delta;
    }
    return w;
}

float Width::widthAt(float ratio) const {
    if (ratio == 0) return natural_;
    return natural_ + widthWalk(ratio < 0 ? shrink_ : stretch_, std::fabs(ratio));
}

float Width::sideRatio(const Side& side, float natural, float target) {
    float width = natural;
    float ratio = 0;
    const Segment* s = side.data();
    for (uint32_t i = 0; i < side.size(); ++i) {
        if (std::fabs(width - target) < kTolerance) return ratio;
        const float diff = target - width;
        if (isTerminal(s[i].extent)) {
            // A side that stops growing, or grows the other way, never reaches the target.
            if (s[i].delta == 0 || s[i].delta * diff < 0) return FLT_MAX;
            return ratio + diff / s[i].delta;
        }
        if (std::fabs(s[i].delta) >= std::fabs(diff) && s[i].delta * diff > 0) {
            return ratio + s[i].extent * diff / s[i].delta;
        }
        width += s[i].delta;
        ratio += s[i].extent;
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
    const auto sameSide = [](const Side& x, const Side& y) {
        const Segment* a = x.data();
        const Segment* b = y.data();
        uint32_t i = 0;
        for (; i < x.size() && i < y.size(); ++i) {
            if (std::fabs(a[i].extent - b[i].extent) > kTolerance ||
                std::fabs(a[i].delta - b[i].delta) > kTolerance) {
                return false;
            }
            if (isTerminal(a[i].extent) || isTerminal(b[i].extent)) {
                return isTerminal(a[i].extent) && isTerminal(b[i].extent);
            }
        }
        return i == x.size() && i == y.size();
    };
    return sameSide(shrink_, other.shrink_) && sameSide(stretch_, other.stretch_);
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
