// Text blocks, style events and word-boundary lists.
#include <gtest/gtest.h>

#include <string>

#include "FragmentIon.h"
#include "RecordingHandler.h"
#include "TestBook.h"
#include "fragments/StyleEventHandlers.h"
#include "fragments/TextBlockCreator.h"
#include "qzsdk/PropertyList.h"

namespace {

using fragtest::TestBook;
using qzsdk::ElementOffset;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

std::string textBlockAndEventsTextOf(qzds::SharedUnicodeBuf const* buffer) {
    if (buffer == nullptr) return "<none>";
    return std::string(reinterpret_cast<char const*>(buffer->getRawData()), buffer->byteLength());
}

TEST(TextBlock, TextsInStreamOrderAcrossNestedLists) {
    TestBook book;
    qzsdk::TextBlockCreator creator(&book);
    std::shared_ptr<qzsdk::__TextBlock> block;
    // Strings count wherever they stand: "c" from the nested list and "d" from a field other than
    // texts are both taken, while the number 5 and the symbol sym are skipped. That gives a, b, c,
    // d, four texts.
    ASSERT_EQ(creator.createTextBlock(
                  fragtest::textFragment("{name: tb1, texts: [\"a\", \"b\", [\"c\"], 5, sym], "
                                         "extra: \"d\"}"),
                  block),
              0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->getName(), book.symbol("tb1"));
    ASSERT_EQ(block->getTextCount(), 4u);
    EXPECT_EQ(textBlockAndEventsTextOf(block->getText(0)), "a");
    EXPECT_EQ(textBlockAndEventsTextOf(block->getText(2)), "c");
    EXPECT_EQ(textBlockAndEventsTextOf(block->getText(3)), "d");
    // An index equal to the count gives null, so callers can probe past the end.
    EXPECT_EQ(block->getText(4), nullptr);
}

TEST(TextBlock, FailuresLeaveTheCallersPointer) {
    TestBook book;
    qzsdk::TextBlockCreator creator(&book);
    // The pointer starts out non-null so that both a reset and a replacement would show up in the
    // comparisons below.
    auto before = std::make_shared<qzsdk::__TextBlock>();
    std::shared_ptr<qzsdk::__TextBlock> out = before;
    for (char const* ion : {"", "{texts: [\"a\"", "{t: " /* cut */}) {
        EXPECT_EQ(creator.createTextBlock(fragtest::textFragment(ion), out), 4) << ion;
        EXPECT_EQ(out, before);
    }
    // The brackets balance, so this fragment is complete and is refused for its 400 levels of
    // nesting, not for being cut short.
    std::string deep = "{t: " + std::string(400, '[') + std::string(400, ']') + "}";
    EXPECT_EQ(creator.createTextBlock(fragtest::textFragment(deep), out), 4);
    EXPECT_EQ(out, before);
}

// The parser has to be moved onto the list with next() before parseContainer can hand its elements
// to the handler. The handler appends through a pointer to the local vector, which therefore has
// to outlive the parse.
std::vector<qzsdk::EventsData> readEvents(TestBook& book, std::string const& list) {
    std::vector<qzsdk::EventsData> events;
    qzsdk::StyleEventListHandler handler(&book, &events);
    qzsdk::StreamParser parser(&book, fragtest::textFragment(list), false, nullptr);
    EXPECT_EQ(parser.next(), 0);
    EXPECT_EQ(parser.parseContainer(&handler), 0);
    return events;
}

TEST(StyleEvents, OffsetLengthAndProperties) {
    TestBook book;
    auto events = readEvents(book, "[{offset: 5, length: 3, font_weight: bold}]");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].getOffset().kind(), ElementOffset::Scalar);
    EXPECT_EQ(events[0].getOffset().value(), 5u);
    EXPECT_EQ(events[0].getLength().value(), 3u);
    // Fields other than offset and length end up in the event's property list.
    EXPECT_EQ(events[0].getProperties()->getProperty(qzSymbol("font_weight")).getPayload(),
              qzSymbol("bold"));
}

TEST(StyleEvents, BadOffsetDropsOnlyThatEvent) {
    TestBook book;
    auto events = readEvents(book,
                             "[{offset: {width: 1, height: 2}, length: 1}, "
                             "{offset: 1, length: {width: 4, height: 5}}, {offset: 2}]");
    // The first event goes because its offset is a width and height pair. The same shape is
    // accepted as a length and read as a Point, so events[0] is the second entry of the list.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].getLength().kind(), ElementOffset::Point);
    EXPECT_EQ(events[1].getOffset().value(), 2u);
    // The third entry gives no length, and its length stays of kind Raw.
    EXPECT_EQ(events[1].getLength().kind(), ElementOffset::Raw);
}

TEST(WordBoundaries, ReadNowAndFromTheRecordedPlace) {
    TestBook book;
    std::string list = "[";
    // The values are 0, 3, 6 and so on up to 297; the last round, i = 99, writes the closing
    // bracket in place of a comma.
    for (int i = 0; i < 100; ++i) list += std::to_string(i * 3) + (i < 99 ? ", " : "]");
    fragtest::Bytes bytes = fragtest::binaryBytes(book.storage(), "{a: 1, wb: " + list + "}");

    // Find where the list lies, as the structure reader does.
    class Locate : public fragtest::RecordingHandler {
      public:
        using RecordingHandler::RecordingHandler;
        // The place is taken while the parser stands on the list, and the list is not stepped into
        // here. The later read starts from this record alone.
        int handleList(qzsdk::StreamParser& parser, qzsdk::SymbolID) override {
            location = std::make_shared<qzsdk::_stream_info>();
            return parser.getValueLocation(*location);
        }
        std::shared_ptr<qzsdk::_stream_info> location;
    } locate(&book);
    {
        qzsdk::StreamParser parser(&book, fragtest::streamOver(bytes), qzSymbol("structure"), 900,
                                   nullptr);
        ASSERT_EQ(parser.next(), 0);
        ASSERT_EQ(parser.parseContainer(&locate), 0);
    }
    qzsdk::WordBoundaryCreator creator(&book);
    std::vector<PropertyValue> values;
    // A new stream over the same bytes is used, since the recorded location is only meaningful for
    // the data it was taken from.
    ASSERT_EQ(creator.create(fragtest::streamOver(bytes), locate.location, values), 0);
    ASSERT_EQ(values.size(), 100u);
    // An exact capacity shows that the vector was sized to the number of values instead of growing
    // step by step.
    EXPECT_EQ(values.capacity(), 100u);
    EXPECT_EQ(values[99].asInt(), 297);

    // A location past the data reads nothing and leaves the output alone.
    auto wrong = std::make_shared<qzsdk::_stream_info>(*locate.location);
    // Changed on a copy, so the good location stays as it was recorded.
    wrong->offset = static_cast<std::uint32_t>(bytes.size()) + 10;
    // One element is put in beforehand, so clearing the output on failure would be noticed.
    std::vector<PropertyValue> untouched(1, PropertyValue::One);
    EXPECT_EQ(creator.create(fragtest::streamOver(bytes), wrong, untouched), 4);
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(WordBoundaries, EmptyList) {
    TestBook book;
    qzsdk::StreamParser parser(&book, fragtest::binaryFragment(book.storage(), "[]"), false,
                               nullptr);
    // readWordBoundaries takes a parser that already stands on the list, so next() comes first.
    ASSERT_EQ(parser.next(), 0);
    std::vector<PropertyValue> values;
    qzsdk::WordBoundaryCreator creator(&book);
    EXPECT_EQ(creator.readWordBoundaries(parser, values), 0);
    EXPECT_TRUE(values.empty());
}

}  // namespace
