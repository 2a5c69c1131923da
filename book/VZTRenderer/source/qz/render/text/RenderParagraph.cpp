// Reading a paragraph's block-level settings, style spans and inline objects, and the
// paragraph's answers to the line layout.
#include "qz/render/text/RenderParagraph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "model/EventsData.h"
#include "model/Structure.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/tables/Language.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

constexpr SymbolID kDropcapLines = qzSymbol("dropcap_lines");
constexpr SymbolID kDropcapChars = qzSymbol("dropcap_chars");
constexpr SymbolID kParagraphMark = qzSymbol("paragraph_mark");
constexpr SymbolID kTreatAsTitle = qzSymbol("treat_as_title");
constexpr SymbolID kTextAlignment = qzSymbol("text_alignment");
constexpr SymbolID kTextAlignmentLast = qzSymbol("text_alignment_last");
constexpr SymbolID kBidiDirection = qzSymbol("bidi_direction");
constexpr SymbolID kLeftIndent = qzSymbol("left_indent");
constexpr SymbolID kRightIndent = qzSymbol("right_indent");
constexpr SymbolID kTextIndent = qzSymbol("text_indent");
constexpr SymbolID kSpaceBefore = qzSymbol("space_before");
constexpr SymbolID kSpaceAfter = qzSymbol("space_after");
constexpr SymbolID kWidth = qzSymbol("width");
constexpr SymbolID kStyle = qzSymbol("style");
constexpr SymbolID kWritingMode = qzSymbol("writing_mode");
constexpr SymbolID kHorizontalTb = qzSymbol("horizontal_tb");
constexpr SymbolID kRtl = qzSymbol("rtl");
constexpr SymbolID kLeft = qzSymbol("left");
constexpr SymbolID kRight = qzSymbol("right");
constexpr SymbolID kRenderParagraphJustify = qzSymbol("justify");
constexpr SymbolID kRenderParagraphAuto = qzSymbol("auto");
constexpr SymbolID kNormal = qzSymbol("normal");
constexpr SymbolID kStart = qzSymbol("start");
constexpr SymbolID kEnd = qzSymbol("end");
constexpr int kListItem = 7;

// The hyphenation dictionary of the book's own words, from the document the section's
// renderer belongs to.
HyphenDictPtr bookHyphenationOf(const RenderDocSection* section) {
    // Each link of the chain may be null; the result is then null and the layout gets no book
    // dictionary.
    const DocumentRender* renderer = section != nullptr ? section->getRenderer() : nullptr;
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    return document != nullptr ? document->getHyphenator() : nullptr;
}
constexpr SymbolID kMarginLeft = qzSymbol("margin_left");
constexpr SymbolID kMarginRight = qzSymbol("margin_right");
constexpr SymbolID kPaddingLeft = qzSymbol("padding_left");
constexpr SymbolID kPaddingRight = qzSymbol("padding_right");
constexpr SymbolID kKeepLinesTogether = qzSymbol("keep_lines_together");
constexpr SymbolID kBreakInside = qzSymbol("break_inside");
constexpr SymbolID kBreakAfter = qzSymbol("break_after");
constexpr SymbolID kBreakBefore = qzSymbol("break_before");
constexpr SymbolID kAvoid = qzSymbol("avoid");
constexpr SymbolID kColumn = qzSymbol("column");
constexpr SymbolID kAlways = qzSymbol("always");

// The order here and in kPaddingSides must match the side numbers of BoxEdges, because
// computeBlockMetrics uses one index for the property name and for setSide.
constexpr SymbolID kMarginSides[4] = {qzSymbol("margin_top"), qzSymbol("margin_right"),
                                      qzSymbol("margin_bottom"), qzSymbol("margin_left")};
constexpr SymbolID kPaddingSides[4] = {qzSymbol("padding_top"), qzSymbol("padding_right"),
                                       qzSymbol("padding_bottom"), qzSymbol("padding_left")};

// Properties of a span that only colour or draw lines: such a span never changes the layout.
constexpr SymbolID kPaintOnly[] = {
    qzSymbol("style"),
    qzSymbol("style_name"),
    qzSymbol("text_color"),
    qzSymbol("text_background_color"),
    qzSymbol("underline"),
    qzSymbol("underline_color"),
    qzSymbol("underline_weight"),
    qzSymbol("strikethrough"),
    qzSymbol("strikethrough_color"),
    qzSymbol("strikethrough_weight"),
};
// Property ids from here on are the renderer's and the book's own, not layout properties.
constexpr uint32_t kFirstNonFormatProperty = 789;

// Replaces NaN and both infinities, so that they do not spread through the sums of indents and
// spacing.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Anything but a symbol reads as 0, which the callers treat the same as an unset property.
SymbolID renderParagraphSymbolOf(const PropertyValue& v) {
    return v.isSymbol() ? v.getPayload() : 0;
}

// Values that are not numbers, NaN and infinities read as 0; a fraction is cut towards zero, so
// 2.9 gives 2.
int64_t integerOf(const PropertyValue& v) {
    if (!v.isNumber()) return 0;
    const float f = v.asFloat();
    if (!std::isfinite(f)) return 0;
    // Clamping comes before the cast, because casting a float outside the target's range is
    // undefined. The upper bound is the largest float below 2^31.
    return static_cast<int64_t>(std::clamp(f, -2147483648.0f, 2147483520.0f));
}

float renderParagraphLengthOf(const RenderPropertyList& list, SymbolID name, float reference) {
    const PropertyValue v = list.getProperty(name);
    if (v.isUnset()) return 0;
    // A reference that is not finite is replaced by FLT_MAX, and a result that is not finite by 0,
    // so the callers can add and scale the length without checking it.
    return finiteOr(asMeasure(v, MeasureContext(&list, finiteOr(reference, FLT_MAX))), 0);
}

uint32_t eventStart(const qzsdk::EventsData& e) {
    return e.getOffset().value();
}

}  // namespace

RenderParagraph::RenderParagraph(std::shared_ptr<qzsdk::__Paragraph> paragraph,
                                 std::shared_ptr<RenderDocSection> section)
    : paragraph_(std::move(paragraph)), section_(std::move(section)), adapter_(*this) {
    // The paragraph's properties are duplicated because readSettings may write keep-together
    // defaults into properties_; those belong to this object's list and not to the model's.
    auto own = paragraph_ && paragraph_->getProperties() ? paragraph_->getProperties()->duplicate()
                                                         : nullptr;
    properties_ = std::make_shared<RenderPropertyList>(section_.get(), std::move(own));
}

// This form shares the caller's list instead of duplicating the paragraph's, so defaults written
// by readSettings show for every holder of that list.
RenderParagraph::RenderParagraph(std::shared_ptr<qzsdk::__Paragraph> paragraph,
                                 std::shared_ptr<RenderDocSection> section,
                                 std::shared_ptr<RenderPropertyList> properties)
    : paragraph_(std::move(paragraph)),
      section_(std::move(section)),
      properties_(std::move(properties)),
      adapter_(*this) {}

RenderParagraph::~RenderParagraph() = default;

void RenderParagraph::prepare(uint32_t offset, text::TextFrame* frame,
                              const std::shared_ptr<ILayoutState>& state) {
    startOffset = offset;
    // The frame is set before anything else because computeBlockMetrics, the title test and the
    // alignment all measure against frame_.
    attachInlineObjects(frame);
    std::shared_ptr<PaginationLayoutPolicy> policy =
        frame != nullptr ? frame->getPaginationLayoutPolicy() : nullptr;
    // The first call, or the first after replaceParagraph, builds the layout and reads the
    // settings. Later calls keep both and only take the layout back to the offset.
    if (!layout_) {
        layout_ = std::make_unique<TextLayout>();
        layout_->bookHyphenation = bookHyphenationOf(section_.get());
        // The settings come before setUp, which is given the adapter: the adapter answers straight
        // from the fields that readSettings fills.
        readSettings(offset);
        if (paragraph_) layout_->setUp(state, std::move(policy), &adapter_, properties_);
    } else {
        layout_->resetGlyphsFrom(static_cast<int32_t>(offset));
        // Spans, inline objects, alignment and keep flags are not read again here. The block
        // metrics are recomputed only when horizontal overflow is allowed; otherwise they keep
        // their earlier values.
        if (options_.allowsHorizontalOverflow) computeBlockMetrics();
        // Restyling is for a layout that resumes inside the paragraph; at offset 0 it is left out.
        if (offset != 0 && paragraph_) {
            layout_->restyleFrom(state, std::move(policy), &adapter_, properties_,
                                 static_cast<int32_t>(offset));
        }
    }
    layout_->frame = frame;
    layout_->startAt(static_cast<int32_t>(offset));
}

void RenderParagraph::rewindLayout(int32_t characters, int32_t lines) {
    if (!layout_) return;
    // With nextChar at 120, taking back 30 characters leaves 90, and floats with keys of 90 or
    // more are forgotten below. The count must be lowered first, since the erase test reads the
    // new value. Neither count falls below 0.
    layout_->nextChar = std::max(layout_->nextChar - characters, 0);
    layout_->linesLaidOut = std::max(layout_->linesLaidOut - lines, 0);
    // Floats anchored in the characters taken back went with their lines: they are placed
    // again with them.
    std::erase_if(layout_->placedFloats,
                  [this](uint32_t key) { return static_cast<int32_t>(key) >= layout_->nextChar; });
}

qzsdk::SymbolID RenderParagraph::getTextOverflow() const {
    // Before a layout with typography exists, the answer is the plain "normal" overflow.
    if (layout_ && layout_->typography) return layout_->typography->textOverflow;
    return kNormal;
}

// The order of steps matters. The drop cap's length is needed by collectEvents, the reader's
// settings by computeBlockMetrics, and the title test by resolveAlignment, which also honours an
// alignment that computeBlockMetrics may have chosen. The keep defaults must be written before
// computeKeepFlags reads them.
void RenderParagraph::readSettings(uint32_t a) {
    const uint32_t length = paragraph_ ? paragraph_->charLength() : 0;
    const RenderPropertyList& style = *properties_;
    // A book may ask for any number of drop-cap lines; more than fit the flags are not kept.
    const int64_t lines = a == 0 ? integerOf(style.getProperty(kDropcapLines)) : 0;
    // Only a paragraph read from its beginning has drop-cap lines; for any other offset the count
    // is 0.
    dropCapLines = static_cast<uint32_t>(std::clamp<int64_t>(lines, 0, kMaxDropCapLines));
    const int64_t chars = integerOf(style.getProperty(kDropcapChars));
    // The drop cap cannot hold more characters than the paragraph, and none when there is no
    // paragraph.
    dropCapChars = static_cast<uint32_t>(std::clamp<int64_t>(chars, 0, length));
    paragraphMark = style.getProperty(kParagraphMark);
    // An id of 0 stands for no property, so nothing is looked up and the gap ends as NaN below,
    // like any value that is not a number.
    const PropertyValue gap = RendererProperty::minLineGap != 0
                                  ? style.getProperty(RendererProperty::minLineGap)
                                  : PropertyValue();
    minLineGap_ = gap.isNumber() ? gap.asFloat() : NAN;
    collectEvents(a);
    takeReaderSettings();
    computeBlockMetrics();
    isTitle = titleTest();
    resolveAlignment();
    // Titles, and floats whose text may break across pages, keep their lines together.
    if (options_.autoKeepLines && (isTitle || FloatLayout::isBreakableFloat(*properties_)) &&
        !style.getProperty(kKeepLinesTogether).isNumber()) {
        // A number the book gave itself is left alone by the test above; the defaults only fill
        // its absence.
        applyKeepTogetherDefaults(*properties_, isTitle);
    }
    // The low four bits are raised to the drop cap's line count if they hold less: flags 0x22 with
    // a three-line drop cap become 0x23, while a two-line one changes nothing.
    layoutFlags = computeKeepFlags(*properties_);
    // At least the drop cap's lines take the first-line treatment.
    if ((layoutFlags & 0xFu) < dropCapLines) layoutFlags = (layoutFlags & ~0xFu) | dropCapLines;
}

void RenderParagraph::takeReaderSettings() {
    const auto settings = section_ ? section_->getLayoutSettings() : nullptr;
    // Without a section or settings the options keep the values they had.
    if (!settings) return;
    options_.justificationOff = settings->justificationOff;
    options_.narrowColumnControl = settings->narrowColumnJustification;
    options_.autoKeepLines = settings->autoKeepLines;
    options_.extraParagraphSpacing = settings->extraParagraphSpacing.set;
    // The amount is converted to pixels here, but computeBlockMetrics adds it only when
    // extraParagraphSpacing is on.
    options_.extraParagraphSpacingAmount =
        TextLayoutUtils::settingInPixels(*settings, settings->extraParagraphSpacing);
}

// Builds one word of bits: the low byte holds two four-bit line counts, bits from 0x100 up tell
// how the paragraph may be parted from its neighbours. A default paragraph with break_after set to
// avoid gives 0x222.
uint32_t RenderParagraph::computeKeepFlags(const RenderPropertyList& style) {
    const PropertyValue keep = style.getProperty(kKeepLinesTogether);
    uint32_t flags = 0;
    if (keep.isNumber()) {
        // A number is taken as the bits themselves, not as a count of lines: the 0x22 stored by
        // applyKeepTogetherDefaults comes back as two and two.
        flags = static_cast<uint32_t>(integerOf(keep));
    } else if (!Language::isChineseOrJapanese(style.getLanguage())) {
        flags = 0x22;  // two orphans, two widows
    }
    // Sets both four-bit counts to 15, whatever the number above asked for, and leaves the higher
    // bits as they are.
    if (renderParagraphSymbolOf(style.getProperty(kBreakInside)) == kAvoid) flags |= 0xFF;
    // The property holds one symbol, so at most one of the three bits for the break after the
    // paragraph is added here; the break before it works alike.
    const SymbolID after = renderParagraphSymbolOf(style.getProperty(kBreakAfter));
    if (after == kAvoid) flags |= 0x200;
    if (after == kColumn) flags |= 0x4000;
    if (after == kAlways) flags |= 0x1000;
    const SymbolID before = renderParagraphSymbolOf(style.getProperty(kBreakBefore));
    if (before == kAvoid) flags |= 0x100;
    if (before == kAlways) flags |= 0x2000;
    if (before == kColumn) flags |= 0x8000;
    return flags;
}

// Writes into the list it is given, so computeKeepFlags must run afterwards to see the change. The
// stored number is a pair of four-bit counts, 2 and 2, despite the pixel unit it carries.
void RenderParagraph::applyKeepTogetherDefaults(RenderPropertyList& style, bool keepWithNext) {
    style.setProperty(kKeepLinesTogether,
                      PropertyValue::fromInt(0x22, PropertyValue::eValueUnits::px), true);
    // Only a title is held to the paragraph that follows it, and only if the book says nothing
    // about the break after it.
    if (keepWithNext && style.getProperty(kBreakAfter).isUnset()) {
        style.setProperty(kBreakAfter, PropertyValue::fromSymbol(kAvoid), true);
    }
}

// Sorts the paragraph's events into two lists: those with a target become inline objects, the rest
// become style spans. Both lists are rebuilt from nothing, so records and containers from an
// earlier call are gone afterwards.
void RenderParagraph::collectEvents(uint32_t a) {
    styleSpans.clear();
    inlineObjects.clear();
    if (!paragraph_) return;
    const uint32_t length = paragraph_->charLength();
    for (const qzsdk::EventsData& event : paragraph_->getEvents()) {
        if (event.getOffset().kind() != qzsdk::ElementOffset::Scalar) continue;
        // The sums below are made in 64 bits, so that a start plus a length beyond the 32-bit
        // range does not wrap.
        const uint64_t start = eventStart(event);
        const uint64_t count = event.getLength().value();
        if (event.getTarget()) {
            // An object that begins before the starting offset but reaches it is keyed at that
            // offset. With start 10, length 5 and a of 12 the last character is 14, so the key
            // becomes 12; with a of 15 the object is left out.
            const uint64_t offset = std::max<uint64_t>(start, a);
            // An event of length 0 still occupies its start position; without this case the
            // subtraction would land before it.
            const uint64_t last = count == 0 ? start : start + count - 1;
            // The paragraph's length itself is an allowed key, so an object standing right after
            // the last character is kept.
            if (offset <= std::min<uint64_t>(length, last)) {
                InlineObjectRecord record;
                record.structure = event.getTarget();
                record.key = static_cast<uint32_t>(offset);
                inlineObjects.push_back(std::move(record));
            }
            continue;
        }
        StyleSpan span;
        span.properties = event.getProperties();
        span.event = std::make_shared<qzsdk::EventsData>(event);
        // A span lying partly in the drop cap and partly in the text after it counts as changing
        // the layout even if it only colours. With a drop cap of 1 character, a span from 0 with
        // length 5 crosses its end; one with length 1 does not.
        const bool acrossDropCap = start < dropCapChars && start + count > dropCapChars;
        span.affectsLayout =
            acrossDropCap || (span.properties && spanAffectsLayout(*span.properties)) ? 1 : 0;
        styleSpans.push_back(std::move(span));
    }
    // The stable sort keeps objects with equal keys in event order, so findInlineObject returns
    // the earliest event among them.
    std::stable_sort(
        inlineObjects.begin(), inlineObjects.end(),
        [](const InlineObjectRecord& x, const InlineObjectRecord& y) { return x.key < y.key; });
}

// Looks first at the span's own properties, then at those of the style it names. The style
// property is itself in kPaintOnly, so naming a style does not count until its contents have been
// examined.
bool RenderParagraph::spanAffectsLayout(const qzsdk::__PropertyList& span) const {
    const auto affects = [](const std::vector<std::pair<qzsdk::PropertyName, PropertyValue>>& ps) {
        for (const auto& [name, value] : ps) {
            if (name >= kFirstNonFormatProperty) continue;
            if (std::find(std::begin(kPaintOnly), std::end(kPaintOnly), name) ==
                std::end(kPaintOnly)) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> local;
    span.getLocalProperties(local);
    if (affects(local)) return true;
    for (const auto& [name, value] : local) {
        if (name != kStyle) continue;
        // A style that cannot be found adds nothing. The found style's local properties are
        // checked, but a style named inside it is not followed, as it counts as paint only.
        if (auto named = lookupStyle(value)) {
            std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> styleLocal;
            named->getLocalProperties(styleLocal);
            if (affects(styleLocal)) return true;
        }
    }
    return false;
}

std::shared_ptr<qzsdk::__PropertyList> RenderParagraph::lookupStyle(
    const PropertyValue& style) const {
    // Without a book or a symbol there is nothing to look up. The two getters below report success
    // with 0, and a failure at either step also gives null, which callers read as no style.
    if (!book_ || !style.isSymbol()) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book_->getBookContent(content) != 0 || !content) return nullptr;
    std::shared_ptr<qzsdk::IStyle> found;
    if (content->getStyle(found, style.getPayload()) != 0 || !found) return nullptr;
    return found->getPropertyList();
}

// Indents, spaces and edges are first assigned from the style and only then added to, so running
// this again from prepare does not pile the amounts up.
void RenderParagraph::computeBlockMetrics() {
    const RenderPropertyList& style = *properties_;
    // With no frame the references are FLT_MAX and the scale is 1, so absolute lengths still come
    // through.
    const Rectangle rect = frame_ ? frame_->getContentRect() : Rectangle{0, 0, FLT_MAX, FLT_MAX};
    const float frameWidth = frame_ ? rect.right() - rect.left() : FLT_MAX;
    const float frameHeight = frame_ ? rect.bottom() - rect.top() : FLT_MAX;
    const float scale = frame_ ? frame_->getScale() : 1.0f;
    // Where overflow is allowed the factor is 0, which removes the indents and edges of that
    // direction instead of scaling them.
    const float inlineFactor = options_.allowsHorizontalOverflow ? 0.0f : scale;
    const float blockFactor = options_.allowsVerticalOverflow ? 0.0f : scale;

    leftIndent = inlineFactor * renderParagraphLengthOf(style, kLeftIndent, frameWidth);
    rightIndent = inlineFactor * renderParagraphLengthOf(style, kRightIndent, frameWidth);
    // The text indent stays unscaled for now: the list-item case below uses it as it is, and other
    // content applies the factor there.
    textIndent = renderParagraphLengthOf(style, kTextIndent, frameWidth);
    spaceBefore = inlineFactor * renderParagraphLengthOf(style, kSpaceBefore, frameHeight);
    const float extra = options_.extraParagraphSpacing ? options_.extraParagraphSpacingAmount : 0;
    // The reader's extra spacing is added before scaling: at scale 2, a space of 10 and an extra
    // of 4 give 28.
    spaceAfter = inlineFactor * (renderParagraphLengthOf(style, kSpaceAfter, frameHeight) + extra);
    for (int side = 0; side < 4; ++side) {
        const bool inlineSide = side == BoxEdges::kLeft || side == BoxEdges::kRight;
        const float reference = inlineSide ? frameWidth : frameHeight;
        const float factor = inlineSide ? inlineFactor : blockFactor;
        const unsigned char unit = BoxEdges::kSet | BoxEdges::kPixels;
        margins.setSide(
            side, factor * renderParagraphLengthOf(style, kMarginSides[side], reference), unit);
        padding.setSide(
            side, factor * renderParagraphLengthOf(style, kPaddingSides[side], reference), unit);
    }

    const PropertyValue width = style.getProperty(kWidth);
    if (!width.isUnset()) {
        const float w = renderParagraphLengthOf(style, kWidth, frameWidth);
        if (frame_ && frameWidth > w) {
            // A width narrower than the frame is reached by widening the right margin: in a frame
            // of 600 a width of 400 adds 200. A wider one changes nothing.
            margins.setSide(BoxEdges::kRight,
                            margins.getNumber(BoxEdges::kRight) + (frameWidth - w),
                            BoxEdges::kSet | BoxEdges::kPixels);
        }
    } else if (frame_) {
        // Edges and indents go through the context together and are copied back, so that the sums
        // below use whatever it has left of them.
        TextLayoutUtils::LargeSpacingContext c;
        c.outer = margins;
        c.inner = padding;
        c.quarterTurns = orientation;
        c.startInset = leftIndent;
        c.endInset = rightIndent;
        c.textIndent = textIndent;
        const float fontSize = RunFontInfo::computeFontSize(*properties_);
        c.scaleDownIfLarge(availableInlineSize, frameWidth, fontSize, {});
        margins = c.outer;
        padding = c.inner;
        leftIndent = c.startInset;
        rightIndent = c.endInset;
        textIndent = c.textIndent;
        // The larger side was cut: the text keeps to the other side.
        if (c.side == 1)
            textAlignment = kEnd;
        else if (c.side == 0)
            textAlignment = kStart;
    }
    // With no frame the paragraph is treated like ordinary content, not like a list item.
    if (!frame_ || frame_->getContentType() != kListItem) {
        textIndent *= inlineFactor;
    } else {
        // In a list item the indent is only raised so that the text clears the marker.
        const bool rtl = renderParagraphSymbolOf(style.getProperty(kBidiDirection)) == kRtl;
        const int side = rtl ? BoxEdges::kRight : BoxEdges::kLeft;
        const float startEdges = margins.getNumber(side) + padding.getNumber(side);
        // With a marker extent of 30, start edges of 20 and an indent of 5, the text would begin
        // at 25, so the indent becomes 10. An indent that already clears the marker is kept.
        if (listMarkerExtent > startEdges + textIndent) textIndent = listMarkerExtent - startEdges;
    }

    // From here on the indents and spaces include margin and padding. getLeftIndent and
    // getRightIndent therefore already contain what getBoxEdge returns for the same side.
    leftIndent += margins.getNumber(BoxEdges::kLeft) + padding.getNumber(BoxEdges::kLeft);
    rightIndent += margins.getNumber(BoxEdges::kRight) + padding.getNumber(BoxEdges::kRight);
    spaceBefore += margins.getNumber(BoxEdges::kTop) + padding.getNumber(BoxEdges::kTop);
    // Only the space after is rounded to a whole number; the space before keeps its fraction.
    spaceAfter = std::round(spaceAfter + margins.getNumber(BoxEdges::kBottom) +
                            padding.getNumber(BoxEdges::kBottom));
    if ((spaceBefore != 0 || spaceAfter != 0) && availableBlockSize > 0) {
        // Each of the two spaces may take at most a third of the block size: of 900 that is 300.
        // Together they leave at least a third for the text. An extent of 0 or less sets no limit.
        const float third = availableBlockSize / 3.0f;
        spaceBefore = std::min(spaceBefore, third);
        spaceAfter = std::min(spaceAfter, third);
    }
    const qzsdk::PropertyName grid = options_.lineGridProperty;
    // A unit of 0 means no line grid; it results from a missing property id as well as from an
    // unset property.
    lineGridUnit = grid != 0 && !style.getProperty(grid).isUnset()
                       ? renderParagraphLengthOf(style, grid, frameHeight)
                       : 0;
}

bool RenderParagraph::titleTest() const {
    const PropertyValue treat = properties_->getProperty(kTreatAsTitle);
    // Only a true value settles the question. An absent or false one falls through to the estimate
    // from width, length and font sizes.
    if (treat.getKind() == PropertyValue::kBool && treat.asBool()) return true;
    // The estimate needs the frame's width, the section and the paragraph's length; lacking any of
    // them, the paragraph is not a title.
    if (!frame_ || !section_ || !paragraph_) return false;
    const Rectangle rect = frame_->getContentRect();
    return text::isLikelyTitle(rect.right() - rect.left(),
                               static_cast<int32_t>(paragraph_->charLength()),
                               RunFontInfo::computeFontSize(*properties_), bodyFontSize(),
                               properties_->getFontInfo().getReferenceFontSize());
}

// The size that a possible title is compared with: the one computed from the section's own
// properties, or else the paragraph's reference size.
float RenderParagraph::bodyFontSize() const {
    const auto& base = section_ ? section_->getPropertyList() : nullptr;
    return base ? RunFontInfo::computeFontSize(*base)
                : properties_->getFontInfo().getReferenceFontSize();
}

// Turns the book's alignment into a physical one and then withdraws justification where the
// reader's settings, a title or a narrow column call for it. titleTest must have run before.
void RenderParagraph::resolveAlignment() {
    const bool rtl = renderParagraphSymbolOf(properties_->getProperty(kBidiDirection)) == kRtl;
    const SymbolID startSide = rtl ? kRight : kLeft;
    const SymbolID endSide = rtl ? kLeft : kRight;
    // Start, end and auto become left or right by the text direction: in right-to-left text, start
    // is right. Other symbols, justify among them, pass unchanged.
    const auto logical = [&](SymbolID a) {
        if (a == kRenderParagraphAuto || a == kStart) return startSide;
        if (a == kEnd) return endSide;
        return a;
    };
    // An alignment already stored, such as the one computeBlockMetrics picks after cutting a side,
    // goes before the book's property.
    SymbolID align = textAlignment != 0
                         ? textAlignment
                         : renderParagraphSymbolOf(properties_->getProperty(kTextAlignment));
    // A missing alignment means justify, whereas an explicit auto means the start side.
    if (align == 0) align = kRenderParagraphJustify;
    align = logical(align);
    SymbolID last = renderParagraphSymbolOf(properties_->getProperty(kTextAlignmentLast));
    if (last == 0 || last == kRenderParagraphAuto) {
        // The last line of justified text falls back to the start side so that it is not
        // stretched; with any other alignment it follows the lines above it.
        last = align == kRenderParagraphJustify ? startSide : align;
    } else {
        last = logical(last);
    }
    // The three cases are tried in order, so with justification off a title goes to the start
    // side, last line included, rather than following its last-line alignment.
    if (align == kRenderParagraphJustify && section_) {
        if (options_.justificationOff) {
            align = last = startSide;
        } else if (isTitle) {
            // A title is not stretched but takes its last line's alignment for all lines. If that
            // is justify as well, it stays justified.
            align = last;
        } else if (options_.narrowColumnControl &&
                   !Language::isChineseOrJapanese(properties_->getLanguage())) {
            // Without a frame the width is FLT_MAX and never counts as narrow. A width of 20
            // against a reference size of 16 gives 1.25, below the limit, so justification is
            // dropped; 24 against 16 gives 1.5 and keeps it.
            const float width = frame_ ? frame_->getContentRect().width : FLT_MAX;
            if (width / properties_->getFontInfo().getScaledReferenceSize() < 1.321f)
                align = last = startSide;
        }
    }
    textAlignment = align;
    textAlignmentLast = last;
}

// This and getLastCharacterPosition read the paragraph unchecked, so it must not be null.
qzsdk::Position RenderParagraph::getFirstCharacterPosition() const {
    return qzsdk::Position(paragraph_->getElementId(),
                           qzsdk::ElementOffset::scalar(paragraph_->getStart()));
}

qzsdk::Position RenderParagraph::getLastCharacterPosition() const {
    const uint32_t length = paragraph_->charLength();
    // The last character is inclusive: start 100 and length 5 give 104. An empty paragraph gives
    // its start, the same as the first position, instead of wrapping below it.
    const uint32_t last = paragraph_->getStart() + (length == 0 ? 0 : length - 1);
    return qzsdk::Position(paragraph_->getElementId(), qzsdk::ElementOffset::scalar(last));
}

void RenderParagraph::attachInlineObjects(text::TextFrame* frame) {
    frame_ = frame;
}

// Builds the container of the object with the given key and leaves it in the record, which owns
// it; the returned pointer is only borrowed. A null result can mean no record, no usable width, an
// annotated object, no book, or that nothing was built.
Container* RenderParagraph::initializeInlineObject(
    ILayoutState* layoutState, uint32_t key, float baselineOffset,
    const std::shared_ptr<RenderPropertyList>& runStyle, bool& annotated) {
    InlineObjectRecord* record = adapter_.findInlineObject(key);
    if (!record || !record->structure) {
        std::fprintf(stderr, "QZ-ERROR:   Inline object not found\n");
        return nullptr;
    }
    if (record->container) {
        std::fprintf(stderr,
                     "QZ-ERROR:   Inline object has already been initialized. This is unexpected "
                     "in the current code path.\n");
        return record->container.get();
    }
    // Without a frame the page content size that the layout state knows bounds the object.
    const bool stateSize = !frame_ && layoutState != nullptr && layoutState->knowsContentSize();
    // The frame's size goes first, then the layout state's, then no bound at all.
    const float availableWidth = frame_      ? frame_->getColumnsTotalWidth()
                                 : stateSize ? layoutState->getContentWidth()
                                             : FLT_MAX;
    const float availableHeight = frame_      ? frame_->getContentRect().height
                                  : stateSize ? layoutState->getContentHeight()
                                              : FLT_MAX;
    const auto& structureProperties = record->structure->getPropertyList();
    float width = availableWidth;
    if (structureProperties) {
        const PropertyValue w = structureProperties->getProperty(kWidth);
        if (!w.isUnset()) {
            // The object's width is measured against the available width and the style of its run.
            // One that is not finite becomes 0 and ends at the test below.
            width = finiteOr(asMeasure(w, MeasureContext(runStyle, availableWidth)), 0);
        }
    }
    if (width < 0.001f) return nullptr;
    // Set before the null return that follows, so that the caller can tell an annotated object
    // from one that failed. On the earlier returns the caller's value stays untouched.
    annotated = record->annotated;
    if (record->annotated || !properties_->getProperties() ||
        !properties_->getProperties()->getBook()) {
        return nullptr;
    }
    const float spacing = spaceBefore + spaceAfter;
    // The first-line indent counts only for an object at the paragraph's very first character.
    // From 600 with indents of 20 and 20 and a text indent of 30, that leaves 530 at key 0 and 560
    // elsewhere.
    const float w = availableWidth - leftIndent - rightIndent - (key == 0 ? textIndent : 0);
    // An unset writing mode reads as 0 and counts as horizontal.
    const bool horizontal =
        renderParagraphSymbolOf(properties_->getProperty(kWritingMode)) == 0 ||
        renderParagraphSymbolOf(properties_->getProperty(kWritingMode)) == kHorizontalTb;
    float page = FLT_MAX;
    if (frame_) {
        // The page is measured in the direction in which lines follow each other: its height for
        // horizontal text, its width for vertical.
        page = horizontal ? frame_->getPageContentHeight() : frame_->getPageContentWidth();
    } else if (const RenderDocSection* runSection =
                   runStyle ? runStyle->getRenderContext() : nullptr) {
        page = horizontal ? runSection->getContentHeight() : runSection->getContentWidth();
    }
    const float h = page - spacing;
    // The first limit is the room in the available area, the second the same width with the whole
    // page's extent, and the third also gives up the indents for the full available width.
    const text::SizeLimits limits = {text::SizeLimit{w, availableHeight - spacing},
                                     text::SizeLimit{w, h}, text::SizeLimit{availableWidth, h}};
    // The style goes into the record before the container is built, because both builders below
    // receive the record.
    record->style = runStyle;
    if (frame_) {
        LayoutResult result;
        // reset takes ownership of the raw pointer that the frame returns.
        record->container.reset(frame_->createInlineObjectContainer(layoutState, record->structure,
                                                                    record, limits, 0, result));
    } else if (layoutState != nullptr) {
        record->container = layoutState->buildInlineObjectContainer(record->structure, runStyle,
                                                                    limits, baselineOffset, record);
        // Only this path applies the properties here, and only when a container came back.
        if (record->container) record->container->applyProperties(nullptr, nullptr);
    }
    return record->container.get();
}

// Hands the container over to the caller and empties the record, so that initializeInlineObject
// can build a new one for the same key. True means that the record exists; the container given out
// may still be null.
bool RenderParagraph::releaseInlineObject(uint32_t key, std::unique_ptr<Container>& out) {
    InlineObjectRecord* record = adapter_.findInlineObject(key);
    if (!record) return false;
    out = std::move(record->container);
    return true;
}

void RenderParagraph::attachInlineObjectsInRange(Container* container) {
    if (!container || !paragraph_) return;
    const auto [first, last] = container->getPositionRange();
    // Offsets are comparable only within one element, so a range that starts in another element
    // attaches nothing.
    if (first.getElementID() != paragraph_->getElementId()) return;
    const uint64_t from = first.getElementOffset().value();
    const uint64_t to = last.getElementOffset().value();
    for (InlineObjectRecord& r : inlineObjects) {
        // Keys count from the paragraph's start while the container's range counts within the
        // element: start 100 and key 5 are compared as 105. Both ends of the range are included.
        const uint64_t offset = uint64_t{paragraph_->getStart()} + r.key;
        if (offset >= from && offset <= to) r.attachedTo = container;
    }
}

void RenderParagraph::detachInlineObjectContainer(const Container* container) {
    for (InlineObjectRecord& r : inlineObjects) {
        if (container && r.container && r.container->getParent() == container) {
            r.attachedTo = nullptr;
            return;
        }
    }
}

InlineObjectRecord* RenderParagraph::findInlineObjectFor(const Container* container) {
    for (InlineObjectRecord& r : inlineObjects) {
        // The null test matters: a record without a container would otherwise match a null
        // argument.
        if (container && r.container.get() == container) return &r;
    }
    return nullptr;
}

void RenderParagraph::replaceParagraph(std::shared_ptr<qzsdk::__Paragraph> paragraph) {
    paragraph_ = std::move(paragraph);
    // Dropping the layout makes the next prepare read the settings, spans and inline objects of
    // the new paragraph.
    layout_.reset();
}

void RenderParagraph::setParentProperties(const std::shared_ptr<RenderPropertyList>& parent,
                                          int quarterTurns) {
    if (properties_->getParent() && properties_->getParent() != parent) {
        // The list may be shared, and giving it another parent would change what its other holders
        // inherit. So a list that already has a different parent is cloned first.
        properties_ = properties_->clone(false);
    }
    properties_->setParent(parent);
    // The turns are used by computeBlockMetrics, so they must be set before the first prepare to
    // have an effect there.
    orientation = quarterTurns;
}

int RenderParagraph::estimateMemoryUse() const {
    // Counts the reserved capacity of the two vectors, not just the used part. The layout and the
    // inline objects' containers are not included.
    const size_t bytes = sizeof(RenderParagraph) + styleSpans.capacity() * sizeof(StyleSpan) +
                         inlineObjects.capacity() * sizeof(InlineObjectRecord);
    return static_cast<int>(bytes) + (properties_ ? properties_->estimateMemoryUse() : 0);
}

namespace {
TextLineFactory& lineFactory() {
    // One factory serves all paragraphs and is built on first use, so it can be set during static
    // initialisation too. No lock guards a later change, so it should be set before other threads
    // create lines.
    static TextLineFactory factory;
    return factory;
}
}  // namespace

void RenderParagraph::setTextLineFactory(TextLineFactory factory) {
    // Setting an empty factory makes createTextLine build plain TextLine objects again.
    lineFactory() = std::move(factory);
}

const TextLineFactory& RenderParagraph::textLineFactory() {
    return lineFactory();
}

// The adapter.

std::unique_ptr<TextLine> InputParagraphAdapter::createTextLine(
    const std::shared_ptr<RenderPropertyList>& style, int32_t lineCount, float baselineOffset,
    qzsdk::SymbolID alignment, bool vertical) {
    std::shared_ptr<RenderParagraph> self = p_.shared_from_this();  // bad_weak_ptr when unshared
    if (const TextLineFactory& make = RenderParagraph::textLineFactory()) {
        return make(std::move(self), style, lineCount, baselineOffset, alignment, vertical);
    }
    return std::make_unique<TextLine>(std::move(self), style, lineCount, baselineOffset, alignment,
                                      vertical ? 1 : 0);
}

const qzsdk::__Paragraph& InputParagraphAdapter::getParagraph() const {
    return p_.paragraph();
}
int InputParagraphAdapter::getWordBoundaryList(
    std::vector<std::pair<uint32_t, uint32_t>>& out) const {
    std::vector<qzsdk::WordBoundary> words;
    const int result = p_.paragraph().getWordBoundaryList(words);
    // On failure the caller's list is left as it was; it is cleared only once the new words are
    // there.
    if (result != 0) return result;
    out.clear();
    for (const auto& [start, length] : words) {
        // Words with a negative start are dropped, as the cast would turn it into a huge offset.
        if (start >= 0) out.emplace_back(static_cast<uint32_t>(start), length);
    }
    return 0;
}
std::shared_ptr<qzsdk::__PropertyList> InputParagraphAdapter::lookupStyle(
    const qzsdk::PropertyValue& style) const {
    return p_.lookupStyle(style);
}
const float* InputParagraphAdapter::getMinLineGap() const {
    return p_.minLineGap();
}
Container* InputParagraphAdapter::initializeInlineObject(
    ILayoutState* layoutState, uint32_t key, float baselineOffset,
    const std::shared_ptr<RenderPropertyList>& runStyle, bool& annotated) {
    return p_.initializeInlineObject(layoutState, key, baselineOffset, runStyle, annotated);
}
uint32_t InputParagraphAdapter::getParagraphStartOffset() const {
    // The paragraph's place within its element, not to be confused with getStartOffset, which is
    // the offset last given to prepare.
    return p_.paragraph().getStart();
}
uint32_t InputParagraphAdapter::getStartOffset() const {
    return p_.startOffset;
}
float InputParagraphAdapter::getThirdOfContentExtent(int columns) const {
    // The section's own answer goes first; the frame's rectangle, or an unbounded one, serves only
    // a paragraph without a section.
    if (p_.section()) return p_.section()->getThirdOfContentExtent(columns);
    const Rectangle r =
        p_.frame() ? p_.frame()->getContentRect() : Rectangle{0, 0, FLT_MAX, FLT_MAX};
    float width = r.width;
    if (columns > 1) width /= static_cast<float>(columns);
    // The smaller of column width and height decides: 900 by 1200 in three columns gives 0.33 *
    // 300 = 99.
    return 0.33f * std::min(width, r.height);
}
float InputParagraphAdapter::getContentHeight() const {
    if (p_.frame()) return p_.frame()->getContentRect().height;
    // No frame means no limit here, whereas queryFrame returns 0 in that case.
    return FLT_MAX;
}
bool InputParagraphAdapter::isTitle() const {
    return p_.isTitle;
}
qzsdk::SymbolID InputParagraphAdapter::getTextAlignmentLast() const {
    return p_.textAlignmentLast;
}
qzsdk::SymbolID InputParagraphAdapter::getTextAlignment() const {
    return p_.textAlignment;
}
float InputParagraphAdapter::getTextIndent() const {
    return p_.textIndent;
}
float InputParagraphAdapter::getLeftIndent() const {
    return p_.leftIndent;
}
float InputParagraphAdapter::getRightIndent() const {
    return p_.rightIndent;
}
float InputParagraphAdapter::getLineGridUnit() const {
    return p_.lineGridUnit;
}
float InputParagraphAdapter::getSpaceBefore() const {
    return p_.spaceBefore;
}
// Knows only the left and right margin and padding; any other name, the top and bottom edges
// included, gives 0.
float InputParagraphAdapter::getBoxEdge(qzsdk::PropertyName name) const {
    if (name == kMarginLeft) return p_.margins.getNumber(BoxEdges::kLeft);
    if (name == kMarginRight) return p_.margins.getNumber(BoxEdges::kRight);
    if (name == kPaddingLeft) return p_.padding.getNumber(BoxEdges::kLeft);
    if (name == kPaddingRight) return p_.padding.getNumber(BoxEdges::kRight);
    return 0;
}
bool InputParagraphAdapter::hasSection() const {
    return p_.section() != nullptr;
}
uint32_t InputParagraphAdapter::getParagraphId() const {
    return p_.paragraph().getElementId();
}
std::shared_ptr<RenderPropertyList> InputParagraphAdapter::createBookPropertyList(
    const text::TextFrame*) const {
    // The list is tied to the book alone, while createRenderPropertyList ties its list to the
    // section. The frame is not used.
    return std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(p_.book()));
}
std::shared_ptr<RenderPropertyList> InputParagraphAdapter::createRenderPropertyList(
    std::shared_ptr<qzsdk::__PropertyList> properties) const {
    return std::make_shared<RenderPropertyList>(p_.section().get(), std::move(properties));
}
void InputParagraphAdapter::setDropCapLines(uint32_t count) {
    p_.dropCapLines = std::min(count, RenderParagraph::kMaxDropCapLines);
    // A drop cap of fewer than two lines is no drop cap, so its characters go back to ordinary
    // text: a count of 1 leaves one line and 0 characters.
    if (count < 2) p_.dropCapChars = 0;
}
uint32_t InputParagraphAdapter::getDropCapLines() const {
    return p_.dropCapLines;
}
uint32_t InputParagraphAdapter::getDropCapChars() const {
    return p_.dropCapChars;
}
bool InputParagraphAdapter::usesModelWordIteration() const {
    return p_.frame() && p_.frame()->usesModelWordIteration();
}
float InputParagraphAdapter::queryFrame() const {
    return p_.frame() ? p_.frame()->getContentRect().height : 0;
}
bool InputParagraphAdapter::hasAnnotatedInlineObjects() const {
    return std::any_of(p_.inlineObjects.begin(), p_.inlineObjects.end(),
                       [](const InlineObjectRecord& r) { return r.annotated; });
}
std::vector<InlineObjectRecord>& InputParagraphAdapter::getInlineObjects() {
    return p_.inlineObjects;
}
std::vector<InlineObjectRecord>& InputParagraphAdapter::getInlineObjectsForLayout() {
    return p_.inlineObjects;
}
InlineObjectRecord* InputParagraphAdapter::findInlineObject(uint32_t key) {
    // The pointer leads into the vector that collectEvents clears and refills, so it must not be
    // kept across a new reading of the settings.
    for (InlineObjectRecord& r : p_.inlineObjects) {
        if (r.key == key) return &r;
    }
    return nullptr;
}
const std::vector<StyleSpan>& InputParagraphAdapter::getStyleSpans() const {
    // Spans stay in the order of the paragraph's events; unlike the inline objects they are not
    // sorted by position.
    return p_.styleSpans;
}

}  // namespace qz
