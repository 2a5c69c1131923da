// Content objects written by their serialize and read back by their fragment readers:
// structures, story lines, style events, ruby content, anchors and auxiliary data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FailingWriter.h"
#include "TextBook.h"
#include "fragments/AnchorCreator.h"
#include "fragments/AuxiliaryDataCreator.h"
#include "fragments/StreamParser.h"
#include "fragments/StructureCreator.h"
#include "model/Anchor.h"
#include "model/AuxiliaryData.h"
#include "model/Paragraph.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTObjectInfo.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "writers/IonWriter.h"

namespace {

using namespace qzsdk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The fragments name each other by symbol and in any order: t2 uses e1, which comes later. The
// tests match the written text letter by letter, so a change here usually needs one in the
// expected strings too. In "rich" the last text holds the Ion escape \r, so a carriage return has
// to survive writing and reading. The ruby elements of rb1 carry no vzt_id on purpose, since one
// test checks that writing gives them one.
std::string const kContentWriteBook =
    "structure::{vzt_id: t1, content: \"seven\"}\n"
    "structure::{vzt_id: t2, type: text, content_list: [\"a \", e1, \" b\"]}\n"
    "structure::{vzt_id: t3, content_list: [e1, e2]}\n"
    "structure::{vzt_id: mix, content_list: [e1, \"after\"]}\n"
    "structure::{vzt_id: tbs, content: {name: tb1, index: 1}}\n"
    "content::{name: tb1, content_list: [\"one\", \"two\"]}\n"
    "structure::{vzt_id: e1, content: \"E\"}\n"
    "structure::{vzt_id: e2, type: image, resource_name: r1}\n"
    "structure::{vzt_id: rich, type: text, style: st1, word_boundary_list: [0, 2, 1, 3],"
    " 'qz.first_line_style': {style_name: st2}, content_list: [\"ab\", {vzt_id: in1, type: image,"
    " render: inline, style: st3}, \"cd\\ref\"], style_events: [{offset: 0, length: 2, style: em},"
    " {offset: 2, length: 1, link_to: a1}, {offset: 3, length: {{AQID}}}]}\n"
    "structure::{vzt_id: g1, type: image, shape_list: [{path: {name: pb1}}],"
    " clip_path_list: [{clip_path: [{path: {name: pb2}}, {path: {name: pb3}}]}]}\n"
    "storyline::{story_name: flow, style: st1, content_list: [{vzt_id: p1, type: text,"
    " content: \"first\", style: st1}, {vzt_id: p2, content_list: [{vzt_id: p3, type: text,"
    " content: \"deep\", style: st1, link_to: a1}]}]}\n"
    "storyline::{story_name: named, content_list: [t1, e2]}\n"
    "ruby_content::{ruby_name: rb1, content_list: [{ruby_id: 1, content: \"ka\"},"
    " {ruby_id: 2, content: \"na\"}]}\n"
    "auxiliary_data::{vzt_id: 'main-ad', metadata: [{key: \"k\", value: 7},"
    " {key: \"s\", value: \"text\"}, {key: \"l\", value: [1, x]}]}\n"
    "section_metadata::{section_name: main, title: \"Main\"}\n";

class ContentWriteTest : public modeltest::LoadedTextBookTest {
  protected:
    // The base class loads this text as the book. The tests then work through its book_ and
    // content_, and through written(), which serializes an object, leaves the text in text_ and
    // returns a stream to read it back from.
    ContentWriteTest() : LoadedTextBookTest(kContentWriteBook) {}

    // The check is EXPECT and not ASSERT because gtest's ASSERT macros can only be used in
    // functions returning void. A failed lookup therefore still returns, possibly with null, and
    // callers must test the pointer before using it.
    std::shared_ptr<IStructure> structure(char const* name) {
        std::shared_ptr<IStructure> out;
        EXPECT_EQ(content_->getStructure(out, id(name)), 0) << name;
        return out;
    }
    // A null stream, as after a failed write, gives a null structure without a failure of its own,
    // so each caller asserts on the result. The object info carries id 0, so the id compared later
    // has to come from the fragment text and not from the caller.
    std::shared_ptr<IStructure> readStructure(std::shared_ptr<qzio::__ISimpleIStream> stream) {
        std::shared_ptr<IStructure> out;
        if (!stream) return out;
        EXPECT_EQ(
            StructureCreator(book_.get())
                .createStructure(stream, out, VZTObjectInfo(0, qzSymbol("structure")), nullptr),
            0)
            << text_;
        return out;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream(std::string const& text) {
        return std::make_shared<qzio::__SimpleIStream_Buffer>(
            reinterpret_cast<unsigned char const*>(text.data()), static_cast<unsigned>(text.size()),
            true);
    }
    // The length comes back separately and is used to build the string, so the text need not end
    // in a zero byte. An unknown symbol, for which the table returns null, becomes the empty
    // string.
    std::string symbolText(SymbolID symbol) {
        unsigned length = 0;
        char const* text = book_->getSymbolTable()->symbolToString(symbol, &length);
        return text ? std::string(text, length) : std::string();
    }
};

// Gives 0 when the object has no id or the lookup fails. Two objects without ids therefore compare
// as equal, and tests that need a real id must check for a nonzero value or a known symbol.
SymbolID idOf(IVZTObject& object) {
    std::shared_ptr<IVZTId> id;
    SymbolID symbol = 0;
    if (object.getVZTId(id) == 0 && id) id->getSymbol(symbol);
    return symbol;
}

// The byte length is passed on, so zero bytes inside the text take part in the comparison. Missing
// data and empty text both come out as the empty string.
std::string bytesOf(qzds::SharedUnicodeBuf const& text) {
    auto const* data = reinterpret_cast<char const*>(text.getRawData());
    return data ? std::string(data, text.byteLength()) : std::string();
}

// Works on the raw storage, so it compares counts, points and blob offsets alike. The bytes alone
// don't tell which of these they are, so compare kind() as well.
std::string bytesOf(ElementOffset const& offset) {
    auto const* data = reinterpret_cast<char const*>(offset.storage().data());
    return data ? std::string(data, offset.storage().size()) : std::string();
}

// Declared ahead because the two comparisons call each other: a value may hold a property list,
// whose values may again be lists or property lists.
bool sameProperties(__PropertyList const* a, __PropertyList const* b);

// Values compare by content: lists element by element, property lists property by property.
bool contentWriteSameValue(PropertyValue const& a, PropertyValue const& b) {
    // Values of different kinds are left to operator==, which decides whether two representations
    // count as equal.
    if (a.getKind() != b.getKind()) return a == b;
    if (a.getKind() == PropertyValue::kPropertyList) {
        return sameProperties(a.asPropertyList().get(), b.asPropertyList().get());
    }
    // asList hands out a pointer to the elements instead of copying them. Both sides must be lists
    // to be walked; everything else falls through to operator== at the end.
    std::vector<PropertyValue> const *x = nullptr, *y = nullptr;
    if (a.asList(&x) && b.asList(&y) && x && y) {
        // The sizes must agree before indexing, since the loop runs over x and uses the same index
        // in y. Order matters: [1, x] does not equal [x, 1].
        if (x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i) {
            if (!contentWriteSameValue((*x)[i], (*y)[i])) return false;
        }
        return true;
    }
    return a == b;
}

bool sameProperties(__PropertyList const* a, __PropertyList const* b) {
    // Null matches only null, so an object that lost its list differs from one holding an empty
    // list.
    if (!a || !b) return a == b;
    std::vector<std::pair<PropertyName, PropertyValue>> mine, theirs;
    a->getLocalProperties(mine);
    b->getLocalProperties(theirs);
    // With equal counts, finding each property of one list in the other also shows that the other
    // has no extra ones, so one pass is enough. The order of properties is not compared.
    if (mine.size() != theirs.size()) return false;
    for (auto const& [name, value] : mine) {
        // hasProperty comes first so that a property missing on the other side is reported as a
        // difference and not compared as whatever getProperty returns for it.
        if (!b->hasProperty(name, false) || !contentWriteSameValue(value, b->getProperty(name))) {
            // Besides returning false this records a test failure that names the property, so the
            // function can't be used to check that two lists differ. In nested lists each level
            // reports on the way out, the innermost property first. A difference in size or a null
            // list is not named here and shows only in the caller's check.
            ADD_FAILURE() << "property " << name << " differs";
            return false;
        }
    }
    return true;
}

// Two structures hold the same properties, events, content and children, at every depth.
void expectSameStructure(IStructure& expected, IStructure& actual, std::string const& where) {
    // The trace holds the path from the root, such as "flow/1/0" for the first child of the second
    // child, so a failure deep in the tree can be located.
    SCOPED_TRACE(where);
    EXPECT_EQ(idOf(actual), idOf(expected));
    EXPECT_TRUE(sameProperties(expected.getRawPropertyList(), actual.getRawPropertyList()));
    EXPECT_EQ(actual.getType(), expected.getType());

    auto const& events = *expected.getEvents();
    auto const& readEvents = *actual.getEvents();
    // ASSERT leaves only this call. The caller, including a recursive one, goes on with its own
    // checks. The size must match here because the loop indexes both lists.
    ASSERT_EQ(readEvents.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        // Kind and bytes are compared separately, because equal bytes under another kind would
        // mean a different offset.
        EXPECT_EQ(readEvents[i].getOffset().kind(), events[i].getOffset().kind()) << i;
        EXPECT_EQ(readEvents[i].getLength().kind(), events[i].getLength().kind()) << i;
        EXPECT_EQ(bytesOf(readEvents[i].getOffset()), bytesOf(events[i].getOffset())) << i;
        EXPECT_EQ(bytesOf(readEvents[i].getLength()), bytesOf(events[i].getLength())) << i;
        // Both lists are required, since sameProperties would accept two null ones.
        ASSERT_TRUE(readEvents[i].getProperties() && events[i].getProperties()) << i;
        EXPECT_TRUE(
            sameProperties(events[i].getProperties().get(), readEvents[i].getProperties().get()))
            << i;
    }

    auto const& elements = expected.getContentElements();
    auto const& readElements = actual.getContentElements();
    ASSERT_EQ(readElements.size(), elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        // The types must agree before the static_casts below, which cast both elements by the type
        // of the expected one. For elements that are neither text nor embedded, the type is all
        // that is compared.
        ASSERT_EQ(readElements[i]->myType(), elements[i]->myType()) << i;
        if (elements[i]->myType() == ParagraphElement::kText) {
            EXPECT_EQ(bytesOf(static_cast<TextElement&>(*readElements[i]).getText()),
                      bytesOf(static_cast<TextElement&>(*elements[i]).getText()))
                << i;
        } else if (elements[i]->myType() == ParagraphElement::kEmbedded) {
            // Embedded structures are matched by id only. What they hold is compared just where
            // they also appear in the child list walked below.
            auto const& a = static_cast<EmbeddedElement&>(*elements[i]).getStructure();
            auto const& b = static_cast<EmbeddedElement&>(*readElements[i]).getStructure();
            ASSERT_TRUE(a && b) << i;
            EXPECT_EQ(idOf(*b), idOf(*a)) << i;
        }
    }

    auto const& children = expected.getChildList();
    auto const& readChildren = actual.getChildList();
    ASSERT_EQ(readChildren.size(), children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        // The recursion has no depth limit, so the children must form a tree. A structure that
        // contains itself can't be passed here.
        expectSameStructure(*children[i], *readChildren[i], where + "/" + std::to_string(i));
    }
}

// Checks the exact text first and then the structure read back from it. The text alone would miss
// a reader that drops something, and the round trip alone would miss a change of layout that both
// sides share.
TEST_F(ContentWriteTest, StructureContentLayouts) {
    struct Case {
        char const* name;
        // False writes a child as its bare symbol, as in content_list:[e1,e2]. True writes the
        // whole child in that place with its structure annotation, so t2 and t3 each have two
        // expected texts.
        bool writeInline;
        std::string text;
    } const cases[] = {
        {"t1", false, "structure::{vzt_id:t1,content:\"seven\"}"},
        {"t2", false, "structure::{vzt_id:t2,type:text,content_list:[\"a \",e1,\" b\"]}"},
        {"t2", true,
         "structure::{vzt_id:t2,type:text,content_list:[\"a \","
         "structure::{vzt_id:e1,content:\"E\"},\" b\"]}"},
        {"t3", false, "structure::{vzt_id:t3,content_list:[e1,e2]}"},
        // A child read before the text is not shown inline, but is kept.
        {"mix", false, "structure::{vzt_id:mix,content_list:[e1,\"after\"]}"},
        {"t3", true,
         "structure::{vzt_id:t3,content_list:[structure::{vzt_id:e1,content:\"E\"},"
         "structure::{vzt_id:e2,type:image,resource_name:r1}]}"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.writeInline ? " inline" : ""));
        auto original = structure(c.name);
        ASSERT_TRUE(original);
        // written() runs before the reader and fills text_, which has to be checked before the
        // next call to written() replaces it.
        auto read = readStructure(written(*original, c.writeInline));
        EXPECT_EQ(text_, c.text);
        ASSERT_TRUE(read);
        expectSameStructure(*original, *read, c.name);
    }
}

// A cycle has no finite inline form, so serialize must return an error instead of recursing until
// the stack runs out. Written by name the same pair is harmless, because a child is then only a
// symbol.
TEST_F(ContentWriteTest, StructureInsideItselfIsRefusedNotWrittenWithoutEnd) {
    auto outer = std::make_shared<Structure>(book_.get(), id("outer"));
    auto inner = std::make_shared<Structure>(book_.get(), id("inner"));
    outer->appendChild(inner);
    inner->appendChild(outer);
    // With 0 this writer brings in no failure of its own, as the word boundary test shows, where
    // the same construction lets serialize return 0. A nonzero result below therefore comes from
    // the nesting.
    std::shared_ptr<IonWriter> writer = std::make_shared<modeltest::FailingWriter>(*book_, 0);
    // Refused by the writer's nesting limit or by the structure's own, whichever is lower.
    EXPECT_NE(outer->serialize(writer, true), 0);
    // By name each one is written once.
    EXPECT_TRUE(written(*outer));
    EXPECT_EQ(text_, "structure::{vzt_id:outer,content_list:[inner]}");
    inner->removeAllChildren();  // the two no longer keep each other alive
}

TEST_F(ContentWriteTest, TextOfATextBlockIsWrittenAsText) {
    // The block is not written with the book, so the text it holds goes in its place.
    auto original = structure("tbs");
    ASSERT_TRUE(original);
    ASSERT_EQ(original->getContentElements().size(), 1u);
    ASSERT_EQ(original->getContentElements()[0]->myType(), ParagraphElement::kTextBlock);
    // The element changes from a text block to text on the way, so expectSameStructure would fail
    // on the type, and the result is checked by hand. Index 1 of tb1 counts from zero: ["one",
    // "two"] gives "two".
    auto read = readStructure(written(*original));
    EXPECT_EQ(text_, "structure::{vzt_id:tbs,content:\"two\"}");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getContentElements().size(), 1u);
    auto const& element = *read->getContentElements()[0];
    ASSERT_EQ(element.myType(), ParagraphElement::kText);
    EXPECT_EQ(bytesOf(static_cast<TextElement const&>(element).getText()), "two");
}

TEST_F(ContentWriteTest, StructureWithEventsNestedPropertiesAndEmbeddedStructure) {
    auto original = structure("rich");
    ASSERT_TRUE(original);
    // The counts are checked before writing. If the reader had dropped the events or the content,
    // the original and its copy would both lack them and compare as equal.
    ASSERT_EQ(original->getEvents()->size(), 3u);
    ASSERT_EQ(original->getContentElements().size(), 3u);
    // The embedded structure lives only inside this one, so it is written inline.
    auto read = readStructure(written(*original, true));
    ASSERT_TRUE(read);
    expectSameStructure(*original, *read, "rich");
}

// The bundles are found at two depths: pb1 directly in shape_list, pb2 and pb3 within a clip_path
// inside clip_path_list.
TEST_F(ContentWriteTest, StructureDependsOnThePathBundlesItsShapesDraw) {
    auto shapes = structure("g1");
    ASSERT_TRUE(shapes);
    VZTObjectInfoList dependencies;
    ASSERT_EQ(shapes->getDependencies(dependencies), 0);
    std::vector<SymbolID> bundles;
    for (auto const& info : dependencies) {
        // Other kinds of dependency are passed over. The comparison below is of whole vectors, so
        // it also fixes the order, shapes before clip paths, and fails on a bundle listed twice.
        if (info->getType() == qzSymbol("path_bundle")) bundles.push_back(info->getId());
    }
    EXPECT_EQ(bundles, (std::vector<SymbolID>{id("pb1"), id("pb2"), id("pb3")}));
}

// Builds its structure in code to get one event with counts and one with points. The offset of a
// point event is written as left and top, its length as width and height.
TEST_F(ContentWriteTest, StyleEventsWriteCountsAndPoints) {
    auto built = std::make_shared<Structure>(book_.get(), id("pt"));
    built->appendText(qzds::SharedUnicodeBuf(reinterpret_cast<unsigned char const*>("xyz"), 3));
    EventsData counted(book_.get());
    counted.setOffset(ElementOffset::scalar(1));
    counted.setLength(ElementOffset::scalar(2));
    // setProperties gives a list that can be filled at once on a new event. Its properties are
    // written in the same struct as offset and length, which is why style follows length in the
    // text below.
    counted.setProperties()->setProperty(qzSymbol("style"),
                                         PropertyValue::fromBookSymbol(id("emph")));
    EventsData placed(book_.get());
    placed.setOffset(ElementOffset(3.5, 7));
    placed.setLength(ElementOffset(10, 2.25));
    built->getMutableEvents()->push_back(counted);
    built->getMutableEvents()->push_back(placed);

    auto read = readStructure(written(*built));
    // The events stand before the content. Point values are written as floats with an exponent, so
    // the whole numbers 7 and 10 appear as 7e+0 and 10e+0.
    EXPECT_EQ(text_,
              "structure::{vzt_id:pt,style_events:[{offset:1,length:2,style:emph},"
              "{offset:{left:3.5e+0,top:7e+0},length:{width:10e+0,height:2.25e+0}}],"
              "content:\"xyz\"}");
    ASSERT_TRUE(read);
    // Only counted offsets are read back as they were written.
    ASSERT_EQ(read->getEvents()->size(), 2u);
    // Only the counted event is compared by value; for the point event it is enough that it is
    // still there.
    EventsData const& first = read->getEvents()->front();
    EXPECT_EQ(first.getOffset().kind(), ElementOffset::Scalar);
    EXPECT_EQ(first.getOffset().value(), 1u);
    EXPECT_EQ(first.getLength().value(), 2u);
    ASSERT_TRUE(first.getProperties());
    EXPECT_EQ(first.getProperties()->getProperty(qzSymbol("style")).getPayload(), id("emph"));
}

// One story line holds its structures and the other only names them. The form must survive the
// round trip, and it also decides the dependencies: structures held inside are part of the
// fragment, while named ones must be found elsewhere.
TEST_F(ContentWriteTest, StoryLinesWriteTheirStructuresInlineOrByName) {
    struct Case {
        char const* name;
        bool inlineStructures;
        std::vector<SymbolID> structures;  // the `structure` dependencies
    } const cases[] = {
        {"flow", true, {}},
        {"named", false, {id("t1"), id("e2")}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IStoryLine> original;
        ASSERT_EQ(content_->getStoryLine(original, id(c.name)), 0);
        EXPECT_EQ(original->structuresInline(), c.inlineStructures);

        VZTObjectInfoList dependencies;
        ASSERT_EQ(original->getDependencies(dependencies), 0);
        std::vector<SymbolID> structures;
        int styles = 0;
        for (auto const& info : dependencies) {
            if (info->getType() == qzSymbol("structure")) structures.push_back(info->getId());
            if (info->getType() == qzSymbol("style")) ++styles;
        }
        // For "named" the order is that of its content_list, t1 before e2. For "flow" the list is
        // empty although it has three structures, because all of them are written inside it.
        EXPECT_EQ(structures, c.structures);
        // Every structure of the flow names st1: it is one dependency.
        EXPECT_EQ(styles, c.inlineStructures ? 1 : 0);

        // No inline flag is passed: the story line goes by its own structuresInline, which is how
        // "flow" comes out with whole structures.
        auto stream = written(*original);
        ASSERT_TRUE(stream);
        std::shared_ptr<IStoryLine> read;
        ASSERT_EQ(
            StoryLineCreator(book_.get())
                .createStoryLine(stream, read, VZTObjectInfo(0, qzSymbol("storyline")), nullptr),
            0)
            << text_;
        EXPECT_EQ(read->getStoryName(), id(c.name));
        EXPECT_EQ(idOf(*read), id(c.name));
        EXPECT_EQ(read->structuresInline(), c.inlineStructures);
        expectSameStructure(*original->getStructure(), *read->getStructure(), c.name);
    }
    // One annotation, the story line's, on a struct whose structures sit in its list.
    EXPECT_EQ(text_, "storyline::{story_name:named,content_list:[t1,e2]}");
    std::shared_ptr<IStoryLine> flow;
    ASSERT_EQ(content_->getStoryLine(flow, id("flow")), 0);
    ASSERT_TRUE(written(*flow));
    EXPECT_THAT(text_, StartsWith("storyline::{"));
    // p1 stands in the story line's own list and p3 in the list of p2. Together they show that the
    // inline form reaches nested structures too.
    EXPECT_THAT(text_, HasSubstr("content_list:[structure::{vzt_id:p1,"));
    EXPECT_THAT(text_, HasSubstr("content_list:[structure::{vzt_id:p3,"));
}

TEST_F(ContentWriteTest, RubyContentWritesItsElementsWithNewIds) {
    std::shared_ptr<IRubyContent> original;
    ASSERT_EQ(content_->getRubyContent(original, id("rb1"), nullptr), 0);
    auto stream = written(*original);
    ASSERT_TRUE(stream);
    // Unlike a story line, ruby content is written with two annotations, its own and that of the
    // structure it holds. The id after "i" is generated, so the text is matched only up to that
    // point.
    EXPECT_THAT(text_, StartsWith("ruby_content::structure::{ruby_name:rb1,content_list:["
                                  "structure::{vzt_id:i"));
    // Elements without an id were given one as they were written, kept as their object id.
    for (auto const& element : original->getStructure()->getChildList()) {
        // Writing changes the original: the new ids are set on its elements. This loop and the
        // comparison at the end must therefore come after written(); before it the elements have
        // no ids to match.
        SymbolID symbol = idOf(*element);
        EXPECT_THAT(symbolText(symbol), StartsWith("i"));
        PropertyValue vztId;
        element->getProperty(qzSymbol("vzt_id"), vztId);
        EXPECT_EQ(vztId.getPayload(), symbol);
    }

    std::shared_ptr<IRubyContent> read;
    ASSERT_EQ(RubyContentCreator(book_.get())
                  .createRubyContent(stream, read,
                                     VZTObjectInfo(id("rb1"), qzSymbol("ruby_content")), nullptr),
              0);
    EXPECT_EQ(read->getRubyName(), id("rb1"));
    EXPECT_EQ(read->countRubyElements(), 2u);
    // There are two elements, so 2 would be out of range as an index from zero. The argument
    // matches the ruby_id given in the book.
    ASSERT_TRUE(read->getRubyElement(2));
    expectSameStructure(*original->getStructure(), *read->getStructure(), "rb1");
}

TEST_F(ContentWriteTest, AnchorsWithAndWithoutPosition) {
    struct Case {
        char const* name;
        std::string fragment;
        bool hasPosition;
    } const cases[] = {
        {"a1", "anchor::{anchor_name: a1, position: {id: p1, offset: 3}}", true},
        {"a2", "anchor::{anchor_name: a2, uri: \"http://example.com/x\"}", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<IAnchor> original, read;
        ASSERT_EQ(AnchorCreator(book_.get()).createAnchor(stream(c.fragment), original, nullptr),
                  0);
        auto out = written(*original);
        ASSERT_TRUE(out);
        EXPECT_EQ(text_.find("position") != std::string::npos, c.hasPosition) << text_;
        ASSERT_EQ(AnchorCreator(book_.get()).createAnchor(out, read, nullptr), 0);
        EXPECT_EQ(read->getAnchorName(), id(c.name));
        EXPECT_EQ(idOf(*read), id(c.name));
        Position expected, position;
        // The code for an anchor without a position is 10 and not 0. It is kept so that the anchor
        // read back must give the same answer, and the position is looked at only when there is
        // one.
        int rc = original->getPosition(expected);
        EXPECT_EQ(rc, c.hasPosition ? 0 : 10);
        ASSERT_EQ(read->getPosition(position), rc);
        if (rc == 0) {
            EXPECT_EQ(position.getElementID(), id("p1"));
            EXPECT_EQ(position.getElementOffset().value(), 3u);
        }
        EXPECT_TRUE(
            sameProperties(original->getPropertyList().get(), read->getPropertyList().get()));
    }
    // Left in text_ by the second case, so a2 must stay last. The name comes after the uri here,
    // although the fragment it was read from has it first.
    EXPECT_EQ(text_, "anchor::{uri:\"http://example.com/x\",anchor_name:a2}");
}

TEST_F(ContentWriteTest, AnchorGivenANewPropertyListKeepsItsName) {
    auto properties = std::make_shared<__PropertyList>(book_.get());
    Anchor anchor(id("a3"), properties, book_.get());
    auto replaced = std::make_shared<__PropertyList>(book_.get());
    // The new list holds only a uri and no anchor_name. The name given to the constructor must
    // still be written, or the reader would have nothing to take the name a3 from.
    replaced->setProperty(qzSymbol("uri"),
                          PropertyValue::fromString(book_->getStringTable(), "x", 1));
    anchor.setPropertyList(replaced);
    auto out = written(anchor);
    ASSERT_TRUE(out);
    std::shared_ptr<IAnchor> read;
    ASSERT_EQ(AnchorCreator(book_.get()).createAnchor(out, read, nullptr), 0);
    EXPECT_EQ(read->getAnchorName(), id("a3")) << text_;
}

TEST_F(ContentWriteTest, AuxiliaryDataWrittenAndReadBack) {
    std::shared_ptr<IAuxiliaryData> original;
    ASSERT_EQ(content_->getAuxiliaryData(original, id("main-ad"), id("main")), 0);
    auto stream = written(*original);
    ASSERT_TRUE(stream);
    EXPECT_THAT(text_, StartsWith("auxiliary_data::{vzt_id:'main-ad',metadata:[{key:"));
    std::shared_ptr<IAuxiliaryData> read;
    ASSERT_EQ(AuxiliaryDataCreator(book_.get()).createAuxiliaryData(id("main"), stream, read), 0);
    EXPECT_EQ(idOf(*read), id("main-ad"));
    auto& originalData = static_cast<AuxiliaryData&>(*original);
    auto& readData = static_cast<AuxiliaryData&>(*read);
    // The three values are a number, a string and a list. The list holds a number and a symbol,
    // which is why the values are compared element by element below.
    EXPECT_EQ(readData.size(), 3u);
    for (char const* key : {"k", "s", "l"}) {
        PropertyValue expected, value;
        ASSERT_EQ(originalData.getValue(key, expected), 0) << key;
        ASSERT_EQ(readData.getValue(key, value), 0) << key;
        EXPECT_TRUE(contentWriteSameValue(value, expected)) << key;
    }

    // Data without values is no fragment: nothing is written.
    AuxiliaryData empty(book_.get(), id("main"));
    // Writing still succeeds and returns a stream; it is the text that is empty. Callers can't
    // take a successful write as a sign that a fragment was produced.
    ASSERT_TRUE(written(empty));
    EXPECT_EQ(text_, "");
}

TEST_F(ContentWriteTest, AuxiliaryDataFallsBackToSectionMetadataAndCopiesDeeply) {
    std::shared_ptr<IAuxiliaryData> data;
    ASSERT_EQ(content_->getAuxiliaryData(data, id("main-ad"), id("main")), 0);
    struct Case {
        char const* key;
        bool fallback;
        int result;
    } const cases[] = {
        {"k", false, 0},    {"k", true, 0},       {"title", false, 13},
        {"title", true, 0}, {"absent", true, 13},
    };
    for (auto const& c : cases) {
        PropertyValue value;
        EXPECT_EQ(data->getValue(c.key, value, c.fallback), c.result) << c.key << c.fallback;
    }
    PropertyValue title;
    ASSERT_EQ(data->getValue("title", title, true), 0);
    EXPECT_STREQ(title.asRawString(book_->getStringTable()), "Main");

    std::vector<qzds::ImmutableString> names;
    ASSERT_EQ(data->getNames(names), 0);
    // Only the data's own keys k, s and l are listed. "title" is left out, although getValue can
    // reach it through the fallback.
    EXPECT_EQ(names.size(), 3u);

    auto copy = data->duplicate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(idOf(*copy), id("main-ad"));
    PropertyValue list;
    ASSERT_EQ(copy->getValue("l", list), 0);
    std::vector<PropertyValue>* elements = nullptr;
    ASSERT_TRUE(list.asList(&elements) && elements);
    // asList gives a pointer to the list itself, so this append would show up in the original if
    // the copy shared its lists. The original must still have two elements at the end.
    elements->push_back(PropertyValue::fromUnsignedInt(9));
    // Setting an unset value on the copy must leave "k" in the original, which is read again right
    // below.
    ASSERT_EQ(copy->setValue("k", PropertyValue()), 0);
    PropertyValue original;
    EXPECT_EQ(data->getValue("k", original), 0);
    ASSERT_EQ(data->getValue("l", original), 0);
    std::vector<PropertyValue> kept;
    ASSERT_TRUE(original.asListCopy(kept));
    EXPECT_EQ(kept.size(), 2u);
}

TEST_F(ContentWriteTest, NewIdsRenameTheObject) {
    std::shared_ptr<IStoryLine> story;
    ASSERT_EQ(content_->getStoryLine(story, id("named"), true), 0);
    std::shared_ptr<IRubyContent> ruby;
    ASSERT_EQ(content_->getRubyContent(ruby, id("rb1"), nullptr, true), 0);
    std::shared_ptr<IAnchor> anchor;
    ASSERT_EQ(AnchorCreator(book_.get())
                  .createAnchor(stream("anchor::{anchor_name: a1}"), anchor, nullptr),
              0);
    auto named = structure("t1");
    auto unnamed = std::make_shared<Structure>(book_.get(), 0);
    struct Case {
        char const* name;
        // Plain pointers: the shared pointers declared above own the objects and must outlive the
        // table.
        IVZTObject* object;
        PropertyName property;  // holds the new id afterwards; 0 for none
        // Reads the name through the object's own accessor after the renaming, to show that it
        // agrees with the id and the property. It is null for structures, which have no such name,
        // and the call is then skipped.
        std::function<SymbolID()> name_;
    } const cases[] = {
        {"story line", story.get(), qzSymbol("story_name"), [&] { return story->getStoryName(); }},
        {"ruby content", ruby.get(), qzSymbol("ruby_name"), [&] { return ruby->getRubyName(); }},
        {"anchor", anchor.get(), qzSymbol("anchor_name"), [&] { return anchor->getAnchorName(); }},
        {"structure with vzt_id", named.get(), qzSymbol("vzt_id"), nullptr},
        {"structure without", unnamed.get(), 0, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolID before = idOf(*c.object);
        ASSERT_EQ(c.object->setNewVztID(), 0);
        SymbolID after = idOf(*c.object);
        EXPECT_NE(after, before);
        // Needed beside the check above: an id that stayed or became 0 would pass as different for
        // the objects that had one before.
        EXPECT_NE(after, 0u);
        PropertyValue value;
        if (c.property != 0) {
            ASSERT_EQ(c.object->getProperty(c.property, value), 0);
            EXPECT_EQ(value.getPayload(), after);
        } else {
            // A structure created without a vzt_id gets its new id as object id only. The return
            // value is ignored because what matters is that no property was added.
            c.object->getProperty(qzSymbol("vzt_id"), value);
            EXPECT_TRUE(value.isUnset());
        }
        if (c.name_) {
            EXPECT_EQ(c.name_(), after);
        }
    }
}

// Word boundaries can stay behind in the fragment, with only their location recorded, and are
// fetched when the structure is written or asked for them. An error in fetching has to reach the
// caller, or the structure would be written without its boundaries and look complete.
TEST_F(ContentWriteTest, WordBoundariesLeftInTheFragmentAreReadBeforeWriting) {
    struct Case {
        char const* name;
        SymbolID type, fragment;
        // With type and fragment both 0 there is nothing to fetch, which is no error. A fragment
        // that can't be found gives 13. The fragment t3 exists but has no word_boundary_list,
        // which gives 4.
        int result;
    } const cases[] = {
        {"no fragment recorded", 0, 0, 0},
        {"a fragment the book lacks", qzSymbol("structure"), id("nowhere"), 13},
        {"a fragment without the list", qzSymbol("structure"), id("t3"), 4},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = structure("t1");
        auto location = std::make_shared<_stream_info>();
        location->fragmentType = c.type;
        location->fragmentID = c.fragment;
        location->length = 4;
        original->setWordBoundaryLocation(location);
        std::shared_ptr<IonWriter> writer = std::make_shared<modeltest::FailingWriter>(*book_, 0);
        EXPECT_EQ(original->serialize(writer, false), c.result);
        PropertyValue list;
        // Asked again after serialize, the property must give the same code. A failed fetch may
        // not be remembered as done and then pass for a structure without boundaries.
        EXPECT_EQ(original->getProperty(qzSymbol("word_boundary_list"), list), c.result);
        EXPECT_TRUE(list.isUnset());
    }
}

TEST_F(ContentWriteTest, EveryWriterFailureGives20) {
    std::shared_ptr<IStoryLine> flow;
    ASSERT_EQ(content_->getStoryLine(flow, id("flow")), 0);
    std::shared_ptr<IRubyContent> ruby;
    ASSERT_EQ(content_->getRubyContent(ruby, id("rb1"), nullptr), 0);
    std::shared_ptr<IAnchor> anchor;
    ASSERT_EQ(AnchorCreator(book_.get())
                  .createAnchor(stream("anchor::{anchor_name: a1, uri: \"u\","
                                       " position: {id: p1, offset: 3}}"),
                                anchor, nullptr),
              0);
    std::shared_ptr<IAuxiliaryData> data;
    ASSERT_EQ(content_->getAuxiliaryData(data, id("main-ad"), 0), 0);
    // The table needs one object for each way of writing: t1 with a point event added covers left,
    // top, width and height, "rich" covers counted and blob events with an embedded structure, and
    // t2 covers children written as symbols.
    auto placed = structure("t1");
    auto rich = structure("rich");
    auto byName = structure("t2");
    EventsData event(book_.get());
    event.setOffset(ElementOffset(1, 2));
    event.setLength(ElementOffset(3, 4));
    placed->getMutableEvents()->push_back(event);

    struct Case {
        char const* name;
        IVZTObject* object;
        bool writeInline;
    } const cases[] = {
        {"structure", rich.get(), true},
        {"structure by name", byName.get(), false},
        {"structure with a point event", placed.get(), false},
        {"story line", flow.get(), false},
        {"ruby content", ruby.get(), false},
        {"anchor", anchor.get(), false},
        {"auxiliary data", data.get(), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.object, nullptr);
        // The object is serialized over and over, with the writer made to fail at a different
        // point, and the code of each run is collected. A call whose error is dropped shows up as
        // an entry other than 20.
        std::vector<int> results = modeltest::resultsOfEachFailure(
            *book_,
            [&](std::shared_ptr<IonWriter>& writer) {
                return c.object->serialize(writer, c.writeInline);
            },
            true);
        // Without this an empty result would equal the empty vector built in the next line, and
        // the check would pass without a single failure having been tried.
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results, std::vector<int>(results.size(), 20));
    }
}

TEST_F(ContentWriteTest, EditedEventsAndParagraphsSurviveWritingAndReading) {
    auto rich = structure("rich");
    ASSERT_NE(rich, nullptr);
    EventsData added(book_.get());
    added.setOffset(ElementOffset::scalar(1));
    added.setLength(ElementOffset::scalar(2));
    added.setProperties()->setProperty(qzSymbol("style"), PropertyValue::fromBookSymbol(id("st9")));
    // The events are at first em, the link and the blob event. Inserting at 1 gives em, the new
    // one, the link and the blob event, so index 3 below is the blob event and three remain.
    // Removing before inserting would need index 2.
    rich->insertEvent(added, 1);
    ASSERT_EQ(rich->removeEvent(3), 0);  // the event with the blob length
    ASSERT_EQ(rich->getEvents()->size(), 3u);

    // Written inline because in1 exists only inside this structure and could not be found by name.
    auto read = readStructure(written(*rich, true));
    ASSERT_NE(read, nullptr);
    expectSameStructure(*rich, *read, "rich");
    auto before = rich->getParagraphs();
    auto after = read->getParagraphs();
    // Paragraphs are derived from content, events and word boundaries together, so they can differ
    // even where the raw parts were found equal. The count is asserted because both lists are
    // indexed below.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(bytesOf(after[i]->getText()), bytesOf(before[i]->getText())) << i;
        ASSERT_EQ(after[i]->getEvents().size(), before[i]->getEvents().size()) << i;
        for (size_t e = 0; e < before[i]->getEvents().size(); ++e) {
            EXPECT_EQ(after[i]->getEvents()[e].getOffset(), before[i]->getEvents()[e].getOffset());
            EXPECT_EQ(after[i]->getEvents()[e].getLength(), before[i]->getEvents()[e].getLength());
        }
        std::vector<WordBoundary> a, b;
        // The return codes are compared first and both calls fill their lists, so the next line
        // compares what was really read. A paragraph without boundaries only has to behave the
        // same on both sides.
        EXPECT_EQ(after[i]->getWordBoundaryList(a), before[i]->getWordBoundaryList(b)) << i;
        EXPECT_EQ(a, b) << i;
    }
}

TEST_F(ContentWriteTest, StyleEventsFindTheirRubyElements) {
    // Makes one entry of a ruby_id_list. A null name leaves out ruby_name and a negative offset or
    // length leaves out that property, so that the event's own values have to step in.
    auto entry = [&](char const* name, unsigned rubyId, int offset, int length) {
        auto list = std::make_shared<__PropertyList>(book_.get());
        if (name) list->setProperty(qzSymbol("ruby_name"), PropertyValue::fromBookSymbol(id(name)));
        list->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(rubyId));
        if (offset >= 0)
            list->setProperty(qzSymbol("offset"), PropertyValue::fromUnsignedInt(offset));
        if (length >= 0)
            list->setProperty(qzSymbol("length"), PropertyValue::fromUnsignedInt(length));
        return PropertyValue::fromPropertyList(list);
    };
    // Gives 0 when nothing was found. The ruby ids in the book are 1 and 2, so 0 can't be mistaken
    // for an element.
    auto rubyIdOf = [](std::shared_ptr<IStructure> const& s) {
        return s ? s->getRawPropertyList()->getProperty(qzSymbol("ruby_id")).asUnsignedInt() : 0u;
    };
    EventsData event(book_.get());
    event.setOffset(ElementOffset::scalar(10));
    event.setLength(ElementOffset::scalar(4));
    ElementOffset start, end;
    EXPECT_EQ(event.getRubyContent(0, 0, start, end), nullptr);  // no ruby name
    // The start is filled in from the event's own offset even when no ruby content is found.
    EXPECT_EQ(start.value(), 10u);

    event.setProperties()->setProperty(qzSymbol("ruby_name"),
                                       PropertyValue::fromBookSymbol(id("rb1")));
    EXPECT_EQ(event.getRubyContent(0, 0, start, end), nullptr);  // no ruby id
    event.setProperties()->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(2));
    EXPECT_EQ(rubyIdOf(event.getRubyContent(0, 0, start, end)), 2u);

    event.setProperties()->setProperty(
        qzSymbol("ruby_id_list"),
        PropertyValue::fromList({entry("rb1", 1, 2, 1), entry(nullptr, 2, -1, -1)}));
    // The list wins over the event's own ruby_id, which is still 2 at this point: entry 0 names
    // element 1.
    ASSERT_EQ(rubyIdOf(event.getRubyContent(0, 0, start, end)), 1u);
    // The entry's offset counts from the event's start, so 10 + 2 gives 12. Despite its name, end
    // receives a length: it is the entry's 1, not a position such as 13.
    EXPECT_EQ(start.value(), 12u);
    EXPECT_EQ(end.value(), 1u);
    // Past the last entry the last is taken; without a name of its own the event's counts.
    ASSERT_EQ(rubyIdOf(event.getRubyContent(0, 7, start, end)), 2u);
    // The last entry has no offset or length, so the event's own 10 and 4 are returned unchanged.
    // They must also replace the 12 and 1 left in the variables by the call before.
    EXPECT_EQ(start.value(), 10u);
    EXPECT_EQ(end.value(), 4u);
    event.setProperties()->setProperty(qzSymbol("ruby_id_list"),
                                       PropertyValue::fromList({entry("nowhere", 1, -1, -1)}));
    // The entry's own name comes first. There is no falling back to the event's rb1 and ruby_id 2,
    // both still set, when that name leads nowhere.
    EXPECT_EQ(event.getRubyContent(0, 0, start, end), nullptr);
    // An event may have no property list at all, and the lookup must then return null instead of
    // reading through it.
    event.setPropertyList(nullptr);
    EXPECT_EQ(event.getRubyContent(0, 0, start, end), nullptr);
}

}  // namespace
