// Paragraphs of structures: how content elements become paragraphs, how style events and
// word boundaries are spread over them, and the editing of paragraphs and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeBook.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "storage/BookFactory.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;
using modeltest::FakeBook;

std::string textOf(__Paragraph const& paragraph) {
    auto const* data = reinterpret_cast<char const*>(paragraph.getText().getRawData());
    return data ? std::string(data, paragraph.getText().byteLength()) : std::string();
}

qzds::SharedUnicodeBuf utf8(std::string const& text) {
    return qzds::SharedUnicodeBuf(reinterpret_cast<unsigned char const*>(text.data()),
                                  static_cast<unsigned>(text.size()), qzds::UTF8);
}

EventsData event(unsigned offset, unsigned length) {
    EventsData e(nullptr);
    e.setOffset(ElementOffset::scalar(offset));
    e.setLength(ElementOffset::scalar(length));
    return e;
}

std::vector<std::pair<unsigned, unsigned>> ranges(__Paragraph const& paragraph) {
    std::vector<std::pair<unsigned, unsigned>> out;
    for (EventsData const& e : paragraph.getEvents()) {
        out.emplace_back(e.getOffset().value(), e.getLength().value());
    }
    return out;
}

std::vector<WordBoundary> words(__Paragraph const& paragraph) {
    std::vector<WordBoundary> out;
    paragraph.getWordBoundaryList(out);
    return out;
}

PropertyValue intList(std::vector<int> const& numbers) {
    std::vector<PropertyValue> values;
    for (int n : numbers) values.push_back(PropertyValue::fromInt(n, PropertyValue::px));
    return PropertyValue::fromList(values);
}

class ParagraphsTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }

    static constexpr SymbolID kText = qzSymbol("text");

    std::shared_ptr<Structure> text(std::vector<std::string> const& pieces, SymbolID type = kText) {
        auto s = std::make_shared<Structure>(&book, 0);
        s->getPropertyList()->setProperty(qzSymbol("type"), PropertyValue::fromSymbol(type));
        for (auto const& piece : pieces) s->appendText(utf8(piece));
        return s;
    }
    std::vector<std::string> texts(IStructure& s) {
        std::vector<std::string> out;
        for (auto const& p : s.getParagraphs()) out.push_back(textOf(*p));
        return out;
    }
    FakeBook book;
};

TEST_F(ParagraphsTest, TextIsSplitAfterCarriageReturns) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> paragraphs;
        std::vector<unsigned> starts;
    };
    Case const cases[] = {
        {{"ab\rcd"}, {"ab\r", "cd"}, {0, 3}},
        {{"\r\rx"}, {"\r\r", "x"}, {0, 2}},  // a one-byte paragraph is never closed
        {{"ab", "cd"}, {"abcd"}, {0}},
        {{"ab\r", "cd"}, {"ab\r", "cd"}, {0, 3}},
        {{"\xC3\xA9\r", "z"}, {"\xC3\xA9\r", "z"}, {0, 2}},  // starts count characters
        {{}, {}, {}},
    };
    for (Case const& c : cases) {
        auto s = text(c.pieces);
        auto paragraphs = s->getParagraphs();
        ASSERT_EQ(texts(*s), c.paragraphs) << c.pieces.size();
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            EXPECT_EQ(paragraphs[i]->getStart(), c.starts[i]);
            EXPECT_EQ(paragraphs[i]->getElementId(), s->getElementID());
            EXPECT_EQ(paragraphs[i]->getProperties(), s->getPropertyList());
        }
    }
}

TEST_F(ParagraphsTest, EmbeddedStructuresBecomeReplacementCharacters) {
    auto image = std::make_shared<Structure>(&book, book.symbol("img"));
    auto box = text({}, qzSymbol("container"));
    box->appendEmbeddedStructure(image);
    EXPECT_EQ(box->getChildList().size(), 1u);
    EXPECT_TRUE(box->getContentElements().empty());
    EXPECT_TRUE(box->getParagraphs().empty());

    auto line = text({"ab"});
    line->appendEmbeddedStructure(image);
    auto paragraphs = line->getParagraphs();
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(textOf(*paragraphs[0]), "ab\xEF\xBF\xBC");
    ASSERT_EQ(paragraphs[0]->getEvents().size(), 1u);
    EventsData const& e = paragraphs[0]->getEvents()[0];
    EXPECT_EQ(e.getTarget(), image);
    EXPECT_EQ(e.getProperties(), nullptr);
    EXPECT_EQ(e.getOffset().value(), 2u);
    EXPECT_EQ(e.getLength().value(), 1u);

    __Paragraph empty(0, nullptr, 7);
    empty.appendEmbeddedObject(nullptr);
    EXPECT_EQ(textOf(empty), "\xE2\x80\x8B");
    EXPECT_TRUE(empty.getEvents().empty());
}

TEST_F(ParagraphsTest, EventsAreCutAtParagraphEnds) {
    auto first = std::make_shared<__Paragraph>(0, nullptr, 1);
    auto second = std::make_shared<__Paragraph>(5, nullptr, 1);
    first->getText().appendText(reinterpret_cast<unsigned char const*>("abcd\r"), 5);
    second->getText().appendText(reinterpret_cast<unsigned char const*>("fghij"), 5);
    std::vector<EventsData> events = {event(0, 0), event(3, 4), event(5, 5), event(12, 1),
                                      event(1, 1)};
    __Paragraph::mergeEvents({first, second}, &events);
    using R = std::vector<std::pair<unsigned, unsigned>>;
    EXPECT_EQ(ranges(*first), (R{{3, 2}}));
    // The event past the text drops itself and every event after it.
    EXPECT_EQ(ranges(*second), (R{{0, 2}, {0, 5}}));

    __Paragraph::mergeEvents({first}, nullptr);
    __Paragraph::mergeEvents({}, &events);
    EXPECT_EQ(first->getEvents().size(), 1u);

    // Built from a text structure, events land where their characters are; other types
    // keep their events to themselves.
    for (SymbolID type : {qzSymbol("text"), qzSymbol("container")}) {
        auto s = text({"abcd\r", "fghij"}, type);
        s->insertEvent(event(3, 4), 0);
        auto paragraphs = s->getParagraphs();
        ASSERT_EQ(paragraphs.size(), 2u);
        if (type == qzSymbol("text")) {
            EXPECT_EQ(ranges(*paragraphs[1]), (R{{0, 2}}));
        } else {
            EXPECT_TRUE(paragraphs[1]->getEvents().empty());
        }
    }
}

TEST_F(ParagraphsTest, WordBoundariesFollowTheirParagraphs) {
    struct Case {
        std::string text;
        std::vector<int> values;
        std::vector<std::vector<WordBoundary>> words;
    };
    Case const cases[] = {
        {"abcdefghij", {3, 2, 1, 4}, {{{3, 2}, {6, 4}}}},
        {"abc\rde", {0, 3, 1, 2}, {{{0, 3}}, {{0, 2}}}},
        // The second word starts in the first paragraph and ends in the second: nothing
        // more is attached from there on.
        {"abc\rde", {0, 1, 1, 4, 0, 1}, {{}, {}}},
        // A word of a later paragraph leaves the rest of this one as a carry; a negative
        // start is kept as stored.
        {"abc\rdef\rgh", {0, 2, 2, 3, -1, 1}, {{{0, 2}}, {{0, 3}, {-1, 1}}, {}}},
        {"abc", {0}, {{}}},  // an odd value alone is no word
    };
    for (Case const& c : cases) {
        auto s = text({c.text});
        s->getPropertyList()->setProperty(qzSymbol("word_boundary_list"), intList(c.values));
        auto paragraphs = s->getParagraphs();
        ASSERT_EQ(paragraphs.size(), c.words.size()) << c.text;
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            EXPECT_EQ(words(*paragraphs[i]), c.words[i]) << c.text << " paragraph " << i;
        }
    }
}

TEST_F(ParagraphsTest, ParagraphCutsAndWordLists) {
    auto source = std::make_shared<__Paragraph>(4, nullptr, 9);
    source->getText().appendText(reinterpret_cast<unsigned char const*>("0123456789"), 10);
    source->getEvents().push_back(event(8, 2));
    auto tail = source->slice(3, 100);
    EXPECT_EQ(textOf(*tail), "3456789");
    EXPECT_EQ(tail->getStart(), 4u);
    EXPECT_EQ(tail->getElementId(), 9u);
    EXPECT_EQ(ranges(*tail), (std::vector<std::pair<unsigned, unsigned>>{{8, 2}}));
    EXPECT_EQ(textOf(*source->slice(20, 1)), "");

    std::vector<WordBoundary> out = {{1, 1}};
    EXPECT_EQ(source->getWordBoundaryList(out), 13);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(source->setWordBoundaryList({}), 38);
    EXPECT_EQ(source->getWordBoundaryList(out), 13);
    EXPECT_EQ(source->setWordBoundaryList({{0, 2}, {-3, 1}}), 0);
    EXPECT_EQ(source->getWordBoundaryList(out), 0);
    EXPECT_EQ(out, (std::vector<WordBoundary>{{0, 2}, {-3, 1}}));
    EXPECT_EQ(tail->getWordBoundaryList(out), 13);  // cuts carry no words
}

TEST_F(ParagraphsTest, ExplicitParagraphsReplaceTheBuiltOnes) {
    auto s = text({"ab\rcd"});
    auto extra = std::make_shared<__Paragraph>(0, nullptr, 1);
    extra->getText().appendText(reinterpret_cast<unsigned char const*>("new"), 3);
    EXPECT_EQ(s->removeParagraph(2), 1);  // the list is built, then the index is refused
    s->insertParagraph(extra, 1);
    EXPECT_EQ(texts(*s), (std::vector<std::string>{"ab\r", "new", "cd"}));
    s->insertParagraph(extra, 99);
    EXPECT_EQ(texts(*s).back(), "new");
    EXPECT_EQ(s->removeParagraph(0), 0);
    EXPECT_EQ(texts(*s), (std::vector<std::string>{"new", "cd", "new"}));
    // Content edits no longer reach the paragraphs, and what is handed out is a copy.
    s->appendText(utf8("more"));
    s->getParagraphs().clear();
    EXPECT_EQ(texts(*s).size(), 3u);
    s->removeAllParagraphs();
    EXPECT_TRUE(s->getParagraphs().empty());

    auto fresh = text({"x\ry"});
    fresh->removeAllParagraphs();  // made empty without building
    EXPECT_TRUE(fresh->getParagraphs().empty());
    fresh->insertParagraph(extra, 0);
    EXPECT_EQ(texts(*fresh), (std::vector<std::string>{"new"}));
}

TEST_F(ParagraphsTest, EventEditingAndSharedCopies) {
    auto s = text({"abc"});
    EXPECT_EQ(s->removeEvent(0), 1);  // no events at all
    s->clearEvents();
    EXPECT_EQ(s->getEvents()->size(), 0u);
    s->insertEvent(event(1, 1), 5);
    s->insertEvent(event(0, 1), 0);
    s->insertEvent(event(2, 1), 1);
    std::vector<unsigned> offsets;
    for (auto const& e : *s->getEvents()) offsets.push_back(e.getOffset().value());
    EXPECT_EQ(offsets, (std::vector<unsigned>{0, 2, 1}));
    EXPECT_EQ(s->removeEvent(3), 1);
    EXPECT_EQ(s->removeEvent(1), 0);
    EXPECT_EQ(s->getEvents()->size(), 2u);

    auto copy = s->duplicate();
    copy->insertEvent(event(9, 1), 0);
    EXPECT_EQ(s->getEvents()->size(), 3u);  // the events vector is shared
    copy->getPropertyList()->setProperty(qzSymbol("style"), PropertyValue::fromBookSymbol(5));
    EXPECT_FALSE(s->getPropertyList()->hasProperty(qzSymbol("style"), false));
    std::shared_ptr<IVZTId> a, b;
    s->getVZTId(a);
    copy->getVZTId(b);
    EXPECT_EQ(a, b);

    s->clearEvents();
    EXPECT_TRUE(copy->getEvents()->empty());
    EXPECT_EQ(s->removeEvent(0), 1);
}

TEST_F(ParagraphsTest, ElementIdsComeFromIdThenVztIdThenTheCounter) {
    auto numbered = std::make_shared<Structure>(&book, book.symbol("named"));
    numbered->getPropertyList()->setProperty(qzSymbol("id"),
                                             PropertyValue::fromInt(42, PropertyValue::px));
    EXPECT_EQ(numbered->getElementID(), 42u);

    auto named = std::make_shared<Structure>(&book, book.symbol("named"));
    EXPECT_EQ(named->getElementID(), book.symbol("named"));

    auto anonymous = std::make_shared<Structure>(&book, 0);
    ElementID first = anonymous->getElementID();
    EXPECT_GE(first, 1000000u);
    EXPECT_EQ(anonymous->getElementID(), first);
    auto other = std::make_shared<Structure>(&book, 0);
    EXPECT_NE(other->getElementID(), first);
    // Cached: a later id does not change it.
    anonymous->getPropertyList()->setProperty(qzSymbol("id"),
                                              PropertyValue::fromInt(3, PropertyValue::px));
    EXPECT_EQ(anonymous->getElementID(), first);
}

// A reading situation that shows no images.
class NoImages : public ICondition::IConditionContext {
  public:
    IDigitalBook* getBook() const override { return nullptr; }
    bool isSupported(SymbolID type) const override { return type != qzSymbol("image"); }
    PropertyValue resolveValue(PropertyValue const& value) const override { return value; }
};

PropertyValue falseCondition() {
    PropertyValue condition = PropertyValue::getNewCondition();
    condition.asMutableCondition()->pushParameter(PropertyValue::False);
    return condition;
}

TEST_F(ParagraphsTest, ResolvedCopiesDropWhatTheSituationHides) {
    NoImages context;
    auto s = text({"ab"});
    EXPECT_FALSE(s->hasConditionalContent());
    auto image = std::make_shared<Structure>(&book, book.symbol("pic"));
    image->getPropertyList()->setProperty(qzSymbol("type"),
                                          PropertyValue::fromSymbol(qzSymbol("image")));
    auto note = text({"n"});
    s->appendEmbeddedStructure(image);
    s->appendEmbeddedStructure(note);
    EXPECT_FALSE(s->hasConditionalContent());

    EventsData hidden = event(0, 1);
    hidden.setProperties()->setProperty(qzSymbol("condition"), falseCondition());
    s->insertEvent(event(1, 1), 0);
    s->insertEvent(hidden, 1);
    EXPECT_TRUE(s->hasConditionalContent());

    auto resolved = s->cloneResolved(&context);
    ASSERT_EQ(resolved->getContentElements().size(), 3u);
    // The image keeps its place in the text without its content; the note stays shared.
    auto const& dropped = static_cast<EmbeddedElement const&>(*resolved->getContentElements()[1]);
    EXPECT_EQ(dropped.getStructure(), nullptr);
    auto const& kept = static_cast<EmbeddedElement const&>(*resolved->getContentElements()[2]);
    EXPECT_EQ(kept.getStructure(), note);
    ASSERT_EQ(resolved->getEvents()->size(), 1u);
    EXPECT_EQ(resolved->getEvents()->front().getOffset().value(), 1u);
    EXPECT_EQ(s->getEvents()->size(), 2u);
    auto paragraphs = resolved->getParagraphs();
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0]->charLength(), 4u);  // "ab", U+200B, U+FFFC

    // An inline structure with conditional content is itself resolved.
    note->insertEvent(hidden, 0);
    auto again = s->cloneResolved(&context);
    auto const& inner = static_cast<EmbeddedElement const&>(*again->getContentElements()[2]);
    ASSERT_NE(inner.getStructure(), nullptr);
    EXPECT_NE(inner.getStructure(), note);
    EXPECT_TRUE(inner.getStructure()->getEvents()->empty());

    EXPECT_EQ(EventsData(nullptr).getRubyCount(), 0u);
    EventsData ruby(nullptr);
    ruby.setProperties()->setProperty(qzSymbol("ruby_id_list"), intList({1, 2, 3}));
    EXPECT_EQ(ruby.getRubyCount(), 3u);
    ruby.setProperties()->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(4));
    EXPECT_EQ(ruby.getRubyCount(), 1u);
    ruby.setPropertyList(nullptr);
    EXPECT_EQ(ruby.getRubyCount(), 0u);
}

}  // namespace
