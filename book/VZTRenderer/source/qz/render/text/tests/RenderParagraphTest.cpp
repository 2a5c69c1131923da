// Paragraph settings read from styles: drop caps, alignment, indents and spacing, the title
// test, style spans and inline objects, and the paragraph's answers through its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <string>

#include "model/EventsData.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/layout/Container.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Builds a small paragraph model in memory, sets properties and events on it, prepares a
// RenderParagraph over it and compares the flags, indents, alignment and objects that come out
// with worked values. Fixture holds the model, the section and a FakeFrame that answers the
// questions about available space; make() creates the paragraph, hands it the options and prepares
// it. Style properties, events and section settings therefore have to be in place before make() is
// called. Tests that must set a field of the paragraph itself before preparation carry out those
// steps by hand. Later tests go on to the text layout that preparation creates.
constexpr SymbolID kRenderParagraphLeft = qzSymbol("left");
constexpr SymbolID kRight = qzSymbol("right");
constexpr SymbolID kRenderParagraphCenter = qzSymbol("center");
constexpr SymbolID kRenderParagraphJustify = qzSymbol("justify");

PropertyValue renderParagraphPx(float v) {
    return PropertyValue::fromFloat(v, PropertyValue::px);
}

// A frame of a fixed content rectangle.
class FakeFrame : public text::TextFrame {
  public:
    // The narrow-column cases change just the width; the page sizes below stay as they are.
    Rectangle rect{0, 0, 600, 800};
    int contentType = 18;
    int quarterTurns = 0;
    bool isListMarkerText() const override { return false; }
    bool isOnPage() const override { return true; }
    bool usesModelWordIteration() const override { return true; }
    bool continueFloatsFromPreviousPage(ILayoutState*) override { return false; }
    bool hasExclusionBelow(ILayoutState*, float) const override { return false; }
    // The margin sizes are 100 larger than the content sizes, so an expected 800 or 600 shows that
    // the content size was used and not the margin size.
    float getPageMarginHeight() const override { return 900; }
    float getPageMarginWidth() const override { return 700; }
    float getPageContentHeight() const override { return 800; }
    float getPageContentWidth() const override { return 600; }
    float getScale() const override { return 1.0f; }
    float getColumnsTotalWidth() const override { return rect.width; }
    int getColumnCount() const override { return 1; }
    int getQuarterTurns() const override { return quarterTurns; }
    uint32_t getElementId() const override { return 9; }
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override {
        return nullptr;
    }
    Rectangle getContentRect() const override { return rect; }
    float getAvailableWidth(const Container*) const override { return rect.width; }
    float getTextIndentValue() const override { return 0; }
    int getContentType() const override { return contentType; }
    void attachLine(TextLine*, const std::shared_ptr<RenderPropertyList>&) override {}
    text::LineSlot getNextLineSlot(const text::LineSlot&, const text::LineMeasure&,
                                   const std::shared_ptr<RenderPropertyList>&, float,
                                   bool) override {
        // An empty slot is enough, because these tests prepare and format text but never place
        // lines in the frame.
        return {};
    }
    Rectangle getChildMarginRect(const Container*) const override { return {}; }
    bool layoutNestedStructure(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                               text::LineSlot&, LayoutResult&) override {
        return false;
    }
    Container* createInlineObjectContainer(ILayoutState*, const std::shared_ptr<qzsdk::IStructure>&,
                                           InlineObjectRecord*, const text::SizeLimits&, uint32_t,
                                           LayoutResult&) override {
        // The frame makes no containers. The test that needs them prepares its paragraph without a
        // frame, so that the layout state is asked instead.
        return nullptr;
    }
};

// make() passes the address of the frame member and the layout keeps that pointer, so a Fixture
// has to outlive the use of the paragraphs made from it.
struct Fixture {
    std::shared_ptr<qzsdk::__Paragraph> model;
    std::shared_ptr<RenderDocSection> section = std::make_shared<RenderDocSection>();
    FakeFrame frame;

    // A paragraph of element 77 whose first character has the offset 100.
    explicit Fixture(const std::string& text, const qzsdk::IDigitalBook* book = nullptr)
        : model(std::make_shared<qzsdk::__Paragraph>(100, qzsdk::createNewPropertyList(book), 77)) {
        // The length is the size in UTF-8 bytes, not the number of characters; the two differ for
        // the Chinese sample.
        model->getText() =
            qzds::SharedUnicodeBuf(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<unsigned>(text.size()));
        set(qzSymbol("font_size"), renderParagraphPx(16));
        // The body text of the section is set at 16 px.
        auto base = qzsdk::createNewPropertyList(nullptr);
        // This equals the paragraph's own default size, so a test has to raise the paragraph's
        // font size for it to stand out as a title.
        base->setProperty(qzSymbol("font_size"), renderParagraphPx(16));
        section->setPropertyList(std::make_shared<RenderPropertyList>(section.get(), base));
    }
    void set(SymbolID name, const PropertyValue& v) {
        // Writes to the model, not to a prepared paragraph: a paragraph made earlier has to be
        // made again to take up the change.
        model->getProperties()->setProperty(name, v);
    }
    void setSymbol(SymbolID name, SymbolID v) { set(name, PropertyValue::fromSymbol(v)); }
    // A style event of the paragraph; the reference holds until the next one is added.
    qzsdk::EventsData& span(uint32_t start, uint32_t length) {
        // The start counts from the paragraph's first character, not from its offset of 100. The
        // event is added with its extent alone, and the caller fills in properties or a target
        // through the returned reference.
        qzsdk::EventsData e(nullptr);
        e.setOffset(qzsdk::ElementOffset::scalar(start));
        e.setLength(qzsdk::ElementOffset::scalar(length));
        model->getEvents().push_back(e);
        return model->getEvents().back();
    }
    std::shared_ptr<RenderParagraph> make(const ParagraphLayoutOptions& options = {},
                                          uint32_t start = 0, bool withFrame = true) {
        // Every call gives a new paragraph over the same model and section. A start above 0 stands
        // for a paragraph resumed on a later page.
        auto p = std::make_shared<RenderParagraph>(model, section);
        // The options go in before prepare, which works out alignment, indents and the line grid
        // from them.
        p->setLayoutOptions(options);
        p->prepare(start, withFrame ? &frame : nullptr);
        return p;
    }
};

TEST(RenderParagraph, DropCapCountsAreBounded) {
    struct Case {
        int lines, chars;
        uint32_t start;
        uint32_t expectLines, expectChars;
    } cases[] = {
        {3, 1, 0, 3, 1},        {3, 1, 5, 0, 1},  // resumed on a later page: no drop cap
        {1000000, 2, 0, 15, 2},  // a book's count is clamped to what the flags hold
        {-4, -2, 0, 0, 0},      {2, 50, 0, 2, 11},  // no more characters than the text has
    };
    for (const Case& c : cases) {
        Fixture f("Hello world");
        f.set(qzSymbol("dropcap_lines"), PropertyValue::fromInt(c.lines, PropertyValue::px));
        f.set(qzSymbol("dropcap_chars"), PropertyValue::fromInt(c.chars, PropertyValue::px));
        auto p = f.make({}, c.start);
        EXPECT_EQ(p->input().getDropCapLines(), c.expectLines) << c.lines;
        EXPECT_EQ(p->input().getDropCapChars(), c.expectChars) << c.chars;
        // Two orphans by default, more when the drop cap needs them.
        EXPECT_EQ(p->layoutFlags & 0xFu, std::max(c.expectLines, 2u));
    }
    Fixture f("Hello world");
    f.set(qzSymbol("dropcap_lines"), PropertyValue::fromInt(3, PropertyValue::px));
    f.set(qzSymbol("dropcap_chars"), PropertyValue::fromInt(1, PropertyValue::px));
    auto p = f.make();
    // Setting a single line through the input also clears the character count, which was 1 after
    // preparation.
    p->input().setDropCapLines(1);
    EXPECT_EQ(p->input().getDropCapChars(), 0u);
    // The setter has the same upper bound as the preparation.
    p->input().setDropCapLines(400);
    EXPECT_EQ(p->input().getDropCapLines(), 15u);
}

TEST(RenderParagraph, AlignmentResolution) {
    struct Case {
        // Zero leaves the property unset. Without an alignment the text is justified, and a last
        // line that is unset or auto under justified text goes to the start side: left, or right
        // for rtl.
        SymbolID align, last, direction;
        bool justificationOff, narrowControl;
        // The width matters for the two narrow cases: 180 / 143.16 is about 1.26 and 200 / 143.16
        // about 1.40, on either side of 1.321, so the change falls near 189 px.
        float frameWidth;
        SymbolID expectAlign, expectLast;
    } cases[] = {
        {0, 0, 0, false, false, 600, kRenderParagraphJustify, kRenderParagraphLeft},
        {kRenderParagraphCenter, 0, 0, false, false, 600, kRenderParagraphCenter,
         kRenderParagraphCenter},
        {kRenderParagraphJustify, qzSymbol("auto"), qzSymbol("rtl"), false, false, 600,
         kRenderParagraphJustify, kRight},
        {qzSymbol("start"), qzSymbol("end"), qzSymbol("rtl"), false, false, 600, kRight,
         kRenderParagraphLeft},
        {qzSymbol("end"), 0, 0, false, false, 600, kRight, kRight},
        {kRenderParagraphJustify, kRenderParagraphCenter, 0, false, false, 600,
         kRenderParagraphJustify, kRenderParagraphCenter},
        {kRenderParagraphJustify, 0, 0, true, false, 600, kRenderParagraphLeft,
         kRenderParagraphLeft},  // justification switched off
        {kRenderParagraphJustify, 0, 0, false, true, 180, kRenderParagraphLeft,
         kRenderParagraphLeft},  // narrow: 180 / (12 × 11.93) < 1.321
        {kRenderParagraphJustify, 0, 0, false, true, 200, kRenderParagraphJustify,
         kRenderParagraphLeft},  // 200 / 143.16 ≥ 1.321
        {kRenderParagraphCenter, 0, 0, true, false, 600, kRenderParagraphCenter,
         kRenderParagraphCenter},  // only justified text changes
    };
    for (const Case& c : cases) {
        // The text has to be long: a short one could count as a title, and a justified title takes
        // its last-line alignment, which would hide the result under test.
        Fixture f(
            "A paragraph of plain body text that is long enough not to be a title at all, "
            "running on for well over three lines of a narrow frame.");
        if (c.align) f.setSymbol(qzSymbol("text_alignment"), c.align);
        if (c.last) f.setSymbol(qzSymbol("text_alignment_last"), c.last);
        if (c.direction) f.setSymbol(qzSymbol("bidi_direction"), c.direction);
        f.frame.rect.width = c.frameWidth;
        ParagraphLayoutOptions options;
        options.justificationOff = c.justificationOff;
        options.narrowColumnControl = c.narrowControl;
        auto p = f.make(options);
        EXPECT_EQ(p->input().getTextAlignment(), c.expectAlign) << qzsdk::qzSymbolText(c.align);
        EXPECT_EQ(p->input().getTextAlignmentLast(), c.expectLast) << qzsdk::qzSymbolText(c.last);
    }
    // Chinese text keeps its justification in a narrow frame.
    Fixture f("中文段落");
    f.set(qzSymbol("language"), PropertyValue::fromString("zh-CN", 5));
    // By the figures above, 100 px gives a ratio of about 0.70, far below the limit, so it is the
    // language that keeps the text justified.
    f.frame.rect.width = 100;
    ParagraphLayoutOptions options;
    options.narrowColumnControl = true;
    EXPECT_EQ(f.make(options)->input().getTextAlignment(), kRenderParagraphJustify);
}

TEST(RenderParagraph, IndentsSpacingAndEdges) {
    Fixture f("Some text");
    f.set(qzSymbol("left_indent"), renderParagraphPx(10));
    f.set(qzSymbol("right_indent"), PropertyValue::fromFloat(5, PropertyValue::percent));
    f.set(qzSymbol("text_indent"), renderParagraphPx(12));
    f.set(qzSymbol("space_before"), renderParagraphPx(8));
    f.set(qzSymbol("space_after"), renderParagraphPx(6.3f));
    f.set(qzSymbol("margin_left"), renderParagraphPx(4));
    f.set(qzSymbol("padding_right"), renderParagraphPx(3));
    f.set(qzSymbol("margin_top"), renderParagraphPx(2));
    f.set(qzSymbol("padding_bottom"), renderParagraphPx(1));
    auto p = f.make();
    text::InputParagraph& in = p->input();
    // The left indent of 10 and the left margin of 4 are added up.
    EXPECT_FLOAT_EQ(in.getLeftIndent(), 14);
    EXPECT_FLOAT_EQ(in.getRightIndent(), 30 + 3);  // 5 % of 600, and the padding
    EXPECT_FLOAT_EQ(in.getTextIndent(), 12);
    // The space before is 8, and the top margin adds 2.
    EXPECT_FLOAT_EQ(in.getSpaceBefore(), 10);
    EXPECT_FLOAT_EQ(p->spaceAfter, 7);  // 6.3 + 1, rounded
    // The side edges can still be read one by one, although the indents above already include
    // them.
    EXPECT_FLOAT_EQ(in.getBoxEdge(qzSymbol("margin_left")), 4);
    EXPECT_FLOAT_EQ(in.getBoxEdge(qzSymbol("padding_right")), 3);
    // The top margin reads as 0 although 2 was set, since it has gone into the space before;
    // adding both would count it twice.
    EXPECT_FLOAT_EQ(in.getBoxEdge(qzSymbol("margin_top")), 0);

    // Spacing is limited to a third of the available block size.
    Fixture g("Some text");
    g.set(qzSymbol("space_before"), renderParagraphPx(500));
    g.set(qzSymbol("space_after"), renderParagraphPx(400));
    auto q = std::make_shared<RenderParagraph>(g.model, g.section);
    // Has to be set before prepare, which limits the spacing by it, so make() cannot be used here.
    q->availableBlockSize = 300;
    q->prepare(0, &g.frame);
    // 500 and 400 are each cut to 300 / 3 = 100; the limit holds for each side, not for their sum.
    EXPECT_FLOAT_EQ(q->spaceBefore, 100);
    EXPECT_FLOAT_EQ(q->spaceAfter, 100);

    // A width narrower than the frame adds the rest to the right margin.
    Fixture h("Some text");
    h.set(qzSymbol("width"), renderParagraphPx(400));
    auto r = h.make();
    // 600 - 400 = 200, which then counts in the right indent as well.
    EXPECT_FLOAT_EQ(r->input().getBoxEdge(qzSymbol("margin_right")), 200);
    EXPECT_FLOAT_EQ(r->input().getRightIndent(), 200);

    // The line grid comes from the section's line-grid property when the style sets it.
    Fixture grid("Some text");
    ParagraphLayoutOptions withGrid;
    withGrid.lineGridProperty = qzSymbol("line_height");
    // The options name the property, but the style does not set it yet, so there is no grid. The
    // paragraph made here is a temporary that ends with the statement, so keep no reference into
    // its input.
    EXPECT_FLOAT_EQ(grid.make(withGrid)->input().getLineGridUnit(), 0);
    grid.set(qzSymbol("line_height"), renderParagraphPx(24));
    EXPECT_FLOAT_EQ(grid.make(withGrid)->input().getLineGridUnit(), 24);
    // The style still has its 24 px, but the default options name no grid property, so there is no
    // grid.
    EXPECT_FLOAT_EQ(grid.make()->input().getLineGridUnit(), 0);

    // Overflowing frames take no inline indents.
    Fixture k("Some text");
    k.set(qzSymbol("left_indent"), renderParagraphPx(10));
    ParagraphLayoutOptions overflow;
    overflow.allowsHorizontalOverflow = true;
    EXPECT_FLOAT_EQ(k.make(overflow)->input().getLeftIndent(), 0);
}

TEST(RenderParagraph, TheReadersLayoutSettingsOfTheSection) {
    const std::string body =
        "A paragraph of plain body text that is long enough not to be a title at all, "
        "running on for well over three lines of a narrow frame.";
    // One settings object serves all three blocks. The section shares it, so changes made after
    // setOwnLayoutSettings still count, provided they come before make().
    auto settings = std::make_shared<LayoutSettings>();
    {
        Fixture f(body);
        f.section->setOwnLayoutSettings(settings);
        settings->justificationOff = true;
        EXPECT_EQ(f.make()->input().getTextAlignment(), kRenderParagraphLeft);
    }
    {
        Fixture f(body);
        f.section->setOwnLayoutSettings(settings);
        // Has to be switched off again after the first block; otherwise the text would be
        // left-aligned at 600 px too, and the narrow rule would not be what decides.
        settings->justificationOff = false;
        settings->narrowColumnJustification = true;
        f.frame.rect.width = 180;
        EXPECT_EQ(f.make()->input().getTextAlignment(), kRenderParagraphLeft);
        f.frame.rect.width = 600;
        EXPECT_EQ(f.make()->input().getTextAlignment(), kRenderParagraphJustify);
    }
    {
        // Extra paragraph spacing: 3 points at 96 dpi is 4 pixels after every paragraph.
        Fixture f("Some text");
        f.section->setOwnLayoutSettings(settings);
        f.set(qzSymbol("space_after"), renderParagraphPx(6));
        settings->dpi = 96;
        // The resolution alone adds nothing; the space changes once an extra spacing is assigned.
        EXPECT_FLOAT_EQ(f.make()->spaceAfter, 6);
        settings->extraParagraphSpacing.assign(3, SettingUnit::Points);
        // The book's 6 px and the reader's 4 px are added up.
        EXPECT_FLOAT_EQ(f.make()->spaceAfter, 10);
    }
}

TEST(RenderParagraph, KeepFlagsFromTheStyle) {
    struct Case {
        const char* name;
        const char* language;
        // Zero and above are written to the style, so 0 would be an explicit choice and not the
        // same as unset.
        int keepLines;  // -1: unset
        SymbolID inside, after, before;
        // The low four bits are the orphans and the next four the widows, so 0x22 is two of each
        // and 0x31 is one orphan and three widows. Each break rule adds a bit above them: 0x222 is
        // the default plus 0x200 for keeping with the next paragraph. Japanese text has neither
        // orphans nor widows by default.
        uint32_t expect;
    } cases[] = {
        {"defaults", nullptr, -1, 0, 0, 0, 0x22},
        {"Japanese", "ja", -1, 0, 0, 0, 0},
        {"own orphans and widows", nullptr, 0x31, 0, 0, 0, 0x31},
        {"unbreakable", nullptr, -1, qzSymbol("avoid"), 0, 0, 0xFF},
        {"keep with next", nullptr, -1, 0, qzSymbol("avoid"), 0, 0x222},
        {"column after", nullptr, -1, 0, qzSymbol("column"), 0, 0x4022},
        {"page after", nullptr, -1, 0, qzSymbol("always"), 0, 0x1022},
        {"keep with previous", nullptr, -1, 0, 0, qzSymbol("avoid"), 0x122},
        {"page before", nullptr, -1, 0, 0, qzSymbol("always"), 0x2022},
        {"column before", nullptr, -1, 0, 0, qzSymbol("column"), 0x8022},
    };
    for (const Case& c : cases) {
        Fixture f("Some text");
        // The table holds NUL-terminated names without their lengths, so -1 is passed as the
        // length.
        if (c.language) f.set(qzSymbol("language"), PropertyValue::fromString(c.language, -1));
        if (c.keepLines >= 0) {
            f.set(qzSymbol("keep_lines_together"),
                  PropertyValue::fromInt(c.keepLines, PropertyValue::px));
        }
        if (c.inside) f.setSymbol(qzSymbol("break_inside"), c.inside);
        if (c.after) f.setSymbol(qzSymbol("break_after"), c.after);
        if (c.before) f.setSymbol(qzSymbol("break_before"), c.before);
        EXPECT_EQ(f.make()->layoutFlags, c.expect) << c.name;
    }
}

TEST(RenderParagraph, AutomaticKeepingHoldsTitlesTogetherWithTheNext) {
    auto settings = std::make_shared<LayoutSettings>();
    // Makes a new title for each call but changes the settings object shared by the whole test, so
    // the last value of autoKeep stays in force afterwards.
    const auto title = [&](bool autoKeep, int keepLines) {
        Fixture f("Chapter One");
        f.section->setOwnLayoutSettings(settings);
        settings->autoKeepLines = autoKeep;
        // The text is at the body size of 16 px, so the style has to declare it a title.
        f.set(qzSymbol("treat_as_title"), PropertyValue::True);
        f.set(qzSymbol("text_alignment"), PropertyValue::fromSymbol(kRenderParagraphCenter));
        if (keepLines >= 0) {
            f.set(qzSymbol("keep_lines_together"),
                  PropertyValue::fromInt(keepLines, PropertyValue::px));
        }
        return f.make()->layoutFlags;
    };
    EXPECT_EQ(title(false, -1), 0x22u);
    EXPECT_EQ(title(true, -1), 0x222u);   // keeps with the paragraph after it
    EXPECT_EQ(title(true, 0x11), 0x11u);  // the book's own choice stands
    // A body paragraph is not kept.
    Fixture f("Some plain text of a paragraph that is no title.");
    f.section->setOwnLayoutSettings(settings);
    // Automatic keeping is still on from the last call above, so it is the missing title that
    // leaves out the 0x200 bit.
    EXPECT_EQ(f.make()->layoutFlags, 0x22u);
}

TEST(RenderParagraph, ListItemIndentClearsTheMarker) {
    struct Case {
        // The text indent becomes the larger of the indent and the marker's extent less the margin
        // on the start side. With 30, 10 and 5 that is max(10, 25) = 25; with a marker of 10 it is
        // max(10, 5) = 10. In rtl the left margin does not count, which gives 30.
        float marker, indent, margin;
        SymbolID direction;
        float expect;
    } cases[] = {
        {30, 10, 5, 0, 25},                // raised to the marker's extent less the margin
        {10, 10, 5, 0, 10},                // the marker fits: the indent stays
        {30, 10, 5, qzSymbol("rtl"), 30},  // the margin is on the left, the start is right
    };
    for (const Case& c : cases) {
        Fixture f("Item text");
        f.set(qzSymbol("text_indent"), renderParagraphPx(c.indent));
        f.set(qzSymbol("margin_left"), renderParagraphPx(c.margin));
        if (c.direction) f.setSymbol(qzSymbol("bidi_direction"), c.direction);
        f.frame.contentType = 7;
        auto p = std::make_shared<RenderParagraph>(f.model, f.section);
        // Set before prepare, which works out the text indent from it.
        p->listMarkerExtent = c.marker;
        p->prepare(0, &f.frame);
        EXPECT_FLOAT_EQ(p->textIndent, c.expect) << c.marker;
    }
}

TEST(RenderParagraph, ParentPropertiesAreNotSharedChanges) {
    Fixture f("Text");
    auto p = f.make();
    // The cast gives the null pointer a type, so that the constructor taking a book is chosen.
    auto first =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    auto second =
        std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
    p->setParentProperties(first, 1);
    EXPECT_EQ(p->properties()->getParent(), first);
    EXPECT_EQ(p->orientation, 1);
    // While this second holder exists, a new parent must not be written into the shared list; the
    // paragraph has to move to a list of its own.
    const auto held = p->properties();  // another holder of the list
    p->setParentProperties(second, 0);
    EXPECT_EQ(p->properties()->getParent(), second);
    EXPECT_EQ(held->getParent(), first);  // the other holder keeps its parent
}

TEST(RenderParagraph, TitleTest) {
    struct Case {
        const char* text;
        // Measured against the section's body size of 16 px: 24 is enough to make a title, while
        // 16 needs the style to say so.
        float size;
        bool treatAsTitle;
        bool title;
    } cases[] = {
        {"Chapter One", 24, false, true},
        {"Chapter One", 16, false, false},
        {"Chapter One", 16, true, true},
    };
    for (const Case& c : cases) {
        Fixture f(c.text);
        f.set(qzSymbol("font_size"), renderParagraphPx(c.size));
        if (c.treatAsTitle) f.set(qzSymbol("treat_as_title"), PropertyValue::True);
        // Justified on purpose, so that the switch to the last-line alignment, left here, can be
        // seen.
        f.setSymbol(qzSymbol("text_alignment"), kRenderParagraphJustify);
        ParagraphLayoutOptions options;
        auto p = f.make(options);
        EXPECT_EQ(p->input().isTitle(), c.title) << c.text << " " << c.size;
        // A justified title takes its last-line alignment.
        if (c.title) {
            EXPECT_EQ(p->input().getTextAlignment(), kRenderParagraphLeft);
        }
    }
    // Without a frame only the style can make a title.
    Fixture f("Chapter One");
    f.set(qzSymbol("font_size"), renderParagraphPx(24));
    // At 24 px the same text was a title with a frame; without one the size does not decide.
    EXPECT_FALSE(f.make({}, 0, false)->input().isTitle());
}

TEST(RenderParagraph, StyleSpansAndInlineObjects) {
    Fixture f("Drop cap paragraph");
    f.set(qzSymbol("dropcap_lines"), PropertyValue::fromInt(2, PropertyValue::px));
    f.set(qzSymbol("dropcap_chars"), PropertyValue::fromInt(2, PropertyValue::px));
    struct SpanCase {
        uint32_t start, length;
        SymbolID property;
        // The expected flag: 1 when the span takes part in layout. A font size does by its nature.
        // A color does when it crosses the edge of the drop cap, which covers characters 0 and 1:
        // the span 1..4 crosses it, the span 0..1 does not.
        int affects;
    } spans[] = {
        {5, 3, qzSymbol("text_color"), 0},
        {5, 3, qzSymbol("underline"), 0},
        {5, 3, qzSymbol("font_size"), 1},
        {1, 4, qzSymbol("text_color"), 1},  // starts in the drop cap and reaches past it
        {0, 2, qzSymbol("text_color"), 0},  // within the drop cap
    };
    for (const SpanCase& s : spans) {
        // The value is the same for all spans, so the result depends on the property's name and
        // the span's extent.
        f.span(s.start, s.length).setProperties()->setProperty(s.property, PropertyValue::True);
    }
    auto a = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("text"));
    auto b = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("text"));
    auto late = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("text"));
    // Added before the object at 3, to show that the records come out sorted by position and not
    // in the order of the events.
    f.span(9, 1).setTarget(b);
    f.span(3, 1).setTarget(a);
    // The text has 18 characters, so no record is made for this one.
    f.span(40, 1).setTarget(late);  // past the text
    auto p = f.make();
    const auto& got = p->input().getStyleSpans();
    // Events with a target become inline objects and are not listed among the style spans.
    ASSERT_EQ(got.size(), std::size(spans));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].affectsLayout, spans[i].affects) << i;
    auto& objects = p->input().getInlineObjects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].key, 3u);
    EXPECT_EQ(objects[1].key, 9u);
    EXPECT_EQ(p->input().findInlineObject(9)->structure, b);
    // The lookup needs the exact position; a neighbouring object at 3 is not returned.
    EXPECT_EQ(p->input().findInlineObject(4), nullptr);
    EXPECT_FALSE(p->input().hasAnnotatedInlineObjects());

    // Resumed at character 5: the object at 3 is gone.
    Fixture g("Drop cap paragraph");
    g.span(3, 1).setTarget(a);
    g.span(7, 1).setTarget(b);
    auto q = g.make({}, 5);
    // Keys keep counting from the start of the paragraph after resuming, so the remaining object
    // is still found at 7 and not at 2.
    ASSERT_EQ(q->input().getInlineObjects().size(), 1u);
    EXPECT_EQ(q->input().getInlineObjects()[0].key, 7u);

    bool annotated = true;
    ::testing::internal::CaptureStderr();
    // No object has the key 2, so the result is null and a message goes to standard error, which
    // is captured to be checked.
    EXPECT_EQ(q->input().initializeInlineObject(nullptr, 2, 0, q->properties(), annotated),
              nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Inline object not found"),
              std::string::npos);
}

// A book that answers nothing: paragraphs over it can make inline objects.
class EmptyBook : public qzsdk::IDigitalBook {
  public:
    // None of these calls fills its out argument; each returns a nonzero code, and both tables are
    // null.
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 15; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 15; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

TEST(RenderParagraph, InlineObjectsWithoutAFrameAreMadeThroughTheLayoutState) {
    EmptyBook book;
    // Records what the builder was called with, and how often.
    struct Built {
        text::SizeLimits limits{};
        float baselineOffset = 0;
        std::shared_ptr<RenderPropertyList> runStyle;
        InlineObjectRecord* record = nullptr;
        int calls = 0;
    };
    const struct {
        const char* name;
        bool state;        // a layout state is given
        bool contentSize;  // it knows the page content size
        bool annotated;
        bool made;
    } cases[] = {
        {"sized state", true, true, false, true},
        {"state without size", true, false, false, true},
        {"no state", false, false, false, false},
        {"annotated", true, true, true, false},
    };
    for (const auto& c : cases) {
        // The three bytes are U+FFFC, the object replacement character. It is character 5, where
        // the event below is placed.
        Fixture f("Text \xEF\xBF\xBC here", &book);
        // Differs from the state's 400 by 600, so that each limit checked below shows where it
        // came from.
        f.section->setContentExtent(500, 700);
        f.set(qzSymbol("left_indent"), renderParagraphPx(10));
        auto object = std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("text"));
        auto& event = f.span(5, 1);
        event.setTarget(object);
        // Prepared without a frame, which sends the request for a container to the layout state.
        auto p = f.make({}, 0, false);
        ASSERT_EQ(p->input().getInlineObjects().size(), 1u) << c.name;
        // Marked on the record after preparation. Such an object gets no container here, and the
        // call reports it through its last argument.
        p->input().findInlineObject(5)->annotated = c.annotated;

        LayoutState state;
        if (c.contentSize) state.setContentSize(400, 600);
        Built built;
        // The builder keeps a reference to built, so it must not be called once this round of the
        // loop is over.
        state.setInlineObjectBuilder([&built](LayoutState&,
                                              const std::shared_ptr<qzsdk::IStructure>&,
                                              const std::shared_ptr<RenderPropertyList>& runStyle,
                                              const text::SizeLimits& limits, float baselineOffset,
                                              InlineObjectRecord* record) {
            ++built.calls;
            built.limits = limits;
            built.baselineOffset = baselineOffset;
            built.runStyle = runStyle;
            built.record = record;
            return std::unique_ptr<Container>(new StandardContainer(nullptr));
        });
        bool annotated = false;
        Container* made = p->input().initializeInlineObject(c.state ? &state : nullptr, 5, 3.5f,
                                                            p->properties(), annotated);
        EXPECT_EQ(made != nullptr, c.made) << c.name;
        EXPECT_EQ(annotated, c.annotated) << c.name;
        if (!c.made) continue;
        InlineObjectRecord* record = p->input().findInlineObject(5);
        // The record owns the container; the pointer returned by the call is just a view of it.
        EXPECT_EQ(record->container.get(), made);
        EXPECT_EQ(built.record, record);
        EXPECT_EQ(built.runStyle, p->properties());
        EXPECT_FLOAT_EQ(built.baselineOffset, 3.5f);
        EXPECT_EQ(made->getParent(), nullptr);  // applied without a parent
        // Widths less the indents; heights from the state, and from the run style's section.
        const float width = c.contentSize ? 400 : FLT_MAX;
        const float height = c.contentSize ? 600 : FLT_MAX;
        // 400 - 10 = 390. Without a content size the width stays FLT_MAX, as taking 10 from it is
        // lost in float rounding.
        EXPECT_FLOAT_EQ(built.limits[0].width, width - 10) << c.name;
        EXPECT_FLOAT_EQ(built.limits[0].height, height) << c.name;
        EXPECT_FLOAT_EQ(built.limits[1].height, 700) << c.name;
        // The third limit is the full width, without the indent taken off.
        EXPECT_FLOAT_EQ(built.limits[2].width, width) << c.name;
        // A second request gives the same container.
        ::testing::internal::CaptureStderr();
        // The baseline offset differs from the first request, yet the existing container is
        // returned and the builder is not called again. Anything logged here is captured and
        // dropped.
        EXPECT_EQ(p->input().initializeInlineObject(&state, 5, 0, p->properties(), annotated),
                  made);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(built.calls, 1);
    }
}

TEST(RenderParagraph, BreakableFloatsAreKeptTogetherWhenTheReaderAsks) {
    auto settings = std::make_shared<LayoutSettings>();
    const SymbolID autoValue = qzSymbol("auto");
    const struct {
        const char* name;
        bool autoKeep;
        // Zero leaves the property unset, and so does a zero in the next field.
        int64_t floating;
        SymbolID inside;
        // When kept, preparation itself writes keep_lines_together into the paragraph's
        // properties; the book's style does not set it here.
        bool kept;
    } cases[] = {
        {"breakable float", true, 1, autoValue, true},
        {"reader does not ask", false, 1, autoValue, false},
        {"float that does not break", true, 1, 0, false},
        {"plain paragraph", true, 0, autoValue, false},
    };
    for (const auto& c : cases) {
        Fixture f("Some plain text of a paragraph that is no title.");
        settings->autoKeepLines = c.autoKeep;
        f.section->setOwnLayoutSettings(settings);
        if (c.floating != 0) {
            f.set(qzSymbol("float"), PropertyValue::fromInt(c.floating, PropertyValue::px));
        }
        // A float avoids breaks unless break_inside says auto, so the third case, with nothing
        // set, needs no further keeping.
        if (c.inside != 0) f.setSymbol(qzSymbol("break_inside"), c.inside);
        auto p = f.make();
        const PropertyValue keep = p->properties()->getProperty(qzSymbol("keep_lines_together"));
        EXPECT_EQ(keep.isNumber(), c.kept) << c.name;
        // Two orphans and two widows; a float is not kept with the next paragraph.
        EXPECT_EQ(p->layoutFlags, 0x22u) << c.name;
    }
}

TEST(FloatLayout, BreakableFloatsAlongTheStyleChain) {
    const auto list = [](int64_t floating, SymbolID inside) {
        auto properties = qzsdk::createNewPropertyList(nullptr);
        if (floating != 0) {
            properties->setProperty(qzSymbol("float"),
                                    PropertyValue::fromInt(floating, PropertyValue::px));
        }
        if (inside != 0)
            properties->setProperty(qzSymbol("break_inside"), PropertyValue::fromSymbol(inside));
        return std::make_shared<RenderPropertyList>(nullptr, properties);
    };
    const SymbolID autoValue = qzSymbol("auto");
    const struct {
        const char* name;
        // The own values and the parent's count together: a plain box inside a breakable float is
        // breakable, while an avoid on the parent makes a float inside it unbreakable.
        int64_t ownFloat;
        SymbolID ownInside;
        int64_t parentFloat;
        SymbolID parentInside;
        bool want;
    } cases[] = {
        {"breakable float", 1, autoValue, 0, 0, true},
        {"float that avoids breaks by default", 2, 0, 0, 0, false},
        {"break without float", 0, autoValue, 0, 0, false},
        {"inside a breakable float", 0, 0, 0x10, autoValue, true},
        {"float inside an unbreakable box", 1, 0, 0, qzSymbol("avoid"), false},
    };
    for (const auto& c : cases) {
        auto own = list(c.ownFloat, c.ownInside);
        own->setParent(list(c.parentFloat, c.parentInside));
        EXPECT_EQ(FloatLayout::isBreakableFloat(*own), c.want) << c.name;
    }
    // The flags are read from a single property list, without the style chain; 0x100 alone yields
    // just this one flag.
    EXPECT_EQ(FloatLayout::floatFlags(*list(0x100, 0)->getProperties()), FloatLayout::kSnapBlock);
}

TEST(RenderParagraph, LinesAreBoundToTheSharedParagraph) {
    Fixture f("Text");
    auto p = f.make();
    auto line = p->input().createTextLine(p->properties(), 2, 3, kRenderParagraphLeft, true);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getContentType(), 19);
    EXPECT_EQ(line->paragraph, p);
    EXPECT_EQ(line->lineIndex, 2);
    EXPECT_FLOAT_EQ(line->getRawBaseline(), 3);
    EXPECT_EQ(line->alignment, kRenderParagraphLeft);
    // The last argument, true, shows up as mode 1.
    EXPECT_EQ(line->baselineMode, 1);
    // The id of the paragraph's element; the frame would have answered 9.
    EXPECT_EQ(line->getElementId(), 77u);

    // Weak, so that remembering the paragraph does not keep it alive.
    std::weak_ptr<RenderParagraph> seen;
    // The factory is static and applies to all paragraphs. It refers to a local variable here, so
    // it has to be removed before the test ends.
    RenderParagraph::setTextLineFactory([&](std::shared_ptr<RenderParagraph> paragraph,
                                            const std::shared_ptr<RenderPropertyList>& style,
                                            int32_t, float, SymbolID, bool) {
        seen = paragraph;
        return std::make_unique<TextLine>(style);
    });
    // A check that does not stop the test, so the factory is removed below even if this fails.
    EXPECT_NE(p->input().createTextLine(p->properties(), 1, 3, kRenderParagraphLeft, false),
              nullptr);
    EXPECT_EQ(seen.lock(), p);
    RenderParagraph::setTextLineFactory(nullptr);

    // A paragraph that is not shared cannot bind a line.
    RenderParagraph unshared(f.model, f.section);
    EXPECT_THROW(
        unshared.input().createTextLine(p->properties(), 0, 0, kRenderParagraphLeft, false),
        std::bad_weak_ptr);
}

TEST(RenderParagraph, TheTextLayoutLivesFromTheFirstPreparationToANewModelObject) {
    Fixture f("abcdef");
    auto p = std::make_shared<RenderParagraph>(f.model, f.section);
    EXPECT_EQ(p->layout(), nullptr);
    // Without a layout there is no typography to ask, and the answer falls back to normal.
    EXPECT_EQ(p->getTextOverflow(), qzSymbol("normal"));
    p->prepare(0, &f.frame);
    TextLayout* layout = p->layout();
    ASSERT_NE(layout, nullptr);
    // Set up over the paragraph's text and started at its beginning.
    ASSERT_NE(layout->characters, nullptr);
    EXPECT_EQ(layout->characters->size(), 6u);
    EXPECT_EQ(layout->input, &p->input());
    EXPECT_EQ(layout->style, p->properties());
    EXPECT_EQ(layout->frame, &f.frame);
    EXPECT_EQ(layout->nextChar, 0);
    p->prepare(3, &f.frame);  // a later page continues with the same layout
    EXPECT_EQ(p->layout(), layout);
    EXPECT_EQ(p->startOffset, 3u);
    EXPECT_EQ(layout->nextChar, 3);
    // Starting inside the text counts as having one line behind it, so what follows is not treated
    // as the first line.
    EXPECT_EQ(layout->linesLaidOut, 1);
    layout->typography = std::make_unique<ParagraphTypography>();
    layout->typography->textOverflow = qzSymbol("ellipsis");
    EXPECT_EQ(p->getTextOverflow(), qzSymbol("ellipsis"));
    layout->nextChar = 5;
    layout->linesLaidOut = 2;
    // Takes back 3 characters and 1 line: 5 - 3 = 2 and 2 - 1 = 1.
    p->rewindLayout(3, 1);
    EXPECT_EQ(layout->nextChar, 2);
    EXPECT_EQ(layout->linesLaidOut, 1);
    // Both counts stop at 0 when more is taken back than was laid out.
    p->rewindLayout(9, 9);
    EXPECT_EQ(layout->nextChar, 0);
    EXPECT_EQ(layout->linesLaidOut, 0);
    // Drops the layout even though the model is the same object; the local pointer must not be
    // used from here on.
    p->replaceParagraph(f.model);
    p->rewindLayout(1, 1);  // no layout: nothing to move
    EXPECT_EQ(p->layout(), nullptr);
}

TEST(RenderParagraph, TheInlineStyleTreeTakesTheFramesQuarterTurns) {
    for (int turns : {0, 1}) {
        Fixture f("abc def");
        f.frame.quarterTurns = turns;
        auto p = f.make();
        TextLayout* layout = p->layout();
        ASSERT_NE(layout, nullptr);
        layout->prepareAndFormat();
        ASSERT_NE(layout->rootStyleNode, nullptr);
        // The root of the tree carries the frame's rotation, so text in a turned frame starts from
        // the right orientation.
        EXPECT_EQ(layout->rootStyleNode->rotation, turns);
    }
}

// The book's paragraph is shared by every layout of it (the reader's and the preloader's, on
// their own threads): building the inline style tree leaves its style spans as they were.
TEST(RenderParagraph, LayingOutLeavesTheBooksStyleSpansAsTheyWere) {
    Fixture f("abc def");
    f.span(0, 3).setProperties()->setProperty(qzSymbol("text_color"), PropertyValue::True);
    // Points at the model's own list, while the duplicate below is the picture of it to compare
    // with.
    const std::shared_ptr<qzsdk::__PropertyList> spanList =
        f.model->getEvents().back().getProperties();
    const std::shared_ptr<qzsdk::__PropertyList> before = spanList->duplicate();
    // Laid out twice, because a change left behind by the first layout would be met by the second.
    for (int layout = 0; layout < 2; ++layout) {
        auto p = f.make();
        ASSERT_NE(p->layout(), nullptr);
        p->layout()->prepareAndFormat();
        ASSERT_NE(p->layout()->rootStyleNode, nullptr);
        // Checked apart from the contents: linking the span's list to a parent in the style tree
        // would change the model without changing the number of its properties.
        EXPECT_EQ(spanList->getParentProperties(), nullptr) << "layout " << layout;
        EXPECT_EQ(spanList->count(), before->count()) << "layout " << layout;
        EXPECT_TRUE(*spanList == *before) << "layout " << layout;
    }
}

TEST(RenderParagraph, PositionsAndPlainAnswers) {
    Fixture f("abcdef");
    auto p = f.make();
    EXPECT_EQ(p->getFirstCharacterPosition(),
              qzsdk::Position(77, qzsdk::ElementOffset::scalar(100)));
    // The position of the last character itself, not one past it: 100 + 6 - 1 = 105.
    EXPECT_EQ(p->getLastCharacterPosition(),
              qzsdk::Position(77, qzsdk::ElementOffset::scalar(105)));
    std::vector<std::pair<uint32_t, uint32_t>> words;
    // The model has no word list yet, which is reported by a nonzero code.
    EXPECT_EQ(p->input().getWordBoundaryList(words), 13);
    // The entry with the negative start is accepted without an error but is gone from the list
    // read back.
    EXPECT_EQ(f.model->setWordBoundaryList({{0, 3}, {-2, 1}, {4, 2}}), 0);
    EXPECT_EQ(p->input().getWordBoundaryList(words), 0);
    const std::vector<std::pair<uint32_t, uint32_t>> want{{0, 3}, {4, 2}};
    EXPECT_EQ(words, want);
    EXPECT_EQ(p->input().getParagraphStartOffset(), 100u);
    EXPECT_EQ(p->input().getParagraphId(), 77u);
    EXPECT_TRUE(p->input().hasSection());
    EXPECT_TRUE(p->input().usesModelWordIteration());
    EXPECT_FLOAT_EQ(p->input().queryFrame(), 800);
    EXPECT_EQ(p->input().getMinLineGap(), nullptr);
    EXPECT_FLOAT_EQ(p->input().getContentHeight(), 800);
    f.section->setContentExtent(600, 900);
    // The factor is 0.33 and not an exact third: 300 gives 99, not 100.
    EXPECT_FLOAT_EQ(p->input().getThirdOfContentExtent(2), 0.33f * 300);
    EXPECT_GT(p->estimateMemoryUse(), 0);
}

}  // namespace
}  // namespace qz
