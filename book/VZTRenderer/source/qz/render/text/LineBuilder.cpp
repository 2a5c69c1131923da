// The line builder: its width account while clusters are added, the line's widths and
// adjustment ratio, the placement of fragments when the line is finished, and the cursor.
#include "qz/render/text/LineBuilder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qz/render/text/Justifier.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kJustify = qzsdk::qzSymbol("justify");
// Slack in getRatio()'s overflow test: with a target of 100, a line of 100.0005 still fits, one of
// 100.001 or more counts as too wide.
constexpr float kWidthTolerance = 0.001f;

// Makes the width that of one glue, reusing its segments.
void setGlue(Width& w, const GlueSpec* glue, float scale) {
    w.reset();
    w.addGlue(glue, scale);
}

}  // namespace

// The fragment pool is made with the first fragment: most lines never open one, and the
// builders a fitting walk copies around stay free of allocations until then.
LineBuilder::LineBuilder() = default;

// Kept at zero or above because the passes use -roomBefore as their leftmost limit; a negative
// room would push that limit into the line.
void LineBuilder::setRoomBefore(float x) {
    roomBefore = std::max(x, 0.0f);
}

void LineBuilder::setRoomAfter(float x) {
    roomAfter = std::max(x, 0.0f);
}

// Turns what was held back into counted width: the parked hang first, then the two kinds of space.
// Afterwards nothing is pending and the state is the one saved before the spacing began, so a
// caller that branches on the state after a flush sees the line as it was then.
void LineBuilder::flushPendingSpacing() {
    // Every cluster leaves a zero letter spacing pending, so that most flushes have nothing
    // to count: zero widths add nothing and are already reset.
    if (trailingHang == 0 && pendingSpace.isZero() && pendingIdeographicSpace.isZero()) {
        trailingHang = 0;
        state = savedState;
        return;
    }
    if (trailingHang != 0) {
        content.addFixed(trailingHang);
        if (currentFragment != nullptr) currentFragment->baseMeasure.addFixed(trailingHang);
    }
    countWidth(pendingSpace);
    countWidth(pendingIdeographicSpace);
    pendingSpace.reset();
    pendingIdeographicSpace.reset();
    trailingHang = 0;
    state = savedState;
}

// The first call makes two fragments: one that takes over everything counted so far, with the
// line's index range and edge glues, and then the one asked for. Later calls just append one. The
// new fragment carries the current group number, which is 0 outside a group.
void LineBuilder::openFragment(bool) {
    // Must come before the content is copied: with 50 counted and 4 pending, the fragment for the
    // earlier text has to get 54, or the 4 would land in the new fragment.
    flushPending();
    if (!pool) pool = FragmentPool::create();
    if (firstFragment == nullptr) {
        Fragment* f = FragmentPool::newFragment(*pool, nullptr, 0);
        f->first = firstIndex;
        f->last = lastIndex;
        f->baseMeasure = content;
        f->startMeasure = startGlue;
        f->startGlueSet = startGlueSet;
        f->endMeasure = endGlue;
        firstFragment = f;
        currentFragment = f;
    }
    currentFragment = FragmentPool::newFragment(*pool, currentFragment, group);
    fragmentPending = false;
}

// Adds a width to the line and to the open fragment. The two can differ, since a preceding
// annotation may push the line's content along, while the fragment's base takes just the width
// itself and leaves the push to the placement passes.
void LineBuilder::countInFragment(float width) {
    Fragment* before = previousFragment();
    if (state == kContent && before != nullptr && before->hasAnnotation() &&
        before->endOverhang.set) {
        // The following character may sit under the annotation's overhang.
        const float v = before->endOverhang.value;
        // Only the part beyond the overhang has to clear the annotation. With content 40,
        // annotation end 46, overhang 4 and width 10, the steps give 44, then 46, then 52, where
        // plain adding would give 50.
        content.addFixed(v);
        content.max(annotationWidth);
        content.addFixed(width - v);
    } else {
        content.addFixed(width);
    }
    if (currentFragment != nullptr) {
        currentFragment->baseMeasure.addFixed(width);
        // Half of each base width gathers here once the start glue is known, so that
        // closeSegment() can step back from the end of the content to the middle of the base.
        if (currentFragment->startGlueSet) currentFragment->halfMeasure.addFixed(width / 2);
    }
}

// Decides by state whether a width counts now or is parked. Leading hangs gather while the line is
// empty; a trailing hang waits, since it stays outside the content only if nothing follows it.
// With content 30, a hanging mark of 5 leaves 30 and 5 parked; a letter of 8 after it makes 35,
// then 43. Inside a segment nothing hangs.
void LineBuilder::addWidth(float width, int leadingHangType, int trailingHangType_, int32_t first,
                           int32_t last) {
    invalidate();
    openPendingFragment();
    widenRange(first, last);
    flushPending();
    const bool inSegment = isInSegment();
    trailingHangType = inSegment ? 0 : trailingHangType_;
    if (inSegment) {
        // A hang parked before the segment opened is no longer at the line's end, so it is counted
        // ahead of the new width.
        if (state == kTrailingHang) {
            count(trailingHang);
            trailingHang = 0;
        }
        count(width);
        state = kContent;
    } else if (state == kEmpty) {
        if (leadingHangType != 0) {
            // The state stays kEmpty, so several leading hangs in a row add up until the first
            // ordinary width arrives.
            leadingHang += width;
        } else if (trailingHangType_ != 0) {
            trailingHang += width;
            savedState = kEmpty;
            state = kTrailingHang;
        } else {
            count(width);
            state = kContent;
        }
    } else if (state == kContent) {
        if (trailingHangType_ != 0) {
            trailingHang += width;
            savedState = kContent;
            state = kTrailingHang;
        } else {
            count(width);
        }
    } else if (trailingHangType_ != 0) {
        trailingHang += width;
    } else {
        // The parked hang is followed by content: it counts after all.
        state = savedState;
        count(trailingHang);
        trailingHang = 0;
        count(width);
        state = kContent;
    }
    // A first index of -1 marks a width that belongs to no cluster, such as a box's border. A last
    // index of -1 means a single cluster: first 7 with last -1 commits up to 7. The maximum keeps
    // the index from moving back.
    if (state != kSpacingPending && first != -1) {
        committedIndex = std::max(committedIndex, last == -1 ? first : last);
    }
}

// Space is held back rather than counted, so that it does not widen a line that ends with it.
// Ideographic space has its own account because getRatio() lets it fill room left over at the line
// end. Inside a segment it counts at once.
void LineBuilder::addFixedWidth(float width, bool ideographic, int32_t first, int32_t last) {
    invalidate();
    openPendingFragment();
    widenRange(first, last);
    enterSpacing();
    (ideographic ? pendingIdeographicSpace : pendingSpace).addFixed(width);
    if (isInSegment()) flushPending();
}

// Unlike addFixedWidth(), this leaves a pending fragment unopened, so glue after a closed box is
// flushed into the earlier fragment when the next one opens.
void LineBuilder::addGlue(const GlueSpec* glue, float scale, int32_t first, int32_t last) {
    invalidate();
    widenRange(first, last);
    enterSpacing();
    pendingSpace.addGlue(glue, scale);
    if (isInSegment()) flushPending();
}

// The glue is entered twice: as spacing in the running width, and as the end measure of the
// fragment, or of the line while it has no fragments. finish() subtracts the second from the base.
// setGlue() replaces, so the record holds the latest glue alone.
void LineBuilder::addEdgeGlueRecord(const GlueSpec* glue, float scale) {
    addGlue(glue, scale, -1, -1);
    setGlue(currentFragment != nullptr ? currentFragment->endMeasure : endGlue, glue, scale);
}

// The pending fragment is opened first so that the glue belongs to the new one. Just the first
// start glue of a fragment is recorded; a later one still adds width but is not taken off the base
// by finish().
void LineBuilder::addStartGlueRecord(const GlueSpec* glue, float scale) {
    openPendingFragment();
    addGlue(glue, scale, -1, -1);
    if (currentFragment != nullptr && !currentFragment->startGlueSet) {
        setGlue(currentFragment->startMeasure, glue, scale);
        currentFragment->startGlueSet = true;
    } else if (!startGlueSet) {
        setGlue(startGlue, glue, scale);
        startGlueSet = true;
    }
}

// Kept apart from the content, because getRatio() may decide to leave this glue out. A null glue
// leaves the flag of an earlier one in force.
void LineBuilder::addLineEndGlueRecord(const GlueSpec* glue, float scale) {
    invalidate();
    lineEndGlue.addGlue(glue, scale);
    if (currentFragment != nullptr) setGlue(currentFragment->endMeasure, glue, scale);
    if (glue != nullptr) lineEndFlag = glue->lineEndFlag;
}

// The order matters: the glue after the previous text goes to the old fragment, then the pending
// fragment opens, then the box's own start glue is recorded. Margin goes in as spacing, which can
// stay pending, while border and padding count as content. addInlineEnd() mirrors the three.
void LineBuilder::addInlineStart(float margin, float border, float padding,
                                 const GlueSpec* afterGlue, const GlueSpec* beforeGlue,
                                 float scale) {
    addEdgeGlue(afterGlue, scale);
    openPendingFragment();
    addStartGlue(beforeGlue, 0);
    if (margin != 0) addFixed(margin, false, -1, -1);
    if (border != 0) addWidth(border, 0, 0, -1, -1);
    if (padding != 0) addWidth(padding, 0, 0, -1, -1);
}

void LineBuilder::addInlineEnd(float margin, float border, float padding, const GlueSpec* afterGlue,
                               const GlueSpec* beforeGlue, float scale) {
    // An annotation may not reach past the end of the box.
    if (currentFragment != nullptr) currentFragment->endOverhang = {0, true};
    addEdgeGlue(afterGlue, scale);
    openPendingFragment();
    addStartGlue(beforeGlue, 0);
    if (padding != 0) addWidth(padding, 0, 0, -1, -1);
    if (border != 0) addWidth(border, 0, 0, -1, -1);
    if (margin != 0) addFixed(margin, false, -1, -1);
    // A fragment that has received no index yet is followed by a fresh one, so text after the box
    // does not join it.
    if (currentFragment != nullptr && currentFragment->last == -1) fragmentPending = true;
}

// Opens a fragment for a base with its annotation. An overhangBefore of FLT_MAX means that no
// limit is given, and the start overhang then stays unset.
void LineBuilder::startSegment(float gap, float overhangBefore, float fontSize,
                               qzsdk::SymbolID baseAlign, bool limitSpaceAround) {
    invalidate();
    openFragment(true);
    Fragment* f = currentFragment;
    f->gap = gap;
    // A second or later segment since the last endSegment() marks itself and its predecessor, so
    // that alignAnnotatedFragments() hands them to resolveGroup() together instead of aligning
    // each alone.
    if (segmentsInGroup > 0 && f->prev != nullptr) {
        f->groupMode = true;
        f->prev->groupMode = true;
    }
    ++segmentsInGroup;
    if (overhangBefore != FLT_MAX) {
        // This becomes the earliest start of the annotation: if the text before ended at 60 and 5
        // may be overhung, closeSegment() starts it no earlier than 55.
        segmentEndWidth.addFixed(-overhangBefore);
        // At the line edge there is no text to overhang, so the annotation can reach out only as
        // far as the room before the line.
        const float allowed = prevClass == justify::kClassLineEdge
                                  ? std::min(overhangBefore, roomBefore)
                                  : overhangBefore;
        f->startOverhang = {allowed, true};
    }
    f->gapWeight = fontSize;
    f->baseAlign = baseAlign;
    f->glueClass = limitSpaceAround ? 1 : 0;
}

// Moves annotationWidth, the line's extent up to the end of its last annotation, past the new one.
// It must follow the counting of the base, because content and halfMeasure are read here as
// finished.
void LineBuilder::closeSegment(const Width& annotation, float annotationFontSize, float inset,
                               qzsdk::SymbolID annotationAlign, const SegmentSettings& settings,
                               float textLimit, bool centerOverBase, bool limitSpaceAround) {
    invalidate();
    if (currentFragment == nullptr) openFragment(true);
    Fragment* f = currentFragment;
    const float a = annotation.getMinWidth();
    // The gap separates two annotations, so it is skipped while none has been counted.
    if (annotationWidth.getNatural() != 0) annotationWidth.addFixed(f->gap);
    if (f->startOverhang.set) annotationWidth.max(segmentEndWidth);
    // Adding the annotation in halves leaves annotationWidth at its centre in between, where it
    // can be compared with the centre of the base.
    annotationWidth.addFixed(a / 2);
    if (centerOverBase) {
        // Both centres move to the later one. With content 60, half base 6 and annotation centre
        // 62, the base centre is 54 and moves to 62, so content becomes 68; an annotation 20 wide
        // then ends at 72.
        Width m = content;
        m.subtract(f->halfMeasure);
        m.max(annotationWidth);
        content = m;
        content.add(f->halfMeasure);
        annotationWidth = m;
    }
    annotationWidth.addFixed(a / 2);
    f->annotationMeasure = annotation;
    f->annotationFontSize = annotationFontSize;
    f->annotationInset = inset;
    f->annotationAlign = annotationAlign;
    f->overhangChars = settings.overhangChars;
    f->baseLimit = settings.baseLimit;
    f->textLimit = textLimit;
    f->centerOverBase = centerOverBase;
    f->limitSpaceAround = limitSpaceAround;
}

// Records where the text ends, with the parked hang and pending spaces included, as the point from
// which the next annotation's overhang is measured. The hang then becomes content for good, while
// the spaces stay pending.
void LineBuilder::endSegment() {
    invalidate();
    segmentEndWidth = content;
    segmentEndWidth.addFixed(trailingHang);
    segmentEndWidth.add(pendingSpace);
    segmentEndWidth.add(pendingIdeographicSpace);
    if (trailingHang != 0) {
        content.addFixed(trailingHang);
        if (currentFragment != nullptr) currentFragment->baseMeasure.addFixed(trailingHang);
        trailingHang = 0;
        if (state == kTrailingHang) state = kContent;
    }
    // Fragments opened from here on share this number until the next endSegment() or endGroup();
    // alignAnnotatedFragments() uses it to skip a group already resolved.
    group = nextGroup++;
    segmentsInGroup = 0;
}

void LineBuilder::endGroup() {
    group = 0;
    segmentsInGroup = 0;
    // Text after the group gets a fragment of its own, so it does not widen the last base.
    fragmentPending = true;
}

// Without a previous fragment the limit is FLT_MAX, the font size 0, and the settings are left as
// the caller filled them.
void LineBuilder::getSegmentTextLimit(float& textLimit, float& fontSize,
                                      SegmentSettings* settings) const {
    const Fragment* before = previousFragment();
    textLimit = before != nullptr ? before->textLimit : FLT_MAX;
    fontSize = before != nullptr ? before->annotationFontSize : 0;
    if (settings != nullptr && before != nullptr) {
        settings->overhangChars = before->overhangChars;
        settings->baseLimit = before->baseLimit;
    }
}

// Has to be called before the next character's width is added, because countInFragment() reads the
// overhang at that moment. FLT_MAX stands for no limit and changes nothing.
void LineBuilder::setOverhangAfter(float x) {
    if (x == FLT_MAX || !isWaitingForOverhang()) return;
    invalidate();
    previousFragment()->endOverhang = {x, true};
}

// The part of the hang that does not fit outside the line and so takes room inside it: hang 8 with
// allowance 5 gives 3, hang 4 gives 0.
float LineBuilder::leadExcess() const {
    return leadingHang - std::min(leadingAllowance, leadingHang);
}

float LineBuilder::trailExcess() const {
    return trailingHang - std::min(trailingAllowance, trailingHang);
}

float LineBuilder::getNaturalWidth() const {
    const float line =
        leadExcess() + content.getNatural() + trailExcess() + lineEndGlue.getNatural();
    return std::max(annotationWidth.getNatural(), line);
}

float LineBuilder::getMinWidth() const {
    const float line =
        leadExcess() + content.getMinWidth() + trailExcess() + lineEndGlue.getMinWidth();
    return std::max(annotationWidth.getMinWidth(), line);
}

void LineBuilder::getWidth(Width& out) const {
    out = content;
    out.addFixed(leadExcess() + trailExcess());
    out.add(lineEndGlue);
    // Taken last, since the annotation's extent has to be compared with the whole line, excess
    // hang and line-end glue included.
    out.max(annotationWidth);
}

// Besides its answer it leaves ratio, usedWidth and withLineEndGlue behind, which finish() and the
// cursor work from. The cache is keyed by target and force alone, so a change of the widths has to
// invalidate it first.
float LineBuilder::getRatio(float target, bool force) {
    // A repeated question gets the answer the computation gave, not the intermediate ratio.
    if (target == cachedTarget && force == cachedForce) return cachedResult_;
    cachedTarget = target;
    cachedForce = force;

    Width w = content;
    // Trailing ideographic space fills the line but never overfills it: with target 100, content
    // 94 and 10 pending, 6 is added.
    if (!pendingIdeographicSpace.isZero() && target > w.getNatural()) {
        w.addFixed(std::min(pendingIdeographicSpace.getNatural(), target - w.getNatural()));
    }
    // A hang of type 1 is drawn inside when there is room: content 90 and hang 8 fit a target of
    // 100 and count as 98, while content 95 leaves the mark hanging.
    if (trailingHangType == 1 && target >= w.getNatural() + trailingHang) {
        w.addFixed(trailingHang);
    }
    const float t = target - leadExcess() - trailExcess();
    bool justified = alignment == kJustify;
    withLineEndGlue = true;
    if (w.getNatural() + lineEndGlue.getNatural() - t >= kWidthTolerance) {
        // With flag 1 an overfull line first drops its line-end glue. Content 96 with glue 10
        // exceeds 100, but 96 alone fits, so a line that is not justified stays at its natural
        // width. If the content itself is too wide, it is shrunk whatever the alignment.
        if (lineEndFlag == 1) {
            withLineEndGlue = false;
            const bool contentFits = w.getNatural() - t < kWidthTolerance;
            justified = !(contentFits && !justified);
        } else {
            justified = true;
        }
    }
    if (withLineEndGlue) w.add(lineEndGlue);
    w.max(annotationWidth);
    if (force || justified) {
        ratio = w.ratioFor(t);
        usedWidth = t;
    } else {
        ratio = 0;
        usedWidth = w.getNatural();
    }
    // When the glue was dropped, the caller gets a ratio no higher than the one that would squeeze
    // that glue to nothing, while the ratio member keeps the value the line is set with.
    cachedResult_ = withLineEndGlue ? ratio : std::min(ratio, lineEndGlue.ratioFor(0));
    return cachedResult_;
}

// A builder that has a line beats one that has none, and a tie goes to this one. Forcing the ratio
// makes unjustified lines comparable, which would otherwise answer 0. It overwrites ratio and
// usedWidth in both builders, so justify() has to come afterwards.
bool LineBuilder::isBetterThan(LineBuilder& other, float target) {
    if (hasLine() != other.hasLine()) return hasLine();
    return std::fabs(getRatio(target, true)) <= std::fabs(other.getRatio(target, true));
}

void LineBuilder::justify(float target, const Justifier* justifier) {
    getRatio(target, false);
    finish(justifier);
}

// Sets the line at the ratio it already has, for instance from setRatio(), without computing one
// for a target.
void LineBuilder::finishNatural(const Justifier* justifier) {
    usedWidth = content.getNatural();
    finish(justifier);
}

// Run this once per line: the glue is subtracted from the base measures in place, and a second run
// would take it off again.
void LineBuilder::finish(const Justifier* justifier) {
    if (firstFragment != nullptr) {
        // Link the chain forwards and take the glue off the bases; the line's last glue does
        // not apply.
        for (Fragment* f = currentFragment; f != nullptr && f->prev != nullptr; f = f->prev) {
            f->prev->next = f;
        }
        currentFragment->next = nullptr;
        currentFragment->endMeasure.reset();
        // No text follows on the line, so the last annotation gets nothing to overhang.
        currentFragment->endOverhang.value = 0;
        for (Fragment* f = firstFragment; f != nullptr; f = f->next) {
            f->baseMeasure.subtract(f->startMeasure);
            f->baseMeasure.subtract(f->endMeasure);
        }
        // The forward pass finds the earliest place of each piece and the line's end, the backward
        // pass the latest places within that end. The space between the two is what the steps
        // below share out, and plain fragments go first because they narrow their neighbours'
        // slots.
        backwardPass(forwardPass());
        fitPlainFragments();
        alignAnnotatedFragments(justifier);
    }
    placeCursor();
}

float LineBuilder::forwardPass() {
    float x = 0;
    float baseEnd = 0;
    float floor = -roomBefore;
    float annotationEnd = -roomBefore;
    bool annotatedBefore = false;
    for (Fragment* f = firstFragment; f != nullptr; f = f->next) {
        const float s = x + f->startMeasure.widthAt(ratio);
        const float b = f->baseWidthAt(ratio);
        if (!f->hasAnnotation()) {
            f->slotStart = std::max(s, floor);
            baseEnd = f->slotStart + b;
        } else {
            const float a = f->annotationMeasure.getMinWidth();
            const float u = f->annotationInset;
            // An annotation starts after the previous one plus the gap, and no further back over
            // the preceding base than its overhang allows.
            float start = annotationEnd + (annotatedBefore ? f->gap : 0.0f);
            if (f->startOverhang.set) start = std::max(start, baseEnd - f->startOverhang.value);
            floor = std::max(floor, s);
            // The base and the annotation must overlap by at least the inset u: here the base end
            // is kept at or past start + u, and the next line keeps the annotation's end at or
            // past w + u.
            const float w = std::max(floor, start + u - b);
            start = std::max(start, w + u - a);
            if (f->centerOverBase) {
                // The later centre wins. A base of 20 at 10 has its centre at 20, an annotation of
                // 40 from 7 has it at 27, so the base moves to 17 and the annotation stays at 7.
                const float centre = std::max(w + b / 2, start + a / 2);
                f->slotStart = centre - b / 2;
                f->annotationMin = centre - a / 2;
                baseEnd = centre + b / 2;
                annotationEnd = centre + a / 2;
            } else {
                f->slotStart = w;
                f->annotationMin = start;
                baseEnd = w + b;
                annotationEnd = start + a;
            }
            // The next base may slip under the annotation's end by the overhang: an end at 47 with
            // overhang 4 lets it start at 43.
            floor = f->endOverhang.set ? annotationEnd - f->endOverhang.value : 0.0f;
            annotatedBefore = true;
        }
        x = baseEnd + f->endMeasure.widthAt(ratio);
    }
    return std::max(x, annotationEnd);
}

// Mirrors forwardPass() from the right, with minima for maxima, and needs the next links and the
// end that pass returned. The inset rule is the same, seen from the other side.
void LineBuilder::backwardPass(float end) {
    Fragment* last = firstFragment;
    while (last->next != nullptr) last = last->next;
    float x = end;
    float annotationLimit = end;
    float ceiling = end;
    float followingBase = end;
    const Fragment* annotatedAfter = nullptr;
    for (Fragment* f = last; f != nullptr; f = f->prev) {
        const float l = x - f->endMeasure.widthAt(ratio);
        const float b = f->baseWidthAt(ratio);
        float baseStart = 0;
        if (!f->hasAnnotation()) {
            f->slotEnd = std::min(ceiling, l);
            baseStart = f->slotEnd - b;
        } else {
            const float a = f->annotationMeasure.getMinWidth();
            const float u = f->annotationInset;
            float t = annotationLimit - (annotatedAfter != nullptr ? annotatedAfter->gap : 0.0f);
            if (f->endOverhang.set) t = std::min(t, followingBase + f->endOverhang.value);
            const float w = std::min({ceiling, l, t - u + b});
            const float v = std::min(t, w - u + a);
            float annotationStart = 0;
            if (f->centerOverBase) {
                const float centre = std::min(v - a / 2, w - b / 2);
                f->slotEnd = centre + b / 2;
                f->annotationMax = centre + a / 2;
                baseStart = centre - b / 2;
                annotationStart = centre - a / 2;
            } else {
                f->slotEnd = w;
                f->annotationMax = v;
                baseStart = w - b;
                annotationStart = v - a;
            }
            annotationLimit = annotationStart;
            // Without a start overhang the annotation puts no limit on the base before it, so the
            // ceiling goes back to the line's end.
            ceiling = f->startOverhang.set ? annotationStart + f->startOverhang.value : end;
            annotatedAfter = f;
        }
        x = baseStart - f->startMeasure.widthAt(ratio);
        followingBase = baseStart;
    }
}

// Plain text narrower than its slot by more than 0.1 is given its own ratio to fill it; otherwise
// it keeps the line's ratio.
void LineBuilder::fitPlainFragments() {
    for (Fragment* f = firstFragment; f != nullptr; f = f->next) {
        if (f->hasAnnotation()) continue;
        const float slot = f->slotEnd - f->slotStart;
        if (f->baseWidthAt(ratio) < slot - 0.1f) {
            Width measure;
            if (f->prev != nullptr) measure.add(f->startMeasure);
            measure.add(f->baseMeasure);
            if (f->prev == nullptr) measure.add(f->endMeasure);
            f->baseRatio = measure.ratioFor(slot);
            // The stretched text now fills its whole slot, so the neighbours' slots are cut back
            // to its edges and cannot overlap it.
            if (f->prev != nullptr) f->prev->slotEnd = std::min(f->prev->slotEnd, f->slotStart);
            if (f->next != nullptr) f->next->slotStart = std::max(f->next->slotStart, f->slotEnd);
        } else {
            f->baseRatio = ratio;
        }
    }
}

// Works from left to right with x as the end of the last annotation placed, so that each one
// starts clear of the one before.
void LineBuilder::alignAnnotatedFragments(const Justifier* justifier) {
    float x = -roomBefore;
    for (Fragment* f = firstFragment; f != nullptr; f = f->next) {
        if (!f->hasAnnotation()) continue;
        if (f->groupMode) {
            x = Fragment::resolveGroup(f, ratio, x, justifier);
            while (f->next != nullptr && f->next->group == f->group) f = f->next;
            continue;
        }
        const float a = f->annotationMeasure.getMinWidth();
        f->annotationMin = std::max(f->annotationMin, x);
        f->slotStart = std::max(f->slotStart, x);
        if (f->baseWidthAt(ratio) < f->slotEnd - f->slotStart - 0.01f) {
            f->alignBase(justifier);
        } else {
            f->laidOut = true;
            f->baseRatio = ratio;
            f->baseStartInset = 0;
            f->baseEndInset = 0;
        }
        if (a < f->annotationMax - f->annotationMin - 0.01f) {
            f->alignAnnotation();
        } else {
            // Less than 0.01 of slack is not worth spreading; getAnnotationPlacement() takes this
            // marker to mean the natural width.
            f->annotationRatio = kNoAdjustment;
            f->annotationOffset = 0;
        }
        x = f->annotationMin + f->annotationOffset + a;
    }
}

// A left-to-right line starts outside its edge by the hang allowed: hang 8 with allowance 5 puts
// the pen at -5. A right-to-left line starts from the far edge, with the hyphen's width taken off.
void LineBuilder::placeCursor() {
    cursorFragment = firstFragment;
    cursorRatio = ratio;
    if (leftToRight) {
        pen = -std::min(leadingAllowance, leadingHang);
    } else {
        pen = usedWidth + std::min(trailingAllowance, trailingHang);
        if (hyphenated) pen -= hyphenWidth;
    }
}

// Searches from the current fragment onwards first, as indexes mostly come in order, and then the
// part before it. An index in no fragment leaves the cursor null, and the next search then covers
// the whole chain.
void LineBuilder::moveCursorTo(int32_t index) {
    const auto holds = [index](const Fragment* f) { return f->first <= index && index <= f->last; };
    for (Fragment* f = cursorFragment; f != nullptr; f = f->next) {
        if (holds(f)) {
            cursorFragment = f;
            return;
        }
    }
    for (Fragment* f = firstFragment; f != nullptr && f != cursorFragment; f = f->next) {
        if (holds(f)) {
            cursorFragment = f;
            return;
        }
    }
    cursorFragment = nullptr;
}

void LineBuilder::enterIndex(int32_t index) {
    if (firstFragment == nullptr) return;
    moveCursorTo(index);
    // The pen jumps only at a fragment's first index; inside the fragment it keeps the position it
    // has advanced to.
    if (cursorFragment != nullptr && cursorFragment->first == index) {
        pen = cursorFragment->slotStart + cursorFragment->baseStartInset;
    }
}

void LineBuilder::useFragmentRatio(int32_t index) {
    if (firstFragment == nullptr) return;
    moveCursorTo(index);
    if (cursorFragment != nullptr) cursorRatio = cursorFragment->baseRatio;
}

bool LineBuilder::getAnnotationPlacement(float& outRatio, float& x, float& width) const {
    if (cursorFragment == nullptr) return false;
    const Fragment& f = *cursorFragment;
    outRatio = f.annotationRatio;
    x = f.annotationMin + f.annotationOffset;
    width = f.annotationRatio == kNoAdjustment ? f.annotationMeasure.getNatural()
                                               : f.annotationMeasure.widthAt(f.annotationRatio);
    return true;
}

void LineBuilder::advanceByGlue(const GlueSpec* glue, float scale) {
    advance(glueWidth(glue, scale));
}

// Sets both ratios, so that glue measured at the cursor follows at once, without waiting for
// placeCursor() to copy the value.
void LineBuilder::setRatio(float x) {
    ratio = x;
    cursorRatio = x;
}

}  // namespace qz
