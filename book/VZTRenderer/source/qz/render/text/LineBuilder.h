// The width account of one line (or one annotation text): clusters, spacing glue, inline-box
// edges and annotation segments are added in line order; the line's natural and smallest widths
// and the adjustment ratio for a target width are read back; a finished builder is the placement
// cursor of the line. Trailing spaces, punctuation that may hang past an edge and the glue that
// applies only if the line breaks here are kept apart from the counted content.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "qz/render/text/Fragment.h"
#include "qz/render/text/Width.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Justifier;
struct GlueSpec;

class LineBuilder {
  public:
    // Index meaning that the builder holds no line.
    static constexpr int32_t kNoIndex = 2147483647;

    // States of the account.
    enum State : int32_t {
        kEmpty = 0,
        kContent = 1,
        kTrailingHang = 2,    // a width that may hang past the line end is parked
        kSpacingPending = 3,  // spacing not yet counted
    };

    // What closeSegment keeps of an annotation segment for later clusters.
    struct SegmentSettings {
        qzsdk::SymbolID overhangChars = 0;  // ruby_overhang_chars
        qzsdk::PropertyValue baseLimit;     // ruby_overhang_base_limit, unset when none
    };

    LineBuilder();
    ~LineBuilder() = default;
    // Copies share the fragment pool and the fragment pointers.
    LineBuilder(const LineBuilder&) = default;
    LineBuilder& operator=(const LineBuilder&) = default;

    // Set-up.
    void setRoomBefore(float x);
    void setRoomAfter(float x);

    // Adding, in line order.
    // Ordinary width of a cluster; the hang types tell whether it may hang before the line
    // start (leading) or past its end (trailing).
    void addWidth(float width, int leadingHangType, int trailingHangType, int32_t first,
                  int32_t last);
    // A width counted only when more content follows (spaces, letter spacing).
    void addFixed(float width, bool ideographic, int32_t first, int32_t last) {
        if (width == 0 && isPlain()) {
            // Nothing to count: only the range and the spacing state move.
            invalidate();
            widenRange(first, last);
            enterSpacing();
            return;
        }
        addFixedWidth(width, ideographic, first, last);
    }
    // Spacing glue, counted only when more content follows.
    void addGlue(const GlueSpec* glue, float scale, int32_t first, int32_t last);
    // Glue that closes the previous fragment.
    void addEdgeGlue(const GlueSpec* glue, float scale) {
        if (glue == nullptr && isPlain()) {
            invalidate();
            enterSpacing();
            endGlue.reset();
            return;
        }
        addEdgeGlueRecord(glue, scale);
    }
    // Glue that opens the next fragment.
    void addStartGlue(const GlueSpec* glue, float scale) {
        if (glue == nullptr && isPlain()) {
            invalidate();
            enterSpacing();
            if (!startGlueSet) {
                startGlue.reset();
                startGlueSet = true;
            }
            return;
        }
        addStartGlueRecord(glue, scale);
    }
    // The glue that ends the line if it breaks after the current cluster.
    void resetLineEndGlue() {
        invalidate();
        lineEndGlue.reset();
        lineEndFlag = 0;
    }
    void addLineEndGlue(const GlueSpec* glue, float scale) {
        if (glue == nullptr && currentFragment == nullptr) {
            invalidate();
            return;
        }
        addLineEndGlueRecord(glue, scale);
    }
    // The edges of an inline box.
    void addInlineStart(float margin, float border, float padding, const GlueSpec* afterGlue,
                        const GlueSpec* beforeGlue, float scale);
    void addInlineEnd(float margin, float border, float padding, const GlueSpec* afterGlue,
                      const GlueSpec* beforeGlue, float scale);

    // Annotation segments.
    void startSegment(float gap, float overhangBefore, float fontSize, qzsdk::SymbolID baseAlign,
                      bool limitSpaceAround);
    void closeSegment(const Width& annotation, float annotationFontSize, float inset,
                      qzsdk::SymbolID annotationAlign, const SegmentSettings& settings,
                      float textLimit, bool centerOverBase, bool limitSpaceAround);
    void endSegment();
    void endGroup();
    // The current fragment belongs to an annotation group.
    bool isInSegment() const {
        return currentFragment != nullptr && currentFragment->hasAnnotation();
    }
    // The previous fragment has a group and no overhang-after yet.
    bool isWaitingForOverhang() const {
        const Fragment* before = previousFragment();
        return before != nullptr && before->hasAnnotation() && !before->endOverhang.set;
    }
    // The waiting segment's text limit and annotation font size, and its settings.
    void getSegmentTextLimit(float& textLimit, float& fontSize,
                             SegmentSettings* settings = nullptr) const;
    // Ignored for FLT_MAX or when nothing waits.
    void setOverhangAfter(float x);

    // Measuring.
    float getNaturalWidth() const;
    float getMinWidth() const;
    void getWidth(Width& out) const;
    // The adjustment ratio for a target width, cached.
    float getRatio(float target, bool force);
    // This line needs no more adjustment than the other at the target.
    bool isBetterThan(LineBuilder& other, float target);
    bool isBefore(int32_t index) const { return committedIndex < index; }
    bool hasLine() const { return firstIndex != kNoIndex; }

    // Finishing and placing.
    void justify(float target, const Justifier* justifier);
    void finishNatural(const Justifier* justifier);
    void finish(const Justifier* justifier);
    void moveCursorTo(int32_t index);
    void enterIndex(int32_t index);
    void useFragmentRatio(int32_t index);
    // The cursor fragment's annotation ratio, annotation start and annotation width at that
    // ratio; false when the cursor has no fragment.
    bool getAnnotationPlacement(float& ratio, float& x, float& width) const;
    void advance(float width) { pen += leftToRight ? width : -width; }
    void advanceByGlue(const GlueSpec* glue, float scale);
    float glueWidth(const GlueSpec* glue, float scale) const {
        return glue != nullptr ? glueWidthAt(glue, scale, cursorRatio) : 0.0f;
    }
    float getPen() const { return pen; }
    float getSpare() const { return spare; }
    float getUsedWidth() const { return usedWidth; }
    float getRatio() const { return ratio; }
    void setRatio(float x);
    const Fragment* getFirstFragment() const { return firstFragment; }
    const Fragment* getCursorFragment() const { return cursorFragment; }

    // The account. The caller writes the alignment, the previous class and font size, the
    // flags, the hyphen width, the allowances and the hyphenated flag directly.
    bool hyphenated = false;
    bool forcedBreak = false;
    bool leftToRight = true;
    qzsdk::SymbolID alignment = 0;
    int32_t firstIndex = kNoIndex;
    int32_t committedIndex = -1;
    int32_t lastIndex = -1;
    int32_t prevClass = 54;
    float prevFontSize = 0;
    int32_t firstFlags = 0;
    int32_t lastFlags = 0;
    float hyphenWidth = 0;
    float leadingHang = 0;
    float leadingAllowance = 0;
    float roomBefore = 0;
    float roomAfter = 0;
    int32_t state = kEmpty;
    int32_t savedState = kEmpty;
    Width content;
    Width segmentEndWidth;
    Width annotationWidth;
    Width pendingSpace;
    Width pendingIdeographicSpace;
    Width lineEndGlue;
    int32_t lineEndFlag = 0;
    float trailingHang = 0;
    float trailingAllowance = 0;
    int32_t trailingHangType = 0;
    int32_t group = 0;
    int32_t nextGroup = 1;
    int32_t segmentsInGroup = 0;
    Width startGlue;
    bool startGlueSet = false;
    Width endGlue;
    bool fragmentPending = false;
    Fragment* firstFragment = nullptr;
    Fragment* currentFragment = nullptr;
    Fragment* cursorFragment = nullptr;
    bool withLineEndGlue = false;
    bool cachedForce = false;
    float cachedTarget = std::numeric_limits<float>::quiet_NaN();
    float ratio = 0;
    float usedWidth = 0;
    float pen = 0;
    float spare = 0;
    float cursorRatio = 0;
    std::shared_ptr<FragmentPool> pool;

  private:
    float cachedResult_ = 0;

    // The small steps every cluster takes are defined here, so that the adding calls take
    // them inline.
    void invalidate() { cachedTarget = std::numeric_limits<float>::quiet_NaN(); }
    void widenRange(int32_t first, int32_t last) {
        if (first == -1) return;
        firstIndex = std::min(firstIndex, first);
        lastIndex = std::max(lastIndex, last == -1 ? first : last);
        if (currentFragment != nullptr) currentFragment->extendRange(first, last);
    }
    void flushPending() {
        if (state == kSpacingPending) flushPendingSpacing();
    }
    void flushPendingSpacing();
    void openFragment(bool emptyRange);
    void openPendingFragment() {
        if (fragmentPending) openFragment(true);
    }
    // No fragment is open or waiting to open: the account is the line's content alone.
    bool isPlain() const { return currentFragment == nullptr && !fragmentPending; }
    void addFixedWidth(float width, bool ideographic, int32_t first, int32_t last);
    void addEdgeGlueRecord(const GlueSpec* glue, float scale);
    void addStartGlueRecord(const GlueSpec* glue, float scale);
    void addLineEndGlueRecord(const GlueSpec* glue, float scale);
    void count(float width) {
        if (currentFragment == nullptr) {
            content.addFixed(width);
            return;
        }
        countInFragment(width);
    }
    void countInFragment(float width);
    void countWidth(const Width& width) {
        content.add(width);
        if (currentFragment != nullptr) currentFragment->baseMeasure.add(width);
    }
    void enterSpacing() {
        if (state != kTrailingHang && state != kSpacingPending) savedState = state;
        state = kSpacingPending;
    }
    float leadExcess() const;
    float trailExcess() const;
    Fragment* previousFragment() const {
        return currentFragment != nullptr ? currentFragment->prev : nullptr;
    }
    float forwardPass();
    void backwardPass(float end);
    void fitPlainFragments();
    void alignAnnotatedFragments(const Justifier* justifier);
    void placeCursor();
};

}  // namespace qz
