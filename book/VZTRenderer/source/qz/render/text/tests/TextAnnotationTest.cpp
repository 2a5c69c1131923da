// Annotations made while a paragraph is prepared: ruby annotations from the style events of a
// book with ruby content (bases flagged, annotation text present), emphasis marks per
// character, the side rule, shared mark paragraphs, and ruby text measured into the line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/EventsData.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/ClusterMeasure.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/ParagraphCursor.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/ParagraphFixture.h"
#include "qz/render/tree/ContainerRenderers.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The ruby texts of the book the ruby spans point into: element 1 "かんじ", 2 "よ", 3 empty.
const char* const kRubyBook =
    "ruby_content::{ruby_name: rA, content_list: [{ruby_id: 1, content: \"\u304B\u3093\u3058\"},"
    " {ruby_id: 2, content: \"\u3088\"}, {ruby_id: 3, content: \"\"}]}\n";

// Decodes UTF-8 bytes of a model paragraph.
std::u32string decode(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the sequence length n, and the mask below keeps its payload bits.
        // For か, bytes E3 81 8B, n is 3, E3 & 0x0F gives 3, and shifting in 01 and then 0B gives
        // 0x304B.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        // The bound on i + k keeps a sequence cut off at the end of the string from reading past
        // it.
        for (int k = 1; k < n && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Returns the whole text of the annotation's paragraph, not just the part between getTextStart and
// getTextEnd. Null raw data yields an empty string, because a std::string must not be built from a
// null pointer.
std::u32string markOf(const TextAnnotation& a) {
    const auto& text = a.getPara()->paragraph->getText();
    const auto* bytes = reinterpret_cast<const char*>(text.getRawData());
    return bytes != nullptr ? decode(std::string(bytes, text.byteLength())) : std::u32string();
}

class TextAnnotationTest : public testing::ParagraphFixture {
  protected:
    // The order matters. The layout and input go first, because their spans hold property lists
    // and events created with the raw book pointer. The book goes next, and the factory is
    // terminated last. An unset book_ skips the terminate call, so it stays paired with the
    // initialize call in openRubyBook.
    void TearDown() override {
        layout.reset();
        input.reset();
        if (book_) {
            book_.reset();
            qzsdk::BookFactory::terminate();
        }
        // dir_ is empty in tests that opened no book. The file has to go before its directory,
        // since std::remove deletes a directory only when it is empty.
        if (!dir_.empty()) {
            std::remove((dir_ + "/book.txt").c_str());
            std::remove(dir_.c_str());
        }
        ParagraphFixture::TearDown();
    }

    // Opens the text book with the ruby content.
    void openRubyBook() {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array. dir_ is
        // set only after success, which leaves TearDown nothing to delete when the call fails.
        char pattern[] = "/tmp/rubybookXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before getBook opens it.
        std::ofstream(dir_ + "/book.txt", std::ios::binary) << "QuorinDigitalBook\n"
                                                            << kRubyBook << "\n";
        qzsdk::BookFactory::initialize();
        ASSERT_EQ(qzsdk::BookFactory::getBook((dir_ + "/book.txt").c_str(), book_), 0);
    }

    // A style span over [start, start + length) naming ruby element id of the book.
    void addRuby(uint32_t start, uint32_t length, unsigned id) {
        // The name rA and the id together select an entry of kRubyBook. The tests call this after
        // setUpParagraph, which gives them the paragraph to annotate, and before prepareAndFormat,
        // which turns the span into an annotation.
        auto props = qzsdk::createNewPropertyList(book_.get());
        props->setProperty(
            qzSymbol("ruby_name"),
            PropertyValue::fromSymbol(book_->getSymbolTable()->registerSymbol("rA", -1)));
        props->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(id));
        auto event = std::make_shared<qzsdk::EventsData>(book_.get());
        event->setOffset(qzsdk::ElementOffset::scalar(start));
        event->setLength(qzsdk::ElementOffset::scalar(length));
        event->setPropertyList(props);
        StyleSpan span;
        // The span carries the same property list directly and through its event; the event adds
        // the offset and length of the base.
        span.properties = props;
        span.event = event;
        input->spans.push_back(span);
    }

    // One style span over [start, start + length) grouping rubies of the book: each entry is
    // (offset in the span, base length, ruby element id).
    void addRubyGroup(uint32_t start, uint32_t length,
                      const std::vector<std::array<uint32_t, 3>>& entries) {
        // Differs from calling addRuby several times in that the bases share one span and one
        // event, which makes them one ruby group. The overhang test relies on that difference:
        // neighbouring bases in a group may be hung over, separate ones may not.
        const auto name =
            PropertyValue::fromSymbol(book_->getSymbolTable()->registerSymbol("rA", -1));
        std::vector<PropertyValue> list;
        for (const auto& [offset, baseLength, id] : entries) {
            auto entry = qzsdk::createNewPropertyList(book_.get());
            entry->setProperty(qzSymbol("ruby_name"), name);
            entry->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(id));
            // The offset counts from the start of the span, not of the paragraph: with start 3, an
            // entry {1, 1, 2} would put ruby 2 over character 4.
            entry->setProperty(qzSymbol("offset"), PropertyValue::fromUnsignedInt(offset));
            entry->setProperty(qzSymbol("length"), PropertyValue::fromUnsignedInt(baseLength));
            list.push_back(PropertyValue::fromPropertyList(entry));
        }
        auto props = qzsdk::createNewPropertyList(book_.get());
        props->setProperty(qzSymbol("ruby_id_list"), PropertyValue::fromList(list));
        auto event = std::make_shared<qzsdk::EventsData>(book_.get());
        event->setOffset(qzsdk::ElementOffset::scalar(start));
        event->setLength(qzsdk::ElementOffset::scalar(length));
        event->setPropertyList(props);
        StyleSpan span;
        span.properties = props;
        span.event = event;
        input->spans.push_back(span);
    }

    // At the default 20 px a full-width character advances 20 px and its ruby, at half size, 10
    // px. The widths expected in the tests below are built from these two numbers.
    std::shared_ptr<RenderPropertyList> japanese(float size = 20) {
        auto s = style(size);
        s->setProperty(qzSymbol("font_family"), testing::text("TBMincho"), false);
        s->setProperty(qzSymbol("language"), testing::text("ja"), false);
        return s;
    }

    // Both stay empty until openRubyBook succeeds in the matching step, and TearDown uses them to
    // decide what there is to undo.
    std::string dir_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
};

TEST_F(TextAnnotationTest, RubyBasesCarryTheirAnnotationText) {
    openRubyBook();
    // 漢字を読む: 漢字 over かんじ, 読 over よ, む with an empty ruby.
    setUpParagraph(U"\u6F22\u5B57\u3092\u8AAD\u3080", japanese());
    // The three bases are characters 0 to 1, 3 and 4. Character 2, を, gets no span and so
    // separates the first two bases.
    addRuby(0, 2, 1);
    addRuby(3, 1, 2);
    addRuby(4, 1, 3);
    layout->prepareAndFormat();
    struct Case {
        int32_t first, last;
        std::u32string text;  // empty: no annotation
    } cases[] = {
        {0, 1, U"\u304B\u3093\u3058"},
        {3, 3, U"\u3088"},
        {4, 4, U""},
    };
    const UnicodeEntryArray& chars = *layout->characters;
    // The third case names an existing ruby element whose content is empty: its base still gets a
    // run of its own, but no annotation and no flags.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first);
        const bool annotated = !k.text.empty();
        // Annotations are looked up by base character, so both ends of a base must have an entry;
        // further down both entries are checked to be the same object.
        EXPECT_EQ(layout->rubyAnnotations.count(k.first), annotated ? 1u : 0u);
        EXPECT_EQ(layout->rubyAnnotations.count(k.last), annotated ? 1u : 0u);
        // Every base is a run of its own, annotated or not.
        const auto run = layout->runAt(k.first);
        // A fatal check, because the iterator is dereferenced right after it.
        ASSERT_NE(run, layout->runs.end());
        EXPECT_EQ(run->firstChar, k.first);
        EXPECT_EQ(run->lastChar, k.last);
        // The start flag belongs to the first character of the base and the end flags to the last.
        // For the one-character base 読 they all meet on character 3.
        EXPECT_EQ(chars[static_cast<size_t>(k.first)].has(kPerCharacterBaseB), annotated);
        EXPECT_EQ(chars[static_cast<size_t>(k.last)].has(kPerCharacterBaseC), annotated);
        EXPECT_EQ(chars[static_cast<size_t>(k.last)].has(kAnnotationBase), annotated);
        // The checks below use at(), which throws for a key that is not in the map, so the empty
        // ruby has to leave the loop here.
        if (!annotated) continue;
        const auto& a = layout->rubyAnnotations.at(k.first);
        EXPECT_EQ(a, layout->rubyAnnotations.at(k.last));
        EXPECT_EQ(a->getBaseStart(), k.first);
        EXPECT_EQ(a->getBaseEnd(), k.last);
        EXPECT_EQ(a->getTextStart(), 0);
        // Text ranges are inclusive at both ends: the three kana of かんじ give 0 to 2.
        EXPECT_EQ(a->getTextEnd(), static_cast<int32_t>(k.text.size()) - 1);
        EXPECT_EQ(markOf(*a), k.text);
        EXPECT_FALSE(a->isUnder());
        // Half the base size, in the base's font.
        EXPECT_FLOAT_EQ(a->getFontSize(), 10);
        // Measured on demand: its own paragraph is shaped with the same text.
        a->ensureMeasured();
        EXPECT_EQ(a->getText(), k.text);
        Width w;
        a->getWidth(w);
        EXPECT_GT(w.getNatural(), 0);
        // Each kana is at most 10 px wide here, so かんじ must stay under 31 px; the extra pixel
        // allows for rounding in the font's advances.
        EXPECT_LT(w.getNatural(), 10.0f * static_cast<float>(k.text.size()) + 1);
    }
    // Inside a base no line may break; the base's characters are one group.
    EXPECT_FALSE(chars[0].has(kBreakAllowed));
    EXPECT_TRUE(chars[0].has(kAnnotationGroupStart));
    EXPECT_TRUE(chars[1].has(kAnnotationGroupEnd));
}

TEST_F(TextAnnotationTest, RubyTextWidensItsBaseWithinItsOverhangLimits) {
    openRubyBook();
    // The renderer's own property names have to be registered before the cases below can set the
    // two overhang limits by name.
    ASSERT_EQ(registerRendererPropertyNames(), 0);
    qzsdk::BookFactory::terminate();  // balances the registration's start
    const auto none = testing::symbol(qzSymbol("none"));
    const auto em = [](float v) { return PropertyValue::fromFloat(v, PropertyValue::em); };
    // 漢 (20 px) under かんじ (3 x 10 px), then の (20 px). The ruby is 10 px wider than its
    // base; it may hang over the kana after it by half the base's em (10 px) unless a limit
    // says less. A text limit is an em of the ruby's own font (10 px), a base limit an em of
    // the base's (20 px).
    struct Case {
        const char* name;
        PropertyValue overhangChars, textLimit, baseLimit;
        float width;
    } cases[] = {
        {"no overhang", none, {}, {}, 50},           {"half an em", {}, {}, {}, 40},
        {"text limit", {}, em(0.4f), {}, 46},        {"base limit", {}, {}, em(0.3f), 44},
        {"both limits", {}, em(0.8f), em(0.3f), 44},
    };
    // The full width is 30 px of ruby plus 20 px of kana, less the overhang allowed. None gives 50
    // and the default 10 px gives 40. A text limit of 0.4 em is 4 px and gives 46; a base limit of
    // 0.3 em is 6 px and gives 44. With both set, the smaller of 8 and 6 px applies, again 44.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto s = japanese();
        // An unset value means the property is not written at all, so the case runs with the
        // renderer's default for it.
        if (!k.overhangChars.isUnset()) {
            s->setProperty(qzSymbol("ruby_overhang_chars"), k.overhangChars, false);
        }
        if (!k.textLimit.isUnset()) {
            s->setProperty(RendererProperty::rubyOverhangTextLimit, k.textLimit, false);
        }
        if (!k.baseLimit.isUnset()) {
            s->setProperty(RendererProperty::rubyOverhangBaseLimit, k.baseLimit, false);
        }
        setUpParagraph(U"\u6F22\u306E", s);
        addRuby(0, 1, 1);
        layout->prepareAndFormat();
        LineBuilder builder;
        // The last two arguments are the first and last character, both included, so this measures
        // 漢 and the の after it.
        measureClusters(*layout, builder, 0, 1);
        const auto& wide = layout->rubyAnnotations.at(0);
        // The test has not asked for a measurement itself; the ruby must have been measured by
        // now, since its width takes part in the line's.
        ASSERT_TRUE(wide->isMeasured());
        Width ruby;
        wide->getWidth(ruby);
        EXPECT_NEAR(ruby.getNatural(), 30, 0.5);
        EXPECT_NEAR(builder.getNaturalWidth(), k.width, 0.5);
    }
    // An ideograph that bases a ruby group of its own is not hung over: 読 under よ.
    setUpParagraph(U"\u6F22\u8AAD", japanese());
    addRuby(0, 1, 1);
    addRuby(1, 1, 2);
    layout->prepareAndFormat();
    LineBuilder separate;
    measureClusters(*layout, separate, 0, 1);
    // The ruby takes 30 px, and its 10 px of excess may not move over 読, so the 20 px of the
    // second base are added in full.
    EXPECT_NEAR(separate.getNaturalWidth(), 50, 0.5);
    // In one group the next base opens a further segment: the ruby may hang over it.
    setUpParagraph(U"\u6F22\u8AAD", japanese());
    // The same two bases and rubies as before, now as entries of one span, so that grouping is the
    // only thing that changes.
    addRubyGroup(0, 2, {{0, 1, 1}, {1, 1, 2}});
    layout->prepareAndFormat();
    // Makes sure the second base really has its ruby; otherwise a width of 40 could come from 読
    // being treated as a plain character that may be hung over.
    ASSERT_EQ(layout->rubyAnnotations.count(1), 1u);
    LineBuilder grouped;
    measureClusters(*layout, grouped, 0, 1);
    // 30 px of ruby plus 20 px of base, less 10 px hanging over the second base.
    EXPECT_NEAR(grouped.getNaturalWidth(), 40, 0.5);

    // Without annotations the same clusters measure the bare bases.
    LineBuilder bare;
    // The clusters are added one by one here, because skipAnnotations is set in the options of
    // each call. The rubies are still in the layout and must simply not count.
    ClusterMeasureOptions options;
    ParagraphCursor cursor;
    cursor.init(&layout->runs, layout->characters.get(), layout->glyphs.get(), 1);
    for (int32_t c = 0; c < 2; ++c) {
        cursor.seekToCharacter(c);
        TextRun* run = cursor.currentRun();
        // The options take a raw font pointer, so this local keeps the font instance alive until
        // the cluster has been added.
        auto font = run->getFontInstance();
        options.font = font.get();
        options.justifier = layout->justifier;
        options.skipAnnotations = true;
        addGlyphClusterToLineBuilder(cursor, *run, bare, options);
    }
    // Two bare bases of 20 px each, although the first one's ruby is 30 px wide.
    EXPECT_NEAR(bare.getNaturalWidth(), 40, 0.5);
}

TEST_F(TextAnnotationTest, APlacedRubyGoesOverItsBaseAndJoinsTheLine) {
    openRubyBook();
    auto s = japanese();
    s->setProperty(qzSymbol("ruby_overhang_chars"), testing::symbol(qzSymbol("none")), false);
    setUpParagraph(U"\u6F22\u8AAD", s);
    addRuby(0, 1, 1);  // かんじ, 30 px over 20
    addRuby(1, 1, 2);  // よ, 10 px over 20
    layout->prepareAndFormat();
    LineBuilder placer;
    measureClusters(*layout, placer, 0, 1);
    // The positions checked at the end follow from this width, 30 px for the wide ruby and 20 px
    // for the second base, so there is no point in going on if it is wrong.
    ASSERT_NEAR(placer.getNaturalWidth(), 50, 0.5);
    // Measuring ends here, with the justifier also used for placing; the loop below then reads
    // positions back from this same builder.
    placer.finishNatural(layout->justifier);
    TextLine line;
    for (int32_t c = 0; c < 2; ++c) {
        // The builder is entered by glyph index while the loop counts characters, so the glyph is
        // looked up first.
        const int32_t g = (*layout->characters)[static_cast<size_t>(c)].glyph;
        placer.enterIndex(g);
        ClusterPlaceOptions options;
        options.fontSize = 20;
        options.cls = (*layout->characters)[static_cast<size_t>(c)].justifyClass;
        options.lineStart = c == 0;
        options.justifier = layout->justifier;
        options.characters = layout->characters.get();
        options.glyphs = layout->glyphs.get();
        // Placement finds each base's ruby in this map and attaches it to the line named in the
        // next option.
        options.annotations = &layout->rubyAnnotations;
        options.line = &line;
        placeGlyphClusterOnLine(placer, ClusterRange{c, c, g, g}, *layout->runAt(c), options);
    }
    ASSERT_NE(line.getAnnotations(), nullptr);
    ASSERT_EQ(line.getAnnotations()->size(), 2u);
    // The rubies join the line in the order their clusters were placed.
    EXPECT_EQ((*line.getAnnotations())[0], layout->rubyAnnotations.at(0));
    EXPECT_EQ((*line.getAnnotations())[1], layout->rubyAnnotations.at(1));
    // The wide ruby starts the line and its base is centred under it; the narrow ruby is
    // spread over its base (space_around), so it starts where the base starts.
    EXPECT_NEAR(layout->rubyAnnotations.at(0)->getInlineOffset(), 0, 0.5);
    // The base is centred in the 30 px its ruby takes: (30 - 20) / 2 = 5. The next base follows
    // the whole ruby and so starts at 30, not at 25.
    EXPECT_NEAR((*layout->glyphs)[0].x, 5, 0.5);
    EXPECT_NEAR((*layout->glyphs)[1].x, 30, 0.5);
    EXPECT_NEAR(layout->rubyAnnotations.at(1)->getInlineOffset(), 30, 0.5);
}

// A line built from a fitted paragraph carries its rubies and its emphasis marks, each with
// its own text laid out and placed over its base.
TEST_F(TextAnnotationTest, ABuiltLineCarriesItsRubyAndMarksLaidOut) {
    openRubyBook();
    auto s = japanese();
    s->setProperty(qzSymbol("ruby_overhang_chars"), testing::symbol(qzSymbol("none")), false);
    setUpParagraph(U"\u6F22\u8AAD\u6587", s);
    input->makesLines = true;
    addRuby(0, 1, 1);  // かんじ over 漢
    // Only 文, character 2, gets an emphasis mark, so the line carries one annotation of each sort
    // over different characters.
    input->addSpan(2, 1)->setProperty(qzSymbol("text_emphasis_style"),
                                      testing::symbol(qzSymbol("filled")));
    // This sets the flag on the span just added, which is the last in the list, so it has to come
    // directly after addSpan and before the paragraph is prepared.
    input->spans.back().affectsLayout = 1;
    layout->prepareAndFormat();
    // Emphasis marks are kept in annotations and rubies in rubyAnnotations, so this list holds
    // just the one mark even though the paragraph has a ruby too.
    ASSERT_EQ(layout->annotations.size(), 1u);
    LineBuilder builder;
    // 400 px is far more than three 20 px characters and a 30 px ruby need, so the whole paragraph
    // fits in one line. A result of 0 means success.
    ASSERT_EQ(layout->fitLine(0, 400, 0, builder), 0);
    text::LineSlot slot;
    slot.width = 400;
    slot.height = 40;
    auto line = layout->buildTextLine(slot, builder, 20, true, true);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->getAnnotations(), nullptr);
    const auto& placed = *line->getAnnotations();
    ASSERT_EQ(placed.size(), 2u);
    const auto ruby = layout->rubyAnnotations.at(0);
    const auto mark = layout->annotations[0];
    // Searched for rather than indexed, since the test does not depend on the order of the ruby
    // and the mark in the line.
    EXPECT_NE(std::find(placed.begin(), placed.end(), ruby), placed.end());
    EXPECT_NE(std::find(placed.begin(), placed.end(), mark), placed.end());
    // The ruby's own text is laid out as its line, over 漢 (0..20 px).
    ASSERT_NE(ruby->getLine(), nullptr);
    EXPECT_EQ(ruby->getLine()->getRuns().size(), 1u);
    EXPECT_GT(ruby->getLineWidth(), 0);
    // Together with the next check this asks for an overlap with 0 to 20 px, not an exact
    // position, because the ruby is wider than its base and may stick out at either side.
    EXPECT_LT(ruby->getInlineOffset(), 20);
    EXPECT_GT(ruby->getInlineOffset() + ruby->getLineWidth(), 0);
    // The mark is prepared with the paragraph's style and centred over 文 (40..60 px).
    ASSERT_NE(mark->getLine(), nullptr);
    EXPECT_GT(mark->getLineWidth(), 0);
    // The middle of the mark is its offset plus half its width, and the middle of 文 is 40 + 20 / 2
    // = 50. Comparing middles keeps the check free of the mark's own width.
    EXPECT_NEAR(mark->getInlineOffset() + mark->getLineWidth() / 2, 50, 0.5);
}

TEST_F(TextAnnotationTest, EmphasisMarksGoOnLettersDigitsAndIdeographsOnly) {
    // 日本、語 a1!  : 、 space and ! take no mark.
    const std::u32string text = U"\u65E5\u672C\u3001\u8A9E a1!";
    // The writing direction takes part in the choice: filled is a bullet in horizontal text but a
    // sesame dot in vertical text, while filled_sesame is the same in both. An empty string, none,
    // a symbol that names no mark and a number all give no marks rather than an error.
    struct Case {
        const char* name;
        PropertyValue value;
        bool vertical;
        std::u32string mark;  // empty: no marks
    } cases[] = {
        {"filled", testing::symbol(qzSymbol("filled")), false, U"\u2022"},
        {"filled vertical", testing::symbol(qzSymbol("filled")), true, U"\uFE45"},
        {"open vertical", testing::symbol(qzSymbol("open")), true, U"\uFE46"},
        {"filled_sesame", testing::symbol(qzSymbol("filled_sesame")), false, U"\uFE45"},
        {"filled_sesame vertical", testing::symbol(qzSymbol("filled_sesame")), true, U"\uFE45"},
        {"open_triangle", testing::symbol(qzSymbol("open_triangle")), false, U"\u25B3"},
        {"own text", testing::text("\u2605"), false, U"\u2605"},
        {"empty text", testing::text(""), false, U""},
        {"none", testing::symbol(qzSymbol("none")), false, U""},
        {"not a mark", testing::symbol(qzSymbol("bold")), false, U""},
        {"a number", testing::px(3), false, U""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto s = japanese();
        s->setProperty(qzSymbol("text_emphasis_style"), k.value, false);
        setUpParagraph(text, s);
        layout->prepareAndFormat();
        // The paragraph was already prepared horizontally, so its flags and annotations are
        // cleared before the direction is switched and marks are collected again from character 0.
        // Otherwise the horizontal marks would remain beside the vertical ones. The cast is needed
        // because ~ widens the flag to int.
        if (k.vertical) {
            // The same paragraph set vertically.
            for (auto& e : *layout->characters) e.flags &= static_cast<uint16_t>(~kEmphasisMark);
            layout->clearAnnotations();
            layout->typography->vertical = true;
            layout->collectAnnotations(0);
        }
        std::vector<int32_t> marked;
        for (const auto& a : layout->annotations) {
            // An emphasis mark has exactly one character as its base, unlike a ruby, which may
            // span several.
            EXPECT_EQ(a->getBaseStart(), a->getBaseEnd());
            EXPECT_EQ(markOf(*a), k.mark);
            EXPECT_EQ(a->getTextEnd(), static_cast<int32_t>(k.mark.size()) - 1);
            marked.push_back(a->getBaseStart());
        }
        // The characters are 日 0, 本 1, 、 2, 語 3, space 4, a 5, 1 at 6 and ! at 7, so the marked
        // ones are 0, 1, 3, 5 and 6.
        const std::vector<int32_t> expected =
            k.mark.empty() ? std::vector<int32_t>{} : std::vector<int32_t>{0, 1, 3, 5, 6};
        EXPECT_EQ(marked, expected);
        // The flags on the characters and the list of annotations are two records of the same
        // thing and have to agree for every character, the unmarked ones included.
        for (int32_t c = 0; c < static_cast<int32_t>(text.size()); ++c) {
            const bool flagged = (*layout->characters)[static_cast<size_t>(c)].has(kEmphasisMark);
            EXPECT_EQ(flagged, std::count(expected.begin(), expected.end(), c) == 1) << c;
        }
        // One mark text, one style: every mark shares one paragraph.
        for (const auto& a : layout->annotations) {
            // Compares pointers: a text with equal content in a separate paragraph would not pass.
            EXPECT_EQ(a->getPara(), layout->annotations.front()->getPara());
        }
    }
}

TEST_F(TextAnnotationTest, ARunsOwnMarkWinsOverTheParagraphs) {
    auto s = japanese();
    s->setProperty(qzSymbol("text_emphasis_style"), testing::symbol(qzSymbol("filled")), false);
    setUpParagraph(U"\u65E5\u672C\u8A9E\u6587", s);
    // The span covers characters 1 and 2 in the middle of the paragraph, so the paragraph's own
    // mark has to apply both before and after it.
    input->addSpan(1, 2)->setProperty(qzSymbol("text_emphasis_style"),
                                      testing::symbol(qzSymbol("open_circle")));
    input->spans.back().affectsLayout = 1;
    layout->prepareAndFormat();
    std::vector<std::u32string> marks(4);
    for (const auto& a : layout->annotations) {
        // An occupied slot means that both the paragraph's mark and the span's were made for the
        // same character; the comparison at the end alone would not show that, as the later one
        // replaces the earlier.
        EXPECT_TRUE(marks[static_cast<size_t>(a->getBaseStart())].empty()) << "marked twice";
        marks[static_cast<size_t>(a->getBaseStart())] = markOf(*a);
    }
    EXPECT_EQ(marks, (std::vector<std::u32string>{U"\u2022", U"\u25CB", U"\u25CB", U"\u2022"}));
}

TEST_F(TextAnnotationTest, MarksSurviveAPreparationFromALaterCharacter) {
    auto s = japanese();
    s->setProperty(qzSymbol("text_emphasis_style"), testing::symbol(qzSymbol("filled")), false);
    setUpParagraph(U"\u65E5\u672C\u8A9E\u6587\u5B57", s);
    layout->prepareAndFormat();
    ASSERT_EQ(layout->annotations.size(), 5u);
    // Restarts at character 2, inside the single run that covers all five characters.
    layout->reformatFrom(2, false, false);
    std::vector<int32_t> marked;
    for (const auto& a : layout->annotations) marked.push_back(a->getBaseStart());
    // Sorted because the order after a restart is not part of what is tested. Comparing the whole
    // list also catches duplicates: keeping the old marks of 0 and 1 while marking the run again
    // would list them twice.
    std::sort(marked.begin(), marked.end());
    // The run starts before the restart, so its whole range is marked again.
    EXPECT_EQ(marked, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    for (const auto& e : *layout->characters) EXPECT_TRUE(e.has(kEmphasisMark));
}

TEST_F(TextAnnotationTest, MarksSitUnderChineseAndOverJapaneseText) {
    const qzsdk::SymbolID top = qzSymbol("top"), bottom = qzSymbol("bottom");
    const qzsdk::SymbolID left = qzSymbol("left"), right = qzSymbol("right");
    // A position of 0 leaves the property unset, so the language decides: under for Chinese and
    // over for Japanese in horizontal text. A set position overrides that either way. In vertical
    // text the Chinese default is no longer under, and left counts as under, right as over.
    struct Case {
        const char* language;
        qzsdk::SymbolID position;  // text_emphasis_position_horizontal, or 0
        bool vertical;
        qzsdk::SymbolID verticalPosition;
        bool under;
    } cases[] = {
        {"zh-Hans", 0, false, 0, true},    {"zh-TW", 0, false, 0, true},
        {"ja", 0, false, 0, false},        {"ja", bottom, false, 0, true},
        {"zh-Hans", top, false, 0, false}, {"zh-Hans", 0, true, 0, false},
        {"ja", 0, true, left, true},       {"ja", 0, true, right, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.language) + " " + std::to_string(k.position) +
                     (k.vertical ? " vertical " : " ") + std::to_string(k.verticalPosition));
        auto base = style(20);
        base->setProperty(qzSymbol("language"), testing::text(k.language), false);
        if (k.position != 0) {
            base->setProperty(qzSymbol("text_emphasis_position_horizontal"),
                              testing::symbol(k.position), false);
        }
        if (k.verticalPosition != 0) {
            base->setProperty(qzSymbol("text_emphasis_position_vertical"),
                              testing::symbol(k.verticalPosition), false);
        }
        // Language and positions are set on the base style alone and reach the annotation through
        // this parent link, so the parent has to be set before the annotation style is applied and
        // the mark created.
        auto list = std::make_shared<RenderPropertyList>(nullptr);
        list->setParent(base);
        TextAnnotation::applyAnnotationTextStyle(*list, true);
        // The four numbers are the first and last base character and the first and last text
        // character. The final argument tells an emphasis mark (true) from a ruby (false).
        const auto mark = TextAnnotation::create("\u2022", list, k.vertical, 0, 0, 0, 0, true);
        EXPECT_EQ(mark->isUnder(), k.under);
        // Ruby over horizontal text stays over whatever the language.
        const auto ruby = TextAnnotation::create("x", list, k.vertical, 0, 0, 0, 0, false);
        // Vertical rubies are left out of the check, as the cases state a side for marks alone.
        if (!k.vertical) {
            EXPECT_FALSE(ruby->isUnder());
        }
    }
}

TEST_F(TextAnnotationTest, MarkParagraphsAreSharedBySizeAndProperties) {
    TextAnnotationPara::Cache cache;
    auto base = style(20);
    // Builds a new list on every call, so a match between two results shows that the cache
    // compares size and properties, not the identity of the list.
    auto styled = [&](float size) {
        auto list = std::make_shared<RenderPropertyList>(nullptr);
        list->setParent(base);
        list->setProperty(qzSymbol("font_size"), testing::px(size), false);
        return list;
    };
    const auto a = TextAnnotationPara::getEmphasisParagraph(&cache, styled(10), "\u2022");
    const auto b = TextAnnotationPara::getEmphasisParagraph(&cache, styled(10), "\u2022");
    // Even a difference of a thousandth of a pixel in size gets a paragraph of its own.
    const auto c = TextAnnotationPara::getEmphasisParagraph(&cache, styled(10.001f), "\u2022");
    const auto d = TextAnnotationPara::getEmphasisParagraph(&cache, styled(10), "\u25CB");
    // Without a cache a new paragraph is made, even though an equal one is already stored.
    const auto e = TextAnnotationPara::getEmphasisParagraph(nullptr, styled(10), "\u2022");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_NE(a, e);
    // The cache is keyed by the mark text first. The bullet has two entries, for 10 and 10.001 px;
    // the circle sits under its own key and the uncached paragraph is not counted.
    EXPECT_EQ(cache["\u2022"].size(), 2u);
    // Preparing twice makes one render paragraph.
    std::shared_ptr<ILayoutState> position;
    a->prepare(position);
    // Kept so that the pointer can be compared after the second prepare, which has to find the
    // paragraph already made and leave it in place.
    const auto first = a->renderParagraph;
    ASSERT_NE(first, nullptr);
    a->prepare(position);
    EXPECT_EQ(a->renderParagraph, first);
    ASSERT_NE(a->layout(), nullptr);
    EXPECT_EQ(a->layout()->characters->size(), 1u);
}

TEST_F(TextAnnotationTest, APreparedAnnotationLineIsSharedAndFollowsTheBasesLink) {
    int made = 0;
    // The line maker is static and captures a local by reference, so it has to be reset before
    // this test ends. The count it keeps shows how many lines are really built.
    TextAnnotation::setLineMaker([&made](TextLayout& text, LineBuilder& builder) {
        ++made;
        // The builder arrives with the annotation's text already measured; the maker only has to
        // turn it into a line.
        EXPECT_GT(builder.getNaturalWidth(), 0);
        auto line = std::make_shared<TextLine>();
        line->characters = text.characters;
        line->glyphs = text.glyphs;
        // lastChar is inclusive, hence the size less one.
        line->lastChar = static_cast<uint32_t>(text.characters->size() - 1);
        for (const TextRun& r : text.runs) line->appendRun(r);
        return line;
    });
    auto base = japanese();
    const auto link = qzsdk::PropertyValue::fromUnsignedInt(42);
    // The link is set on the base style only; further down it is looked for in the styles of the
    // annotation's own runs.
    base->setProperty(qzSymbol("link_to"), link, false);
    TextAnnotationPara::Cache cache;
    // Each mark gets a new list with equal content, as two separate characters would, so sharing
    // has to come from the cache.
    auto markStyle = [&] {
        auto list = std::make_shared<RenderPropertyList>(nullptr);
        list->setParent(base);
        TextAnnotation::applyAnnotationTextStyle(*list, true);
        return list;
    };
    auto first = TextAnnotation::create(
        TextAnnotationPara::getEmphasisParagraph(&cache, markStyle(), "\u2022"), false, 0, 0, 0, 0,
        true);
    auto second = TextAnnotation::create(
        TextAnnotationPara::getEmphasisParagraph(&cache, markStyle(), "\u2022"), false, 1, 1, 0, 0,
        true);
    ASSERT_EQ(first->getPara(), second->getPara());
    first->prepare(base);
    second->prepare(base);
    TextAnnotation::setLineMaker(nullptr);
    // The second mark has a different base but the same paragraph, so its prepare reuses the line
    // built for the first.
    EXPECT_EQ(made, 1);
    ASSERT_NE(first->getLine(), nullptr);
    EXPECT_EQ(second->getLine(), first->getLine());
    ASSERT_FALSE(first->getLine()->getRuns().empty());
    for (const TextRun& r : first->getLine()->getRuns()) {
        EXPECT_EQ(r.style->getProperty(qzSymbol("link_to")), link);
    }
    // Without a line maker of its own the layout's unbroken line is built.
    auto third = TextAnnotation::create("\u25CB", markStyle(), false, 2, 2, 0, 0, true);
    // With the line maker reset, prepare has to measure the text and produce a line by itself.
    // This mark is created from its text rather than from the cache, so it cannot pick up the line
    // made above.
    third->prepare(base);
    EXPECT_TRUE(third->isMeasured());
    ASSERT_NE(third->getLine(), nullptr);
    EXPECT_FALSE(third->getLine()->getRuns().empty());
    EXPECT_GT(third->getLineWidth(), 0);
}

// A canvas that notes where it was moved to.
class TranslationCanvas : public __CairoCanvas {
  public:
    TranslationCanvas() : __CairoCanvas(40, 40, nullptr) {}
    // Notes the move and then passes it on, so the matrix really changes and the test can also
    // check that it is restored.
    void translate(float dx, float dy) override {
        moves.emplace_back(dx, dy);
        __CairoCanvas::translate(dx, dy);
    }
    std::vector<std::pair<float, float>> moves;
};

TEST_F(TextAnnotationTest, ALaidOutLineFinishesItsRunsCarriesItsMarkerAndIsDrawnAtItsOffsets) {
    // Set from inside the line maker so that the nested line can be looked at once prepare has
    // returned.
    TextLine* nested = nullptr;
    TextAnnotation::setLineMaker([&nested](TextLayout& text, LineBuilder&) {
        auto line = std::make_shared<TextLine>();
        line->characters = text.characters;
        line->glyphs = text.glyphs;
        line->lastChar = static_cast<uint32_t>(text.characters->size() - 1);
        for (const TextRun& r : text.runs) line->appendRun(r);
        // A text line nested in the annotation line (an inline box holding text).
        nested = new TextLine();
        nested->characters = text.characters;
        nested->glyphs = text.glyphs;
        for (const TextRun& r : text.runs) nested->appendRun(r);
        line->addChild(nested);
        return line;
    });
    auto base = japanese();
    const auto link = qzsdk::PropertyValue::fromUnsignedInt(7);
    base->setProperty(qzSymbol("link_to"), link, false);
    auto list = std::make_shared<RenderPropertyList>(nullptr);
    list->setParent(base);
    TextAnnotation::applyAnnotationTextStyle(*list, false);
    auto ruby = TextAnnotation::create("\u304B", list, false, 0, 0, 0, 0, false);
    ruby->setLineFlag(5);  // no line yet: nothing to mark
    ruby->prepare(base);
    TextAnnotation::setLineMaker(nullptr);
    ASSERT_NE(ruby->getLine(), nullptr);
    ASSERT_NE(nested, nullptr);
    TextLine& line = *ruby->getLine();
    ASSERT_FALSE(line.getRuns().empty());
    for (const TextRun& r : line.getRuns()) {
        // Checked after prepare because the maker above does not set this pointer itself.
        EXPECT_EQ(r.line, &line);  // the runs know the line that holds them
        EXPECT_EQ(r.style->getProperty(qzSymbol("link_to")), link);
    }
    // The link has to reach the runs of child lines as well, not just those directly in the
    // annotation's line.
    for (const TextRun& r : nested->getRuns()) {
        EXPECT_EQ(r.style->getProperty(qzSymbol("link_to")), link);
    }

    // The flag of 5 set before prepare was dropped, not remembered for the line made later; only a
    // flag set once the line exists takes effect.
    EXPECT_EQ(line.annotationMarker, 0);
    ruby->setLineFlag(3);
    EXPECT_EQ(line.annotationMarker, 3);

    ruby->setInlineOffset(6);
    ruby->setBlockOffset(20);  // over the text: the line ends at the base line's edge
    TranslationCanvas canvas;
    // A copy of the matrix, taken before drawing, to compare with afterwards.
    const auto before = canvas.matrix();
    EXPECT_EQ(ruby->draw(canvas, nullptr), kRenderDone);
    ASSERT_FALSE(canvas.moves.empty());
    EXPECT_FLOAT_EQ(canvas.moves.front().first, 6);
    // The expected value is read back from the annotation, so the check says that draw uses the
    // stored offset, whatever adjustment setBlockOffset may make to the 20.
    EXPECT_FLOAT_EQ(canvas.moves.front().second, ruby->getBlockOffset());
    const auto after = canvas.matrix();
    // The canvas is left as it was found.
    for (const auto& [a, b] : {std::pair{after.m00, before.m00},
                               {after.m01, before.m01},
                               {after.m02, before.m02},
                               {after.m10, before.m10},
                               {after.m11, before.m11},
                               {after.m12, before.m12},
                               {after.m20, before.m20},
                               {after.m21, before.m21}}) {
        EXPECT_DOUBLE_EQ(a, b);
    }
    // Without a line nothing is drawn and the canvas is not touched.
    auto bare = TextAnnotation::create("\u304B", list, false, 1, 1, 0, 0, false);
    TranslationCanvas untouched;
    // This annotation was created but never prepared, so it has no line; drawing it still reports
    // kRenderDone.
    EXPECT_EQ(bare->draw(untouched, nullptr), kRenderDone);
    EXPECT_TRUE(untouched.moves.empty());
}

TEST_F(TextAnnotationTest, SplittingAnAnnotationSharesItsText) {
    auto base = japanese();
    auto list = std::make_shared<RenderPropertyList>(nullptr);
    list->setParent(base);
    TextAnnotation::applyAnnotationTextStyle(*list, false);
    auto whole = TextAnnotation::create("\u304B\u3093\u3058", list, false, 4, 5, 0, 2, false);
    whole->ensureMeasured();
    // Taken before the split, because splitAt shortens this same annotation in place.
    Width before;
    whole->getWidth(before);
    // The returned part starts at base character 5 and text character 2. The original keeps what
    // comes before: base 4 alone and text 0 to 1, since both ends are inclusive.
    const auto rest = whole->splitAt(5, 2);
    EXPECT_EQ(whole->getBaseStart(), 4);
    EXPECT_EQ(whole->getBaseEnd(), 4);
    EXPECT_EQ(whole->getTextStart(), 0);
    EXPECT_EQ(whole->getTextEnd(), 1);
    EXPECT_EQ(rest->getBaseStart(), 5);
    EXPECT_EQ(rest->getBaseEnd(), 5);
    EXPECT_EQ(rest->getTextStart(), 2);
    EXPECT_EQ(rest->getTextEnd(), 2);
    EXPECT_EQ(rest->getPara(), whole->getPara());
    Width left, right;
    whole->getWidth(left);
    rest->getWidth(right);
    // Both parts measure their own range of the shared paragraph: two kana and one kana, about 20
    // and 10 px of the original 30. Splitting must neither lose nor add width.
    EXPECT_NEAR(left.getNatural() + right.getNatural(), before.getNatural(), 0.01);
    EXPECT_NEAR(right.getNatural(), before.getNatural() / 3, 0.5);
}

TEST_F(TextAnnotationTest, TheTextThatFitsAWidthIsMeasuredByClusters) {
    auto base = japanese();
    auto list = std::make_shared<RenderPropertyList>(nullptr);
    list->setParent(base);
    TextAnnotation::applyAnnotationTextStyle(*list, false);
    // Three kana of 10 px each.
    auto ruby = TextAnnotation::create("\u304B\u3093\u3058", list, false, 0, 0, 0, 2, false);
    // The answer is the index of the last text character that fits. At 25 px two kana take 20 px
    // and a third would need 30, so it is 1; exactly 30 px lets in all three. holdBack keeps the
    // final cluster out, so 30 px gives 1 again. Starting at 2 with holdBack gives 1, one before
    // the start, which means nothing was taken.
    struct Case {
        int32_t first;
        float width;
        bool holdBack;
        int32_t answer;
    } cases[] = {
        {0, 25, false, 1}, {0, 30, false, 2}, {0, 100, false, 2},
        {0, 30, true, 1},  {0, 5, false, 0},  // the first cluster is taken even when it overflows
        {2, 5, true, 1},                      // the only cluster left is held back
        {1, 15, false, 1},
    };
    for (const Case& k : cases) {
        // The second argument is the last text character that may be taken, included in the range,
        // here the じ at index 2.
        EXPECT_EQ(ruby->measureRange(k.first, 2, k.width, k.holdBack), k.answer)
            << k.first << " " << k.width << " " << k.holdBack;
    }
    LineBuilder part;
    ruby->measureInto(1, 2, part);
    // Characters 1 and 2 only, two kana of 10 px each, so measuring can start in the middle of the
    // text.
    EXPECT_NEAR(part.getNaturalWidth(), 20, 0.5);
}

}  // namespace
}  // namespace qz
