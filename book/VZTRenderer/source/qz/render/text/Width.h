// A width that changes linearly, segment by segment, with a line's adjustment ratio r: a natural
// width plus shrink segments (r below 0) and stretch segments (r above 0).
// Widths of boxes and glue are summed, subtracted and combined by maximum, evaluated at a ratio and
// inverted to the ratio that reaches a target.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <span>

namespace qz {

struct GlueSpec;

class Width {
  public:
    // One segment: over `extent` of |r| the width changes by `delta`, linearly; an extent of
    // FLT_MAX ends a side, `delta` then being the change per unit of |r|.
    struct Segment {
        float extent = FLT_MAX;
        float delta = 0;
    };

    // The segments of one side, the terminal one last. Line building combines widths for every
    // cluster and copies builders around, so a side keeps its first segments in a small array
    // of its own; only the rare longer side (a sum of many different glues) moves to the heap,
    // whose room is then kept for later use.
    class Side {
      public:
        static constexpr uint32_t kInline = 4;

        Side() = default;
        Side(const Side& other) { copyFrom(other); }
        Side& operator=(const Side& other) {
            if (this != &other) copyFrom(other);
            return *this;
        }

        const Segment* data() const { return size_ <= kInline ? inline_ : heap_.get(); }
        uint32_t size() const { return size_; }
        const Segment& back() const { return data()[size_ - 1]; }
        // Back to one terminal segment with no change.
        void clear() {
            size_ = 1;
            inline_[0] = Segment{};
        }
        // Takes count segments (at least one); the last must be terminal.
        void assign(const Segment* segments, uint32_t count);
        // A side of one terminal segment takes delta as its rate.
        void setTerminalRate(float delta) { inline_[0].delta = delta; }

      private:
        // The whole small array is copied: a fixed copy is cheaper than a counted one.
        void copyFrom(const Side& other) {
            if (other.size_ <= kInline) {
                for (uint32_t i = 0; i < kInline; ++i) inline_[i] = other.inline_[i];
                size_ = other.size_;
            } else {
                assign(other.heap_.get(), other.size_);
            }
        }

        uint32_t size_ = 1;
        uint32_t heapCapacity_ = 0;
        Segment inline_[kInline];
        std::unique_ptr<Segment[]> heap_;
    };

    Width() = default;

    // Back to the zero width; room for long sides is kept.
    void reset() {
        isZero_ = true;
        natural_ = 0;
        shrink_.clear();
        stretch_.clear();
    }

    // The common cases (a zero width added, no glue, a fixed width) are answered here, inline.
    void add(const Width& other) {
        if (!other.isZero_) addWidth(other);
    }
    void subtract(const Width& other);
    void max(const Width& other);
    // Adds scale × the glue record; nothing for a zero scale or no record.
    void addGlue(const GlueSpec* glue, float scale) {
        if (glue != nullptr && scale != 0) addGlueRecord(*glue, scale);
    }
    void addFixed(float x) {
        if (x == 0) return;
        natural_ += x;
        isZero_ = false;
    }

    bool isZero() const { return isZero_; }
    float getNatural() const { return natural_; }
    // The width at the end of the bounded shrink.
    float getMinWidth() const;
    // The width at the end of the bounded stretch; FLT_MAX when it stretches without limit.
    float getMaxWidth() const;
    float widthAt(float ratio) const;
    // The ratio at which the width reaches the target; ±FLT_MAX when it cannot.
    float ratioFor(float target) const;
    bool equals(const Width& other) const;

    std::span<const Segment> shrinkSegments() const { return {shrink_.data(), shrink_.size()}; }
    std::span<const Segment> stretchSegments() const { return {stretch_.data(), stretch_.size()}; }

    // Sums and differences take a short path for sides whose bands end together; the general
    // walk over the bands stays callable, so that checks can hold the two side by side.
    static void sumSidesByWalk(Side& side, std::span<const Segment> other, bool subtract);

  private:
    enum class Op { kAdd, kSubtract, kMax };
    void addWidth(const Width& other);
    void addGlueRecord(const GlueSpec& glue, float scale);
    void combine(Op op, const Width& other);
    static void combineSide(Side& side, float y1, const Segment* other, uint32_t otherCount,
                            float y2, Op op);
    // The sum or difference of sides whose bands end together (or one of which has none),
    // false when they do not.
    static constexpr uint32_t kAlignedLimit = 16;
    static bool combineAlignedSides(Side& side, const Segment* other, uint32_t otherCount,
                                    bool subtract);
    static void walkSides(Side& side, float y1, const Segment* other, uint32_t otherCount, float y2,
                          Op op);
    static float sideRatio(const Side& side, float natural, float target);

    bool isZero_ = true;
    float natural_ = 0;
    Side shrink_;
    Side stretch_;
};

// The width of one glue record at ratio r, in units of the scale; ±FLT_MAX takes the whole
// bounded side, or FLT_MAX when it grows without limit.
float glueWidthAt(const GlueSpec* glue, float scale, float ratio);

}  // namespace qz
