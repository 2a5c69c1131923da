// A width as a piecewise-linear function of a line's adjustment ratio r: a natural width plus a
// list of shrink segments (r below 0) and a list of stretch segments (r above 0). Widths of
// boxes and glue are summed, subtracted and combined by maximum, evaluated at a ratio and
// inverted to the ratio that reaches a target.
#pragma once

#include <cfloat>

namespace qz {

struct GlueSpec;

class Width {
  public:
    // One segment: over `extent` of |r| the width changes by `delta`, linearly; an extent of
    // FLT_MAX ends the list, `delta` then being the change per unit of |r|. Segments after the
    // terminal one are spare storage.
    struct Segment {
        float extent = FLT_MAX;
        float delta = 0;
        Segment* next = nullptr;
    };

    // Yields the segments of one side, one per call, ending with the terminal one.
    class SegmentIterator {
      public:
        virtual ~SegmentIterator() = default;
        virtual void next(float& extent, float& delta) = 0;
    };
    // Walks a side of another width.
    class WidthSegmentIterator final : public SegmentIterator {
      public:
        explicit WidthSegmentIterator(const Segment& first) : at_(&first) {}
        void next(float& extent, float& delta) override;

      private:
        const Segment* at_;
    };
    // Walks a side of a glue record, deltas multiplied by the scale.
    class GlueSpecSegmentIterator final : public SegmentIterator {
      public:
        GlueSpecSegmentIterator(const GlueSpec& glue, bool stretch, float scale);
        void next(float& extent, float& delta) override;

      private:
        const GlueSpec& glue_;
        bool stretch_;
        float scale_;
        int index_ = 0;
    };

    Width() = default;
    Width(const Width& other);
    Width& operator=(const Width& other);
    ~Width();

    // Back to the zero width; segments are kept as spare storage.
    void reset();

    void add(const Width& other);
    void subtract(const Width& other);
    void max(const Width& other);
    // Adds scale × the glue record; nothing for a zero scale or no record.
    void addGlue(const GlueSpec* glue, float scale);
    void addFixed(float x);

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

    const Segment& shrinkSegments() const { return shrink_; }
    const Segment& stretchSegments() const { return stretch_; }

  private:
    enum class Op { kAdd, kSubtract, kMax };
    void combine(Op op, const Width& other);
    void combineSide(Segment& side, float y1, SegmentIterator& other, float y2, Op op);
    static void copySide(Segment& target, const Segment& source);
    static void freeSide(Segment& side);
    static float sideWidth(const Segment& side, float remaining);
    static float sideRatio(const Segment& side, float natural, float target);

    bool isZero_ = true;
    float natural_ = 0;
    Segment shrink_;
    Segment stretch_;
};

// The width of one glue record at ratio r, in units of the scale; ±FLT_MAX takes the whole
// bounded side, or FLT_MAX when it grows without limit.
float glueWidthAt(const GlueSpec* glue, float scale, float ratio);

}  // namespace qz
