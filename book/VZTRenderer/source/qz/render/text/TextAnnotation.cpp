// Annotations and their text paragraphs: creation with the side rule and the annotation text
// style, measuring the shown text into the builder, splitting, and placement and colour over
// the laid-out line.
#include "qz/render/text/TextAnnotation.h"

#include <algorithm>
#include <cmath>

#include "model/Paragraph.h"
#include "qz/base/SessionResult.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/tables/Language.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Symbols are compile-time values here, so a symbol-valued property is matched by comparing its
// payload with one of these constants.
constexpr SymbolID kTextAnnotationAuto = qzSymbol("auto");
constexpr SymbolID kTextAnnotationTop = qzSymbol("top");
constexpr SymbolID kTextAnnotationBottom = qzSymbol("bottom");
constexpr SymbolID kTextAnnotationLeft = qzSymbol("left");
constexpr SymbolID kTextAnnotationNone = qzSymbol("none");
constexpr SymbolID kFontSize = qzSymbol("font_size");
constexpr SymbolID kTextAnnotationLineHeight = qzSymbol("line_height");
constexpr SymbolID kTextAnnotationRubyTextAlign = qzSymbol("ruby_text_align");
constexpr SymbolID kLinkTo = qzSymbol("link_to");

// Asks only about the list's own properties. A list without a property object has none, so
// setDefault then writes its value.
bool hasLocal(const RenderPropertyList& list, SymbolID name) {
    return list.getProperties() && list.getProperties()->hasProperty(name, false);
}

// A value already on the list wins, which makes the order of calls matter: in
// applyAnnotationTextStyle the emphasis size is written first, and the later default font size
// leaves it alone.
void setDefault(RenderPropertyList& list, SymbolID name, const PropertyValue& value) {
    if (!hasLocal(list, name)) list.setProperty(name, value, false);
}

// The kind is checked first so that the payload of a number or of an unset value is never taken
// for a symbol id; those give the fallback.
SymbolID textAnnotationSymbolOf(const PropertyValue& value, SymbolID fallback) {
    return value.isSymbol() ? value.getPayload() : fallback;
}

}  // namespace

// --- The annotation's paragraph ----------------------------------------------------------

TextAnnotationPara::TextAnnotationPara(std::shared_ptr<RenderPropertyList> s,
                                       std::shared_ptr<qzsdk::__Paragraph> p)
    : style(std::move(s)), paragraph(std::move(p)) {}

// The pointer is borrowed from the render paragraph. It can be null even after prepare, when the
// render paragraph made no layout, so callers test it each time.
TextLayout* TextAnnotationPara::layout() const {
    return renderParagraph ? renderParagraph->layout() : nullptr;
}

std::shared_ptr<RenderParagraph> TextAnnotationPara::makeRenderParagraph(
    std::shared_ptr<qzsdk::__Paragraph> paragraph, std::shared_ptr<RenderDocSection> section,
    std::shared_ptr<RenderPropertyList> style) {
    return std::make_shared<RenderParagraph>(std::move(paragraph), std::move(section),
                                             std::move(style));
}

void TextAnnotationPara::prepare(std::shared_ptr<ILayoutState>& position) {
    // Needs both a style and a model paragraph. The render paragraph is stored before its layout
    // is checked, so one that yields no layout still counts as prepared and is not tried again.
    if (renderParagraph || !paragraph || !style) return;
    // A style keeps its section as a plain pointer, so the paragraph is prepared without a
    // shared section; the style still reaches the section's settings through its chain.
    renderParagraph = makeRenderParagraph(paragraph, nullptr, style);
    renderParagraph->prepare(0, nullptr, position);
    TextLayout* text = renderParagraph->layout();
    if (text == nullptr) return;
    // Limiting the space around is the default. Only a bool value in the style changes it, and a
    // property id of 0 skips the lookup.
    bool limitSpaceAround = true;
    if (RendererProperty::rubyLimitSpaceAround != 0) {
        const PropertyValue limit = style->getProperty(RendererProperty::rubyLimitSpaceAround);
        if (limit.getKind() == PropertyValue::kBool) limitSpaceAround = limit.asBool();
    }
    // The justifier chosen here stays on the layout, and measureClusters hands it on for each
    // cluster, so it has to be set before any width is measured. An alignment that is not a symbol
    // is passed as 0.
    text->useJustifierFor(
        style->getLanguage(),
        textAnnotationSymbolOf(style->getProperty(kTextAnnotationRubyTextAlign), 0),
        limitSpaceAround);
    // 1 stands for vertical text, 0 for horizontal text or a layout without typography.
    renderParagraph->orientation = text->typography && text->typography->vertical ? 1 : 0;
    text->prepareAndFormat();
}

std::shared_ptr<TextAnnotationPara> TextAnnotationPara::make(
    const std::shared_ptr<RenderPropertyList>& style, const std::string& text) {
    // A null style still gives a model paragraph, but one without properties. prepare returns at
    // once without a style, so such a paragraph never gets a layout.
    auto model =
        std::make_shared<qzsdk::__Paragraph>(0, style ? style->getProperties() : nullptr, 0);
    if (!text.empty()) {
        // The size is in bytes, while the text indexes of an annotation count characters: one kana
        // is three UTF-8 bytes but a single character.
        model->getText().appendText(reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<unsigned>(text.size()));
    }
    return std::make_shared<TextAnnotationPara>(style, std::move(model));
}

std::shared_ptr<TextAnnotationPara> TextAnnotationPara::getEmphasisParagraph(
    Cache* cache, const std::shared_ptr<RenderPropertyList>& style, const std::string& markText) {
    std::vector<std::shared_ptr<TextAnnotationPara>>* shared = nullptr;
    if (cache != nullptr && style) {
        // Makes an empty list the first time a mark text is seen. Nothing else is inserted before
        // the push_back below, so the pointer stays valid. Without a style the new paragraph is
        // not cached.
        shared = &(*cache)[markText];
        const float size = style->getFontInfo().getFontSize();
        for (const auto& candidate : *shared) {
            const auto& other = candidate->style;
            // The size is compared apart from the properties because equal properties can resolve
            // to different sizes: 0.5 em is 10 under a base of 20 but 12 under a base of 24.
            if (!other || std::fabs(other->getFontInfo().getFontSize() - size) >= 1e-4f) continue;
            const auto& mine = style->getProperties();
            const auto& theirs = other->getProperties();
            // The pointer test also matches two styles that both have no property object;
            // otherwise the contents must be equal, and one null against one set is no match.
            if (mine == theirs || (mine && theirs && *mine == *theirs)) return candidate;
        }
    }
    auto made = make(style, markText);
    if (shared != nullptr) shared->push_back(made);
    return made;
}

// --- Creation ------------------------------------------------------------------------------

TextAnnotation::TextAnnotation(int32_t bStart, int32_t bEnd, int32_t tStart, int32_t tEnd,
                               bool isUnder)
    : baseStart(bStart), baseEnd(bEnd), textStart(tStart), textEnd(tEnd), under(isUnder ? 1 : 0) {}

bool TextAnnotation::isUnderSide(const RenderPropertyList& properties, bool vertical,
                                 bool isEmphasis) {
    const SymbolID name = isEmphasis ? (vertical ? qzSymbol("text_emphasis_position_vertical")
                                                 : qzSymbol("text_emphasis_position_horizontal"))
                                     : (vertical ? qzSymbol("ruby_position_vertical")
                                                 : qzSymbol("ruby_position_horizontal"));
    // An unset or non-symbol side is treated as auto.
    const SymbolID side = textAnnotationSymbolOf(properties.getProperty(name), kTextAnnotationAuto);
    // In vertical text only an explicit left counts as under; auto and any other value leave the
    // annotation on the other side.
    if (vertical) return side == kTextAnnotationLeft;
    if (side == kTextAnnotationTop) return false;
    if (side == kTextAnnotationBottom) return true;
    // From here the horizontal side is auto or some other value. Ruby then goes over the base,
    // while emphasis marks go under it for Chinese and over it for other languages or when there
    // is no language.
    if (!isEmphasis) return false;
    const Language* language = properties.getLanguage();
    return language != nullptr && Language::isChineseCode(language->getCode());
}

void TextAnnotation::applyAnnotationTextStyle(RenderPropertyList& list, bool isEmphasis) {
    if (isEmphasis) {
        // The emphasis size and colour are read from the parent, so the list must have its parent
        // set before this call; without one both steps are skipped.
        const RenderPropertyList* base = list.getParent().get();
        if (base != nullptr) {
            const PropertyValue size = base->getProperty(qzSymbol("text_emphasis_size"));
            // Written without looking at what the list already holds, unlike the defaults below:
            // the base's emphasis size and colour replace the list's own values.
            if (!size.isUnset()) list.setProperty(kFontSize, size, false);
            const PropertyValue colour = base->getProperty(qzSymbol("text_emphasis_color"));
            if (!colour.isUnset()) list.setProperty(qzSymbol("text_color"), colour, false);
        }
    }
    // Half of the base size, so 8 for a base of 16, unless an own or emphasis size is already
    // there.
    setDefault(list, kFontSize, PropertyValue::fromFloat(0.5f, PropertyValue::em));
    applyLineHeightAndTextDefaults(list);
}

void TextAnnotation::applyLineHeightAndTextDefaults(RenderPropertyList& list) {
    const PropertyValue lineHeight = list.getProperty(kTextAnnotationLineHeight);
    // The list's own value is what counts. A line height that only comes from the parent chain is
    // replaced by one em, and so is an own value of auto; any other own value is kept.
    if (!hasLocal(list, kTextAnnotationLineHeight) ||
        textAnnotationSymbolOf(lineHeight, 0) == kTextAnnotationAuto) {
        list.setProperty(kTextAnnotationLineHeight,
                         PropertyValue::fromFloat(1.0f, PropertyValue::em), false);
    }
    setDefault(list, qzSymbol("baseline_style"), PropertyValue::fromSymbol(qzSymbol("normal")));
    for (SymbolID name : {qzSymbol("underline"), qzSymbol("strikethrough"), qzSymbol("overline"),
                          qzSymbol("text_emphasis_style")}) {
        // An own value of none keeps the base's decorations and emphasis marks from being applied
        // to the annotation text as well.
        setDefault(list, name, PropertyValue::fromSymbol(kTextAnnotationNone));
    }
    setDefault(list, qzSymbol("text_indent"), PropertyValue::fromFloat(0, PropertyValue::px));
    setDefault(list, qzSymbol("text_alignment"), PropertyValue::fromSymbol(qzSymbol("justify")));
    setDefault(list, qzSymbol("space_after"), PropertyValue::fromFloat(0, PropertyValue::px));
    setDefault(list, qzSymbol("text_orientation"), PropertyValue::fromSymbol(kTextAnnotationAuto));
    setDefault(list, qzSymbol("text_background_color"), PropertyValue::fromUnsignedInt(0x01FFFFFF));
}

std::shared_ptr<TextAnnotation> TextAnnotation::create(
    const std::string& text, std::shared_ptr<RenderPropertyList> properties, bool vertical,
    int32_t baseStart, int32_t baseEnd, int32_t textStart, int32_t textEnd, bool isEmphasis) {
    return create(TextAnnotationPara::make(properties, text), vertical, baseStart, baseEnd,
                  textStart, textEnd, isEmphasis);
}

std::shared_ptr<TextAnnotation> TextAnnotation::create(std::shared_ptr<TextAnnotationPara> para,
                                                       bool vertical, int32_t baseStart,
                                                       int32_t baseEnd, int32_t textStart,
                                                       int32_t textEnd, bool isEmphasis) {
    // The side is settled once, at creation, from the paragraph's style; later changes to the
    // style do not move the annotation. Without a paragraph or style it goes over the base.
    const bool under = para && para->style && isUnderSide(*para->style, vertical, isEmphasis);
    auto annotation =
        std::make_shared<TextAnnotation>(baseStart, baseEnd, textStart, textEnd, under);
    annotation->para = std::move(para);
    return annotation;
}

// --- Text and measuring ----------------------------------------------------------------------

std::shared_ptr<RenderPropertyList> TextAnnotation::getStyle() const {
    return para ? para->style : nullptr;
}

float TextAnnotation::getFontSize() const {
    return para && para->style ? para->style->getFontInfo().getFontSize() : 0.0f;
}

// Gives the whole text of the paragraph, not just the part between textStart and textEnd.
std::u32string TextAnnotation::getText() const {
    std::u32string out;
    const TextLayout* text = para ? para->layout() : nullptr;
    if (text == nullptr || !text->characters) return out;
    for (const UnicodeEntry& e : *text->characters) out.push_back(e.codePoint);
    return out;
}

void TextAnnotation::attachTo(const std::shared_ptr<RenderPropertyList>& properties) {
    if (!para || !para->style) return;
    // The parent can only be given before preparing, and an existing parent is kept. A style is
    // never made its own parent, since layoutLine walks the parent chain and would not reach its
    // end.
    if (!para->isPrepared() && properties && !para->style->getParent() &&
        para->style != properties) {
        para->style->setParent(properties);
    }
    std::shared_ptr<ILayoutState> position;
    para->prepare(position);
}

void TextAnnotation::ensureMeasured() {
    if (measured || !para) return;
    if (!para->isPrepared()) attachTo(nullptr);
    TextLayout* text = para->layout();
    // Leaves measured false, so a later call tries again.
    if (text == nullptr) return;
    // Clusters are added to what the builder holds, so measuring starts from an empty one.
    builder = LineBuilder();
    measureClusters(*text, builder, textStart, textEnd);
    measured = true;
}

// Leaves the annotation's own builder and measured flag alone, so other ranges can be tried
// freely. out is emptied even when there is nothing to measure.
void TextAnnotation::measureInto(int32_t first, int32_t last, LineBuilder& out) {
    out = LineBuilder();
    if (!para) return;
    if (!para->isPrepared()) attachTo(nullptr);
    if (TextLayout* text = para->layout()) measureClusters(*text, out, first, last);
}

int32_t TextAnnotation::measureRange(int32_t first, int32_t last, float width,
                                     bool holdBackLastCluster) {
    // An answer of first - 1 means that no character was taken, for example -1 when first is 0.
    if (!para) return first - 1;
    if (!para->isPrepared()) attachTo(nullptr);
    TextLayout* text = para->layout();
    if (text == nullptr || !text->characters || text->runs.empty()) return first - 1;
    const auto n = static_cast<int32_t>(text->characters->size());
    // A negative last, or one past the end, stands for the end of the text.
    if (last < 0 || last >= n) last = n - 1;
    first = std::max(first, 0);
    if (last < first) return first - 1;
    // The clusters' last characters, in order.
    std::vector<int32_t> ends;
    ParagraphCursor cursor;
    cursor.init(&text->runs, text->characters.get(), text->glyphs.get(),
                ParagraphCursor::kGraphemeUnits);
    for (int32_t c = first; c <= last;) {
        cursor.seekToCharacter(c);
        // The max guarantees that the loop moves on by at least one character. A cluster reaching
        // past last is recorded as ending at last.
        c = std::max(cursor.groupLastChar, c);
        ends.push_back(std::min(c, last));
        ++c;
    }
    size_t fits = 1;  // the first cluster is taken even when it overflows
    // Each longer prefix is measured afresh from first, so the builder sees it as a line of its
    // own. With prefixes of 10, 20 and 30 and a width of 20, the third breaks the loop, fits is 2
    // and the answer is ends[1].
    for (size_t k = 1; k < ends.size(); ++k) {
        LineBuilder measure;
        measureClusters(*text, measure, first, ends[k]);
        // The small margin keeps a prefix that fits exactly from being refused through float
        // rounding.
        if (measure.getNaturalWidth() > width + 0.001f) break;
        fits = k + 1;
    }
    int32_t answer = ends[fits - 1];
    // Steps back only when the answer is the last character of the whole text, not merely of the
    // range. With ends 0, 1, 2 all fitting in a text of three characters the answer becomes 1;
    // with a single cluster it becomes first - 1.
    if (holdBackLastCluster && answer == n - 1) answer = fits >= 2 ? ends[fits - 2] : first - 1;
    return answer;
}

// Does not measure by itself: before ensureMeasured the result is a default Width.
void TextAnnotation::getWidth(Width& out) const {
    out = Width();
    if (measured) builder.getWidth(out);
}

void TextAnnotation::setTextEnd(int32_t index) {
    textEnd = index;
    // The flag must be cleared first, or ensureMeasured would return at once and keep the width of
    // the old range.
    measured = false;
    builder = LineBuilder();
    ensureMeasured();
}

std::shared_ptr<TextAnnotation> TextAnnotation::splitAt(int32_t baseIndex, int32_t textIndex) {
    // The copy is taken before this annotation changes, so it keeps the old ends. Base 4..9 with
    // text 0..5, split at base 7 and text 3, gives a rest of 7..9 with 3..5 and leaves 4..6 with
    // 0..2 here.
    auto rest = std::make_shared<TextAnnotation>(*this);
    rest->baseStart = baseIndex;
    rest->textStart = textIndex;
    // The copied line shows the text before the split, so both halves drop theirs and need laying
    // out again.
    rest->line.reset();
    rest->measured = false;
    rest->ensureMeasured();
    baseEnd = baseIndex - 1;
    line.reset();
    setTextEnd(textIndex - 1);
    return rest;
}

namespace {

TextAnnotation::LineMaker& lineMaker() {
    // One maker serves all annotations. It is empty until set, and layoutLine tests for that.
    static TextAnnotation::LineMaker maker;
    return maker;
}

}  // namespace

void TextAnnotation::setLineMaker(LineMaker maker) {
    lineMaker() = std::move(maker);
}

namespace {

// Declared ahead because linkRuns and this function call each other.
void linkNestedLines(Container* container, const PropertyValue& link);

// Gives every run of the line, and of the text lines nested in it at any depth, the link.
void linkRuns(TextLine& line, const PropertyValue& link) {
    for (TextRun& run : line.getRuns()) {
        if (!run.style || run.style->getProperty(kLinkTo) == link) continue;
        // A run's style can be shared with other holders, so the link goes on a clone and the
        // others keep theirs. Runs that already have the link are skipped and not cloned.
        auto linked = run.style->clone(true);
        linked->setProperty(kLinkTo, link, false);
        run.style = std::move(linked);
    }
    for (Container* child : line.getChildren()) {
        linkNestedLines(child, link);
    }
}

void linkNestedLines(Container* container, const PropertyValue& link) {
    if (container == nullptr) return;
    // linkRuns goes through the line's children itself, so returning here avoids visiting them
    // twice. Other containers are only passed through in search of text lines.
    if (auto* nested = dynamic_cast<TextLine*>(container)) {
        linkRuns(*nested, link);
        return;
    }
    for (Container* child : container->getChildren()) linkNestedLines(child, link);
}

}  // namespace

void TextAnnotation::layoutLine() {
    TextLayout* text = para ? para->layout() : nullptr;
    if (text == nullptr) return;
    // The line is built from the builder, so measuring has to come first; it does nothing when
    // already done.
    ensureMeasured();
    line = lineMaker() ? lineMaker()(*text, builder)
                       : std::shared_ptr<TextLine>(text->buildUnbrokenLine(builder));
    if (!line) return;
    line->finishRuns();
    if (!para->style) return;
    // link_to is not inherited: the base's own value is the one of the nearest list up the
    // annotation style's chain that has one.
    PropertyValue link;
    // Starts at the annotation's own style and stops at the first list with a value, so the
    // nearest link wins over those further up.
    for (const RenderPropertyList* s = para->style.get(); s != nullptr && link.isUnset();
         s = s->getParent().get()) {
        link = s->getProperty(kLinkTo);
    }
    if (!link.isUnset()) linkRuns(*line, link);
}

void TextAnnotation::setLineFlag(int32_t value) {
    // The marker lives on the line, so annotations that share the line through their paragraph see
    // the same value.
    if (line) line->annotationMarker = value;
}

int TextAnnotation::draw(__AbstractCanvas& canvas, const Rectangle* clip) const {
    (void)clip;  // the line is small: it is drawn whole and the canvas clips it
    if (!line) return SessionResult::Success;
    canvas.save();
    canvas.translate(inlineOffset, blockOffset);
    // The result is kept until after restore, so a failing code also leaves the canvas state
    // balanced.
    const RenderOptions options{RenderSettings()};
    const int result = line->renderLayer(canvas, options, 0);
    canvas.restore();
    return result;
}

void TextAnnotation::prepare(const std::shared_ptr<RenderPropertyList>& properties) {
    // A shared line makes attaching and measuring unnecessary, so this annotation's own builder is
    // left untouched.
    if (para && para->line) {
        line = para->line;
        return;
    }
    attachTo(properties);
    ensureMeasured();
    layoutLine();
    // Only a line that was really built is left with the paragraph; after a failure the next
    // annotation tries again.
    if (para && line) para->line = line;
}

void measureClusters(TextLayout& layout, LineBuilder& builder, int32_t first, int32_t last) {
    if (!layout.characters || !layout.glyphs || layout.runs.empty()) return;
    const auto n = static_cast<int32_t>(layout.characters->size());
    // Same range rule as in measureRange: a negative or too large last means the end of the text,
    // and an empty range adds nothing.
    if (last < 0 || last >= n) last = n - 1;
    first = std::max(first, 0);
    if (last < first) return;
    builder.prevClass = 54;
    // Text counts as left to right when the layout has no typography.
    builder.leftToRight = !(layout.typography && layout.typography->rightToLeft);
    ParagraphCursor cursor;
    cursor.init(&layout.runs, layout.characters.get(), layout.glyphs.get(),
                ParagraphCursor::kGraphemeUnits);
    int32_t lineStart = -1;
    for (int32_t c = first; c <= last;) {
        cursor.seekToCharacter(c);
        TextRun* run = cursor.currentRun();
        // Without a run there is nothing to measure with; the clusters added so far stay in the
        // builder.
        if (run == nullptr) break;
        // The local keeps hold of the font instance while the options carry only its raw pointer.
        const auto font = run->getFontInstance();
        ClusterMeasureOptions options;
        // Taken once, from the first group reached, and then passed with each cluster, so all of
        // them are measured against the same line start.
        if (lineStart < 0) lineStart = cursor.groupFirstCluster;
        options.lineStart = lineStart;
        options.font = font.get();
        options.justifier = layout.justifier;
        options.paragraphStyle = layout.style;
        options.annotations = &layout.rubyAnnotations;
        addGlyphClusterToLineBuilder(cursor, *run, builder, options);
        // Moves past the whole group, by at least one character, so a cluster of several
        // characters is added once.
        c = std::max(cursor.groupLastChar, c) + 1;
    }
}

// --- The laid-out line -----------------------------------------------------------------------

float TextAnnotation::getLineWidth() const {
    return line ? line->getContentRect().width : 0.0f;
}

float TextAnnotation::getLineHeight() const {
    return line ? line->getContentRect().height : 0.0f;
}

float TextAnnotation::getTop() const {
    if (!line) return blockOffset;
    const Rectangle box = line->getBoundingBox(nullptr);
    // y grows downwards, so the smaller value is the higher point: an ink top of -2, a box top of
    // 0 and a block offset of 10 give 8.
    return std::min(line->getInkTop(), box.top()) + blockOffset;
}

void TextAnnotation::setBlockOffset(float y) {
    // Over the base the line height is subtracted, so the line must be laid out before this call;
    // without one the height counts as 0. With y at 0 and a height of 8 the offset is -8, while
    // under the base it stays 0.
    blockOffset = under ? y : y - getLineHeight();
}

TextAnnotation::Placement TextAnnotation::getPlacement() const {
    return {inlineOffset, blockOffset, getLineWidth(), getLineHeight()};
}

namespace {

// The first container below the given one, depth first, that shows colour.
bool descendantShowsColour(const Container& container) {
    for (const Container* child : container.getChildren()) {
        // Stops at the first container that shows colour, testing each child before going into its
        // own children.
        if (child != nullptr && (child->usesColor() || descendantShowsColour(*child))) return true;
    }
    return false;
}

}  // namespace

bool TextAnnotation::showsColour() const {
    return line && (line->usesColor() || descendantShowsColour(*line));
}

}  // namespace qz
