// Drawing laid-out text and boxes: golden pictures drawn with Cairo (a Latin paragraph with
// emphasis, underline and a hyphen; vertical Japanese with ruby; a box with background, border
// and shadow), the order of a text content's canvas calls, glyph batches, taps on known words,
// and containers collapsed to a vanishing scale.
#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/CairoResources.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/EventVisitor.h"
#include "qz/render/tree/HitTestVisitors.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/TextLineRenderer.h"
#include "qz/render/tree/tests/RecordingCanvas.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

// Channels further apart than this count as a differing pixel; a picture may have this many.
constexpr int kChannelTolerance = 24;
constexpr int kMaxDifferingPixels = 40;

fs::path drawingGoldenFolder() {
    return testing::sourceFolderOf(__FILE__) / "golden" / "drawing";
}

// Compares the surface with its golden PNG; QZ_UPDATE_GOLDEN=1 writes the PNG again.
void expectGoldenPicture(const std::string& name, cairo_surface_t* surface) {
    testing::expectGoldenPicture(drawingGoldenFolder() / (name + ".png"), surface,
                                 kChannelTolerance, kMaxDifferingPixels);
}

// Ink pixels (darker than mid grey) inside a rectangle of the surface.
int inkIn(cairo_surface_t* surface, int x0, int y0, int x1, int y1) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int ink = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, cairo_image_surface_get_height(surface)); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, cairo_image_surface_get_width(surface));
             ++x) {
            if (data[y * stride + 4 * x + 1] < 128) ++ink;
        }
    }
    return ink;
}

// Records what the page is asked to do with taps.
class RecordingTarget : public PageEventTarget {
  public:
    std::vector<qzsdk::Position> followed;
    EventResult performAction(const PropertyValue&, int32_t) override { return {}; }
    EventResult followLink(const PropertyValue&, bool, const qzsdk::Position& from) override {
        followed.push_back(from);
        EventResult r;
        r.handled = 1;
        return r;
    }
    void openContentView(const Container&) override {}
};

class TextDrawingTest : public testing::RunFixture {
  protected:
    static constexpr float kWidth = 300;
    static constexpr float kHeight = 220;

    void SetUp() override {
        RunFixture::SetUp();
        HyphenationSystem::destroy();
        HyphenationSystem::create();
        HyphenationSystem::instance()->setResourceOpener(
            hyphenationResourceFolder("/usr/share/hyphen"));
        settings = std::make_shared<LayoutSettings>();
        settings->dpi = 167;
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), px(18));
        section->setPropertyList(std::make_shared<RenderPropertyList>(section.get(), base));
        page = std::make_shared<RenderDocPage>(style(18));
        page->setSelf(page);
        page->setSize(kWidth, kHeight);
    }
    void TearDown() override {
        page.reset();
        flow.paragraphs.clear();
        HyphenationSystem::destroy();
        RunFixture::TearDown();
        if (book) {
            book.reset();
            qzsdk::BookFactory::terminate();
        }
        if (!bookDir.empty()) {
            std::remove((bookDir + "/book.txt").c_str());
            std::remove(bookDir.c_str());
        }
    }

    std::shared_ptr<RenderParagraph> addParagraph(
        const std::string& text, const std::function<void(qzsdk::__PropertyList&)>& more = {}) {
        const auto element = static_cast<uint32_t>(100 + flow.paragraphs.size());
        flow.paragraphs.push_back(
            testing::makeStoryParagraph(text, element, section, [&](qzsdk::__PropertyList& list) {
                list.setProperty(qzSymbol("font_size"), px(18));
                list.setProperty(qzSymbol("text_alignment"), symbol(qzSymbol("justify")));
                if (more) more(list);
            }));
        return flow.paragraphs.back();
    }

    // A style span over the paragraph's characters [start, start + length).
    std::shared_ptr<qzsdk::__PropertyList> span(RenderParagraph& p, uint32_t start,
                                                uint32_t length) {
        qzsdk::EventsData e(book.get());
        e.setOffset(qzsdk::ElementOffset::scalar(start));
        e.setLength(qzsdk::ElementOffset::scalar(length));
        auto props = qzsdk::createNewPropertyList(book.get());
        e.setPropertyList(props);
        const_cast<qzsdk::__Paragraph&>(p.paragraph()).getEvents().push_back(e);
        return props;
    }

    // Lays the story into one text content, the page's child, and turns it into the page's
    // writing direction.
    TextContent& layOut(const std::function<void(RenderPropertyList&)>& styleContent = {}) {
        auto s = style(18);
        if (styleContent) styleContent(*s);
        auto owned = TextContent::create(s);
        TextContent* content = owned.get();
        page->adoptChild(std::move(owned));
        content->setParent(page.get());
        content->applyProperties(
            page.get(), std::const_pointer_cast<RenderPropertyList>(page->getPropertyList()));
        const bool turned = content->getRelativeTurns() % 2 != 0;
        const float width = turned ? kHeight : kWidth;
        const float height = turned ? kWidth : kHeight;
        content->setSize(width, height);
        // The content's padding and borders stand inside the page too.
        const Rectangle box = content->getMarginRect();
        content->setSize(2 * width - box.width, 2 * height - box.height);
        content->doLayout(nullptr, &flow);
        content->bakeOrientation();
        return *content;
    }

    std::vector<const TextLine*> lines(const TextContent& content) const {
        std::vector<const TextLine*> out;
        for (const Container* c : content.getChildren()) {
            if (c != nullptr && c->getContentType() == 19)
                out.push_back(static_cast<const TextLine*>(c));
        }
        return out;
    }

    // The page drawn by the render visitor onto a fresh RGB24 Cairo canvas.
    std::unique_ptr<__CairoCanvas> draw(
        const RenderOptions& options = RenderOptions(RenderSettings())) {
        auto canvas = std::make_unique<__CairoCanvas>(
            static_cast<int>(kWidth), static_cast<int>(kHeight), kBufferRGB24, nullptr, 0);
        canvas->fillWithColor(1, 1, 1, 1);
        EXPECT_EQ(renderContainer(*page, *canvas, options, RenderPassContext{}), kRenderDone);
        return canvas;
    }

    void openRubyBook() {
        char pattern[] = "/tmp/drawrubyXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        bookDir = pattern;
        // 吾輩 over わがはい, 猫 over ねこ.
        std::ofstream(bookDir + "/book.txt", std::ios::binary)
            << "QuorinDigitalBook\n"
            << "ruby_content::{ruby_name: rA, content_list: [{ruby_id: 1, content: "
               "\"\u308F\u304C\u306F\u3044\"}, {ruby_id: 2, content: \"\u306D\u3053\"}]}\n\n";
        qzsdk::BookFactory::initialize();
        ASSERT_EQ(qzsdk::BookFactory::getBook((bookDir + "/book.txt").c_str(), book), 0);
    }

    void addRuby(RenderParagraph& p, uint32_t start, uint32_t length, unsigned id) {
        auto props = span(p, start, length);
        props->setProperty(
            qzSymbol("ruby_name"),
            PropertyValue::fromSymbol(book->getSymbolTable()->registerSymbol("rA", -1)));
        props->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(id));
    }

    std::shared_ptr<RenderDocSection> section = std::make_shared<RenderDocSection>();
    std::shared_ptr<LayoutSettings> settings;
    std::shared_ptr<RenderDocPage> page;
    testing::StoryFlow flow;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::string bookDir;
};

// The opening of Alice's Adventures in Wonderland; "very tired" goes in italics, "sister" is
// underlined and the first "pictures" struck through. At this width some line breaks inside a word.
const std::string& aliceFirstParagraph() {
    static const std::string text =
        "Alice was beginning to get very tired of sitting by her sister on the bank, and of "
        "having nothing to do: once or twice she had peeped into the book her sister was "
        "reading, but it had no pictures or conversations in it, \u201Cand what is the use of a "
        "book,\u201D thought Alice \u201Cwithout pictures or conversations?\u201D";
    return text;
}

size_t byteToCharIndex(const std::string& utf8, const std::string& word) {
    const size_t at = utf8.find(word);
    size_t chars = 0;
    for (size_t i = 0; i < at; ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++chars;
    }
    return chars;
}

TEST_F(TextDrawingTest, LatinParagraphWithEmphasisUnderlineAndHyphen) {
    auto p = addParagraph(aliceFirstParagraph(), [](qzsdk::__PropertyList& list) {
        list.setProperty(qzSymbol("language"), testing::text("en-US"));
        list.setProperty(qzSymbol("hyphens"), symbol(qzSymbol("auto")));
    });
    const std::string& text = aliceFirstParagraph();
    span(*p, byteToCharIndex(text, "very tired"), 10)
        ->setProperty(qzSymbol("font_style"), symbol(qzSymbol("italic")));
    span(*p, byteToCharIndex(text, "sister on"), 6)
        ->setProperty(qzSymbol("underline"), symbol(qzSymbol("solid")));
    span(*p, byteToCharIndex(text, "pictures or"), 8)
        ->setProperty(qzSymbol("strikethrough"), symbol(qzSymbol("solid")));
    const TextContent& content = layOut();
    ASSERT_TRUE(flow.isAtEnd());
    const auto laid = lines(content);
    ASSERT_GE(laid.size(), 4u);
    const bool hyphenated = std::any_of(
        laid.begin(), laid.end(), [](const TextLine* l) { return (l->hyphenHistory & 1) != 0; });
    EXPECT_TRUE(hyphenated) << "no line of the paragraph ends in an inserted hyphen";
    // A hyphenated line ends with the font's hyphen glyph, after its last glyph.
    for (const TextLine* line : laid) {
        if ((line->hyphenHistory & 1) == 0 || line->runs.empty()) continue;
        qztest::RecordingCanvas recorded;
        TextLineRenderer(*line).drawContent(recorded, RenderOptions(RenderSettings()), {});
        ASSERT_FALSE(recorded.glyphRecords.empty());
        const TextRun& lastRun = line->runs.back();
        EXPECT_EQ(recorded.glyphRecords.back().glyph, lastRun.getFontInstance()->getHyphenGlyph());
        const GlyphEntry& last = (*line->glyphs)[static_cast<uint32_t>(lastRun.lastGlyph)];
        EXPECT_GT(recorded.glyphRecords.back().x, last.x);
    }
    auto canvas = draw();
    expectGoldenPicture("latin_emphasis_underline_hyphen", canvas->surface());
}

TEST_F(TextDrawingTest, VerticalJapaneseWithRuby) {
    openRubyBook();
    // The opening of Natsume Soseki's I Am a Cat (1905).
    const std::string text =
        "\u543E\u8F29\u306F\u732B\u3067\u3042\u308B\u3002\u540D\u524D\u306F\u307E\u3060\u7121"
        "\u3044\u3002\u3069\u3053\u3067\u751F\u308C\u305F\u304B\u3068\u3093\u3068\u898B\u5F53"
        "\u304C\u3064\u304B\u306C\u3002";
    auto p = addParagraph(text, [](qzsdk::__PropertyList& list) {
        list.setProperty(qzSymbol("font_family"), testing::text("TBMincho"));
        list.setProperty(qzSymbol("language"), testing::text("ja"));
        list.setProperty(qzSymbol("writing_mode"), symbol(qzSymbol("vertical_rl")));
        list.setProperty(qzSymbol("text_alignment"), symbol(qzSymbol("start")));
    });
    addRuby(*p, 0, 2, 1);
    addRuby(*p, 3, 1, 2);
    const TextContent& content = layOut([](RenderPropertyList& s) {
        s.setProperty(qzSymbol("writing_mode"), symbol(qzSymbol("vertical_rl")), false);
        s.setProperty(qzSymbol("language"), testing::text("ja"), false);
        s.setProperty(qzSymbol("padding_top"), px(16), false);
        // Room on the block-start side for the first column's ruby.
        s.setProperty(qzSymbol("padding_right"), px(10), false);
    });
    ASSERT_TRUE(flow.isAtEnd());
    size_t annotated = 0;
    for (const TextLine* line : lines(content)) {
        if (line->getAnnotations() == nullptr) continue;
        for (const auto& annotation : *line->getAnnotations()) {
            ++annotated;
            ASSERT_NE(annotation->getLine(), nullptr) << "the ruby text is laid out";
        }
    }
    EXPECT_EQ(annotated, 2u);
    auto canvas = draw();
    // Vertical-rl: the first line stands at the right edge, the left part stays empty.
    EXPECT_GT(inkIn(canvas->surface(), 200, 0, 290, 220), 0);
    // The ruby of the first column (over 吾輩, from 16 px down) stands right of it.
    EXPECT_GT(inkIn(canvas->surface(), 291, 16, 300, 52), 0);
    // The columns end inside the page.
    EXPECT_EQ(inkIn(canvas->surface(), 0, 216, 300, 220), 0);
    expectGoldenPicture("vertical_japanese_ruby", canvas->surface());
}

TEST_F(TextDrawingTest, BoxWithBackgroundBorderAndShadow) {
    auto list = style(18);
    list->setProperty(csym::kFillColor, PropertyValue::fromUnsignedInt(0xFFC8C8C8), true);
    struct Side {
        qzsdk::PropertyName style, weight, color;
    };
    const Side sides[] = {
        {qzSymbol("border_style_top"), qzSymbol("border_weight_top"), qzSymbol("border_color_top")},
        {qzSymbol("border_style_right"), qzSymbol("border_weight_right"),
         qzSymbol("border_color_right")},
        {qzSymbol("border_style_bottom"), qzSymbol("border_weight_bottom"),
         qzSymbol("border_color_bottom")},
        {qzSymbol("border_style_left"), qzSymbol("border_weight_left"),
         qzSymbol("border_color_left")},
    };
    for (const Side& side : sides) {
        list->setProperty(side.style, symbol(qzSymbol("solid")), true);
        list->setProperty(side.weight, px(3), true);
        list->setProperty(side.color, PropertyValue::fromUnsignedInt(0xFF202020), true);
    }
    auto shadow = qzsdk::createNewPropertyList(nullptr);
    shadow->setProperty(qzSymbol("horizontal_offset"), px(8));
    shadow->setProperty(qzSymbol("vertical_offset"), px(8));
    shadow->setProperty(qzSymbol("color"), PropertyValue::fromUnsignedInt(0xFF606060));
    list->setProperty(csym::kShadows, PropertyValue::fromPropertyList(shadow), true);
    auto owned = std::make_unique<StandardContainer>(list);
    StandardContainer* box = owned.get();
    page->adoptChild(std::move(owned));
    box->setParent(page.get());
    box->setSize(140, 90);
    box->setPositionOffset(60, 50);
    box->mutableBoxModel().readFromProperties(box->getOrientedProperties(), 0);
    box->mutableBoxModel().setFillOpacity(1.0f);
    box->setStateFlag(Container::kPaints, true);
    auto canvas = draw();
    // The shadow shows below and right of the box, nothing shows above or left of it.
    EXPECT_GT(inkIn(canvas->surface(), 205, 100, 210, 145), 0);
    EXPECT_EQ(inkIn(canvas->surface(), 0, 0, 55, 45), 0);
    expectGoldenPicture("box_background_border_shadow", canvas->surface());
}

// Stands in for the loader of a book picture: a 6 x 6 picture whose left half is dark grey and
// whose right half is light grey.
class HalfGreyPicture : public VariableQualityImage {
  public:
    HalfGreyPicture() : VariableQualityImage(std::shared_ptr<ImageManager>(), 0, 0, true, 1.0) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 6, 6);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        cairo_rectangle(cr, 0, 0, 3, 6);
        cairo_fill(cr);
        cairo_destroy(cr);
        picture_ = std::make_shared<__CairoImage>(surface);
    }
    std::shared_ptr<IRenderableResource> getImage(Preloader::AsyncLoader*, bool, bool) override {
        return picture_;
    }

  private:
    std::shared_ptr<__CairoImage> picture_;
};

// A resource name of the book's own symbols; the picture loader stands in for its resource.
constexpr qzsdk::SymbolID kRabbitPicture = 90001;

TEST_F(TextDrawingTest, ARunBackgroundImageIsTiledUnderItsRunOnly) {
    const std::string text =
        "Down the rabbit hole she went, never once considering how in the world she was to get "
        "out again.";
    auto p = addParagraph(text);
    span(*p, byteToCharIndex(text, "rabbit hole"), 11)
        ->setProperty(qzSymbol("text_background_image"), symbol(kRabbitPicture));
    const TextContent& content = layOut();
    auto set = PageStateSet::create(page);
    // The book's picture is stood in for: each run that names one gets the picture repeated
    // over its rectangle.
    auto picture = std::make_shared<HalfGreyPicture>();
    Rectangle runRect;
    const TextLine* marked = nullptr;
    for (const TextLine* line : lines(content)) {
        auto& entries = const_cast<TextLine*>(line)->runBackgrounds;
        entries.resize(line->runs.size());
        for (size_t i = 0; i < line->runs.size(); ++i) {
            const TextRun& run = line->runs[i];
            if (!run.style || run.style->getProperty(qzSymbol("text_background_image")).isUnset())
                continue;
            runRect = line->getRunRectInLine(run);
            const int across = static_cast<int>(std::ceil(runRect.width / 6));
            const int down = static_cast<int>(std::ceil(runRect.height / 6));
            entries[i] = std::make_unique<RunBackground>(RunBackground{
                picture, BackgroundImageFill(across, down, {6, 6}, {1, 1}, {0, 0},
                                             qzSymbol("null"), std::nullopt)});
            marked = line;
        }
    }
    ASSERT_NE(marked, nullptr);
    auto canvas = draw();
    const Rectangle onPage = Container::transformRectToAncestor(marked, page.get(), runRect);
    // The run's rectangle is covered by the tiles; the text before it on its line is not.
    const int x0 = static_cast<int>(onPage.x), y0 = static_cast<int>(onPage.y);
    const int x1 = static_cast<int>(onPage.x + onPage.width);
    const int y1 = static_cast<int>(onPage.y + onPage.height);
    EXPECT_GT(inkIn(canvas->surface(), x0, y0, x1, y1), (x1 - x0) * (y1 - y0) / 3);
    expectGoldenPicture("run_background_image", canvas->surface());
    // Without the page's set the picture is not drawn.
    set.reset();
    auto bare = draw();
    EXPECT_LT(inkIn(bare->surface(), x0, y0, x1, y1), (x1 - x0) * (y1 - y0) / 3);
}

// The glyph batches of one run --------------------------------------------------------------

TEST_F(TextDrawingTest, APageWhoseViewportAsksForItIsDrawnWithItsFontOverlay) {
    auto p = addParagraph(aliceFirstParagraph());
    const std::string& text = aliceFirstParagraph();
    span(*p, byteToCharIndex(text, "very tired"), 10)
        ->setProperty(qzSymbol("font_style"), symbol(qzSymbol("italic")));
    layOut();
    settings->fontSize.assign(20, SettingUnit::Pixels);
    settings->setMargin(Margin::Bottom, 40, SettingUnit::Pixels);
    // The page's viewport comes from the page-state set that holds it.
    const std::shared_ptr<PageStateSet> set = PageStateSet::create(nullptr);
    page->setPageState(set, nullptr);
    ASSERT_EQ(page->getViewportContext(), set->getViewportContext());
    auto plain = draw();
    set->getViewportContext()->overlay = true;
    auto overlaid = draw();
    // The flags mark the upright and the italic font on the text; the legend sits at the bottom.
    EXPECT_GT(inkIn(overlaid->surface(), 0, 0, static_cast<int>(kWidth), 40),
              inkIn(plain->surface(), 0, 0, static_cast<int>(kWidth), 40));
    expectGoldenPicture("page_font_overlay", overlaid->surface());
}

TEST_F(TextDrawingTest, GlyphsGoToTheCanvasInBatchesAndEmptyGlyphsNever) {
    const auto font = style(20)->getFontInfo().getFontInstance();
    ASSERT_TRUE(font);
    struct Case {
        const char* name;
        size_t count;
        size_t emptyEvery;  // every n-th record has no glyph (0: none)
        std::vector<std::string> batches;
    };
    const Case cases[] = {
        {"200 glyphs",
         200,
         0,
         {"drawGlyphs(96,ff000000)", "drawGlyphs(96,ff000000)", "drawGlyphs(8,ff000000)"}},
        {"exactly one batch", 96, 0, {"drawGlyphs(96,ff000000)"}},
        {"empty glyphs left out", 100, 10, {"drawGlyphs(90,ff000000)"}},
        {"nothing", 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<GlyphEntry> records(c.count);
        for (size_t i = 0; i < c.count; ++i) {
            records[i].glyphId = c.emptyEvery != 0 && i % c.emptyEvery == 0
                                     ? GlyphEntry::kNoGlyph
                                     : static_cast<int32_t>(i + 1);
            records[i].x = static_cast<float>(i);
            records[i].y = 2;
        }
        qztest::RecordingCanvas canvas;
        TextLineRenderer::drawGlyphs(&canvas, records.data(), records.size(), font.get(),
                                     0xff000000u, 30.0f, TextPaint());
        EXPECT_EQ(canvas.calls, c.batches) << c.name;
        for (const auto& g : canvas.glyphRecords) {
            EXPECT_NE(g.glyph, static_cast<uint32_t>(GlyphEntry::kNoGlyph)) << c.name;
            EXPECT_EQ(g.y, 28.0f) << c.name;  // baseline minus the record's y
        }
    }
    qztest::RecordingCanvas none;
    GlyphEntry one;
    TextLineRenderer::drawGlyphs(&none, &one, 1, nullptr, 0xff000000u, 0, TextPaint());
    EXPECT_TRUE(none.calls.empty());
}

// Colour ranges whose ends fall inside a ligature, or on a character whose glyph index lies
// outside the glyph table, colour whole glyphs of the run and never reach past it.
TEST_F(TextDrawingTest, ColourRangesInsideLigaturesStayInsideTheRun) {
    // "office" shaped as o, ffi, c, e: the second and third f have no glyph of their own.
    paragraph(U"office");
    glyphs->count = 4;
    (*characters)[1].glyph = 1;
    (*characters)[2].glyph = -1;
    (*characters)[3].glyph = -1;
    (*characters)[4].glyph = 2;
    (*characters)[5].glyph = 3;
    TextLine line(style(20));
    line.characters = characters;
    line.glyphs = glyphs;
    TextRun r = run(style(20), 0, 5);
    r.firstGlyph = 0;
    r.lastGlyph = 3;
    line.runs.push_back(r);
    line.firstChar = 0;
    line.lastChar = 5;
    Container::setElementId(&line, 100);
    struct Case {
        const char* name;
        int32_t first;
        int32_t last;
        int32_t wildGlyph;  // a glyph index given to character 5 (0: keep)
        std::vector<std::string> batches;
    };
    const Case cases[] = {
        {"from inside the ligature",
         2,
         4,
         0,
         {"drawGlyphs(2,ffff0000)", "drawGlyphs(1,ff000000)", "drawGlyphs(1,ff000000)"}},
        {"to inside the ligature", 0, 3, 0, {"drawGlyphs(2,ffff0000)", "drawGlyphs(2,ff000000)"}},
        {"to a glyph index past the table",
         4,
         5,
         1000,
         {"drawGlyphs(2,ffff0000)", "drawGlyphs(2,ff000000)"}},
        // A negative index counts as inside a cluster: the cluster's first glyph.
        {"to a negative glyph index",
         4,
         5,
         -7,
         {"drawGlyphs(1,ffff0000)", "drawGlyphs(2,ff000000)", "drawGlyphs(1,ff000000)"}},
    };
    for (const Case& c : cases) {
        (*characters)[5].glyph = c.wildGlyph != 0 ? c.wildGlyph : 3;
        qztest::RecordingCanvas canvas;
        TextLineRenderer renderer(line);
        const std::vector<TextLineRenderer::ColorRange> ranges{
            {line.positionOf(c.first), line.positionOf(c.last), 0xffff0000u}};
        renderer.drawRunGlyphs(canvas, line.runs[0], TextPaint(), 0xff000000u, ranges);
        EXPECT_EQ(canvas.calls, c.batches) << c.name;
        EXPECT_EQ(canvas.glyphRecords.size(), 4u) << c.name;  // every glyph once
    }
}

// Underlines reach half the letter spacing past the sides of runs inside the line, and stop
// before the spaces that end the line.
TEST_F(TextDrawingTest, UnderlineExtentsAtTheLineEndsAndBetweenRuns) {
    paragraph(U"ab cd ");  // six characters of 10 px
    auto underlined = style(20);
    underlined->setProperty(qzSymbol("underline"), symbol(qzSymbol("solid")), false);
    TextLine line(style(20));
    line.characters = characters;
    line.glyphs = glyphs;
    for (const auto& [first, last] : {std::pair{0, 2}, std::pair{3, 5}}) {
        TextRun r = run(underlined, first, last);
        r.firstGlyph = first;
        r.lastGlyph = last;
        r.fixedWidthState = 0;  // spacing as set here
        r.letterSpacing = 4;
        r.underline = {-5.0f, 2, 1};
        line.runs.push_back(r);
    }
    line.setVisualOrder({0, 1});
    line.firstChar = 0;
    line.lastChar = 5;
    struct Case {
        const char* name;
        size_t run;
        float left;
        float right;
    };
    const Case cases[] = {
        {"the first run: its left edge, half the spacing past its right", 0, 0, 32},
        {"the last run: half the spacing before it, its trailing space left out", 1, 28, 50},
    };
    for (const Case& c : cases) {
        qztest::RecordingCanvas canvas;
        canvas.setPixelSnap(false);
        TextLineRenderer(line).drawRunDecoration(
            canvas, c.run, TextLineRenderer::RunDecorationKind::kUnderline, 0xff000000u);
        const auto move =
            std::find_if(canvas.calls.begin(), canvas.calls.end(),
                         [](const std::string& s) { return s.rfind("moveTo", 0) == 0; });
        ASSERT_NE(move, canvas.calls.end()) << c.name;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(std::sscanf(move->c_str(), "moveTo(%f,%f)", &x1, &y1), 2);
        ASSERT_EQ(std::sscanf((move + 1)->c_str(), "lineTo(%f,%f)", &x2, &y2), 2);
        EXPECT_FLOAT_EQ(x1, c.left) << c.name;
        EXPECT_FLOAT_EQ(x2, c.right) << c.name;
        EXPECT_FLOAT_EQ(y1, 6.0f) << c.name;  // below the offset by half the thickness
    }
}

// Text shadows are drawn before the glyphs of their run and ended after them.
TEST_F(TextDrawingTest, ARunWithTextShadowsEndsItsShadowAfterItsGlyphs) {
    auto p = addParagraph("Alice was very tired.");
    auto shadow = qzsdk::createNewPropertyList(nullptr);
    shadow->setProperty(qzSymbol("horizontal_offset"), px(2));
    shadow->setProperty(qzSymbol("vertical_offset"), px(2));
    span(*p, 10, 4)->setProperty(qzSymbol("text_shadows"), PropertyValue::fromPropertyList(shadow));
    layOut();
    qztest::RecordingCanvas canvas;
    renderContainer(*page, canvas, RenderOptions(RenderSettings()), {});
    const auto names = canvas.names();
    const auto shadowAt = std::find(names.begin(), names.end(), "prepareOuterShadow");
    ASSERT_NE(shadowAt, names.end());
    const auto glyphsAt = std::find(shadowAt, names.end(), "drawGlyphs");
    const auto endAt = std::find(shadowAt, names.end(), "prepareNoShadow");
    ASSERT_NE(glyphsAt, names.end());
    ASSERT_NE(endAt, names.end());
    EXPECT_LT(glyphsAt - names.begin(), endAt - names.begin());
    EXPECT_EQ(std::count(names.begin(), names.end(), "prepareOuterShadow"), 1);
}

// The order of a text content's drawing -----------------------------------------------------

TEST_F(TextDrawingTest, LinesDrawUnderlineBeforeAndStrikethroughAfterTheirGlyphs) {
    // The first word underlined, the last one struck through.
    auto p = addParagraph("Down the Rabbit-Hole went Alice, and the Queen struck");
    span(*p, 0, 4)->setProperty(qzSymbol("underline"), symbol(qzSymbol("solid")));
    span(*p, 47, 6)->setProperty(qzSymbol("strikethrough"), symbol(qzSymbol("solid")));
    layOut();
    qztest::RecordingCanvas canvas;
    canvas.setPixelSnap(false);
    EXPECT_EQ(renderContainer(*page, canvas, RenderOptions(RenderSettings()), {}), kRenderDone);
    const auto names = canvas.names();
    const auto firstGlyphs = std::find(names.begin(), names.end(), "drawGlyphs");
    ASSERT_NE(firstGlyphs, names.end());
    // The underline is a stroke before the underlined run's glyphs; the strikethrough one
    // after the glyphs of its run; nothing is left saved.
    const auto firstStroke = std::find(names.begin(), names.end(), "stroke");
    ASSERT_NE(firstStroke, names.end());
    const auto lastStroke = std::find(names.rbegin(), names.rend(), "stroke");
    const auto lastGlyphs = std::find(names.rbegin(), names.rend(), "drawGlyphs");
    EXPECT_LT(std::distance(names.begin(), firstStroke),
              std::distance(names.begin(), std::find(firstStroke, names.end(), "drawGlyphs")));
    EXPECT_LT(std::distance(names.rbegin(), lastStroke), std::distance(names.rbegin(), lastGlyphs))
        << "the strikethrough is drawn after the last glyphs";
    EXPECT_EQ(std::count(names.begin(), names.end(), "save"),
              std::count(names.begin(), names.end(), "restore"));
}

TEST_F(TextDrawingTest, TheTextColourOverrideColoursEveryGlyph) {
    addParagraph("Alice was beginning to get very tired of sitting by her sister on the bank.");
    layOut();
    RenderOptions options{RenderSettings()};
    options.setTextColorOverride(0xff0000ffu);
    qztest::RecordingCanvas canvas;
    renderContainer(*page, canvas, options, {});
    int batches = 0;
    for (const std::string& call : canvas.calls) {
        if (call.rfind("drawGlyphs", 0) != 0) continue;
        ++batches;
        EXPECT_NE(call.find(",ff0000ff)"), std::string::npos) << call;
    }
    EXPECT_GT(batches, 0);
}

TEST_F(TextDrawingTest, AnInvisibleRunDrawsNothingButLaterRunsDo) {
    auto p = addParagraph("Alice was very tired.");
    span(*p, 6, 3)->setProperty(qzSymbol("visibility"), PropertyValue::False);
    span(*p, 6, 3)->setProperty(qzSymbol("underline"), symbol(qzSymbol("solid")));
    const TextContent& content = layOut();
    const auto laid = lines(content);
    ASSERT_EQ(laid.size(), 1u);
    ASSERT_GE(laid[0]->runs.size(), 3u);
    qztest::RecordingCanvas canvas;
    TextLineRenderer(*laid[0]).drawContent(canvas, RenderOptions(RenderSettings()), {});
    // Every run but the hidden one sends its glyphs; the hidden one's underline is not drawn.
    const auto names = canvas.names();
    EXPECT_EQ(static_cast<size_t>(std::count(names.begin(), names.end(), "drawGlyphs")),
              laid[0]->runs.size() - 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "stroke"), 0);
}

// Taps on known words -----------------------------------------------------------------------

TEST_F(TextDrawingTest, TapsOnALinkedWordFollowItAndTapsElsewhereDoNot) {
    const std::string text =
        "Alice saw the White Rabbit run close by her and followed it across the field.";
    auto p = addParagraph(text);
    const auto rabbit = static_cast<int32_t>(text.find("Rabbit"));
    span(*p, static_cast<uint32_t>(rabbit), 6)
        ->setProperty(qzSymbol("link_to"), PropertyValue::fromUnsignedInt(42));
    const TextContent& content = layOut();
    RecordingTarget target;
    page->setEventTarget(&target);
    const auto lineOf = [&](int32_t charIndex) -> const TextLine* {
        for (const TextLine* l : lines(content)) {
            if (static_cast<int32_t>(l->firstChar) <= charIndex &&
                charIndex <= static_cast<int32_t>(l->lastChar)) {
                return l;
            }
        }
        return nullptr;
    };
    ASSERT_NE(lineOf(rabbit), nullptr);
    // The box and the centre of a word, in page coordinates.
    const auto boxOf = [&](int32_t first, int32_t last) {
        const TextLine* line = lineOf(first);
        const auto [x, width] = line->measureRange(first, last, false);
        const Rectangle box{line->getContentOffsetX() + x, line->getMarginTop(), width,
                            line->getHeight()};
        return ContainerUtils::convertRect(box, line, nullptr, true, false);
    };
    const auto centreOf = [&](int32_t first, int32_t last) {
        const Rectangle onPage = boxOf(first, last);
        return Point{onPage.x + onPage.width / 2, onPage.y + onPage.height / 2};
    };
    struct Case {
        const char* name;
        int32_t kind;
        Point at;
        bool follows;
    };
    const Point onLink = centreOf(rabbit, rabbit + 5);
    // The link's left edge on the page, and the tap tolerance of the page's dpi.
    const float linkLeft = boxOf(rabbit, rabbit + 5).x;
    const float tolerance = hitToleranceFor(*lineOf(rabbit));
    const auto alice = static_cast<int32_t>(text.find("Alice"));
    const auto across = static_cast<int32_t>(text.find("across"));
    const Case cases[] = {
        {"a zone tap on the link", Event::kZoneTap, onLink, true},
        {"an activation on the link", Event::kActivate, centreOf(rabbit + 2, rabbit + 3), true},
        {"a tap on the link is only taken", Event::kTap, onLink, false},
        {"a zone tap within the tolerance", Event::kZoneTap,
         Point{linkLeft - tolerance / 2, onLink.y}, true},
        {"a zone tap on the first word", Event::kZoneTap, centreOf(alice, alice + 4), false},
        {"a zone tap on a word of another line", Event::kZoneTap, centreOf(across, across + 5),
         false},
    };
    for (const Case& c : cases) {
        target.followed.clear();
        const LocationEvent event(c.kind, c.at);
        const EventResult result = hitTestContainer(*page, event, c.at);
        EXPECT_EQ(target.followed.size(), c.follows ? 1u : 0u) << c.name;
        if (c.follows && !target.followed.empty()) {
            EXPECT_EQ(target.followed[0], lineOf(rabbit)->positionOf(rabbit)) << c.name;
        }
        if (c.kind == Event::kTap) {
            EXPECT_TRUE(result.handled) << c.name;
        }
    }
    page->setEventTarget(nullptr);
}

// Vanishing scales ---------------------------------------------------------------------------

TEST_F(TextDrawingTest, AContainerCollapsedToNoSizeIsNeitherDrawnNorHit) {
    auto owned = std::make_unique<StandardContainer>(style(18));
    StandardContainer* box = owned.get();
    page->adoptChild(std::move(owned));
    box->setParent(page.get());
    box->setSize(100, 100);
    auto child = std::make_unique<StandardContainer>(style(18));
    child->setSize(50, 50);
    Container* inner = box->adoptChild(std::move(child));
    inner->setParent(box);
    box->setLinearTransform(0, 0, 0, 0);
    qztest::RecordingCanvas canvas;
    EXPECT_EQ(renderContainer(*box, canvas, RenderOptions(RenderSettings()), {}), kRenderDone);
    EXPECT_TRUE(canvas.calls.empty());
    // The page is still drawn around it, with the canvas never given the collapsed transform.
    auto cairoCanvas = draw();
    EXPECT_EQ(cairo_status(cairoCanvas->cairo()), CAIRO_STATUS_SUCCESS);
    // A point at the origin, where every point of the collapsed box would land, hits nothing.
    const LocationEvent event(Event::kActivate, Point{0, 0});
    const EventResult result = hitTestContainer(*page, event, Point{0, 0});
    EXPECT_FALSE(result.handled);
    EXPECT_EQ(page->getFuzzyCandidate(), nullptr);
}

}  // namespace
}  // namespace qz
