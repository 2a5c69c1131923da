// Structures, story lines and ruby content: text, children, content lists, style events,
// word boundaries, and book data that refers to itself.
#include <gtest/gtest.h>

#include <string>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/StreamParser.h"
#include "fragments/StructureCreator.h"
#include "fragments/StyleEventHandlers.h"
#include "model/Plugin.h"
#include "model/StoryLine.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/PropertyList.h"

namespace {

using fragtest::TestBook;
using qzsdk::IStructure;
using qzsdk::ParagraphElement;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::VZTObjectInfo;

// Selects the encoding for structureCreatorFragment(); it is also the parameter of the Structures
// tests, which therefore run once for each form.
enum class StructureCreatorForm { Text, Binary };

// Builds the input stream in the chosen form. The binary form is encoded with the storage of the
// book that will read it, because its symbols are stored as numbers.
std::shared_ptr<qzio::__ISimpleIStream> structureCreatorFragment(TestBook& book,
                                                                 StructureCreatorForm form,
                                                                 std::string const& ion) {
    return form == StructureCreatorForm::Text ? fragtest::textFragment(ion)
                                              : fragtest::binaryFragment(book.storage(), ion);
}

// Returns a marker in place of the text if the element is null or of another type, so a comparison
// fails with a readable message and not with a crash. The length is passed explicitly, so the raw
// data need not end in a zero byte.
std::string textOf(std::shared_ptr<ParagraphElement> const& element) {
    auto text = std::dynamic_pointer_cast<qzsdk::TextElement>(element);
    if (!text) return "<not text>";
    return std::string(reinterpret_cast<char const*>(text->getText().getRawData()),
                       text->getText().byteLength());
}

// Returns 0 for an object without an id, so callers can compare the result directly with a symbol
// of the book.
qzsdk::SymbolID idOf(qzsdk::IVZTObject& object) {
    std::shared_ptr<qzsdk::IVZTId> id;
    object.getVZTId(id);
    qzsdk::SymbolID symbol = 0;
    if (id) id->getSymbol(symbol);
    return symbol;
}

// Reads one structure with a fresh creator and returns its result code. The id stands for the
// fragment the stream is said to come from; it matters to the word boundary tests, which expect to
// find it in the recorded location, and can stay 0 elsewhere.
int readStructure(TestBook& book, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                  std::shared_ptr<IStructure>& out, qzsdk::SymbolID id = 0) {
    qzsdk::StructureCreator creator(&book);
    return creator.createStructure(stream, out, VZTObjectInfo(id, qzSymbol("structure")), nullptr);
}

class Structures : public ::testing::TestWithParam<StructureCreatorForm> {};

TEST_P(Structures, IdAndTextContent) {
    TestBook book;
    std::shared_ptr<IStructure> s;
    ASSERT_EQ(readStructure(
                  book,
                  structureCreatorFragment(
                      book, GetParam(), "{vzt_id: vzt_id::\"s1\", type: text, content: \"Hello\"}"),
                  s),
              0);
    EXPECT_EQ(idOf(*s), book.symbol("s1"));
    // The id is not taken out of the properties when it becomes the id of the object: both places
    // must hold the same symbol.
    EXPECT_EQ(s->getRawPropertyList()->getProperty(qzSymbol("vzt_id")).getPayload(),
              book.symbol("s1"));
    // The count is asserted first because the next line indexes the vector.
    ASSERT_EQ(s->getContentElements().size(), 1u);
    EXPECT_EQ(textOf(s->getContentElements()[0]), "Hello");
    EXPECT_EQ(s->getType(), qzSymbol("text"));
}

// Content given as a struct is a reference to a text block, by name and index, and not text of its
// own. The members of `set_parameters` are lifted into the property list of the structure, so
// `color` is found there beside `height`, which was written directly.
TEST_P(Structures, TextBlockReferenceAndParameters) {
    TestBook book;
    std::shared_ptr<IStructure> s;
    ASSERT_EQ(
        readStructure(book,
                      structureCreatorFragment(book, GetParam(),
                                               "{content: {name: tb1, index: 2}, "
                                               "set_parameters: {color: 3, width: 4}, height: 5}"),
                      s),
        0);
    ASSERT_EQ(s->getContentElements().size(), 1u);
    auto block = std::dynamic_pointer_cast<qzsdk::TextBlockElement>(s->getContentElements()[0]);
    // The cast yields null for any other kind of element, so this has to hold before the block is
    // used.
    ASSERT_TRUE(block);
    EXPECT_EQ(block->getTextBlockId(), book.symbol("tb1"));
    EXPECT_EQ(block->getIndex(), 2u);
    EXPECT_EQ(s->getRawPropertyList()->getProperty(qzSymbol("color")).asInt(), 3);
    EXPECT_EQ(s->getRawPropertyList()->getProperty(qzSymbol("height")).asInt(), 5);
}

TEST_P(Structures, StyleEventsAreKept) {
    TestBook book;
    std::shared_ptr<IStructure> s;
    ASSERT_EQ(readStructure(book,
                            structureCreatorFragment(book, GetParam(),
                                                     "{content: \"abcdef\", style_events: "
                                                     "[{offset: 1, length: 2, font_weight: bold}, "
                                                     "{offset: {width: 1, height: 1}}]}"),
                            s),
              0);
    // Two events go in and one comes out. The second gives its offset as a struct and not as a
    // number; it is left out without failing the structure.
    ASSERT_EQ(s->getEvents()->size(), 1u);
    EXPECT_EQ((*s->getEvents())[0].getOffset().value(), 1u);
}

// Checks two results of one content list: which structures become children, and which of them also
// appear as embedded elements in the content.
TEST_P(Structures, ContentListChildrenAndEmbedding) {
    struct Case {
        // The Ion text of the content list, which also labels a failed expectation.
        char const* list;
        std::size_t children;
        // The number of content elements of type kEmbedded, which can be lower than the number of
        // children.
        std::size_t embedded;
    };
    // Structures alone are plain children and embed nothing. A string beside them, as in the
    // second row, makes both structures embedded elements, while the string itself is not counted
    // as a child. In the third row all three are embedded, yet in the fourth none is, although it
    // too has a `render: 2`. The last row has a child with an empty name: that child is dropped
    // and the rest is still read, giving one child and result 0.
    for (Case c : {Case{"[{content: \"a\"}, {content: \"b\"}]", 2, 0},
                   Case{"[\"x\", {content: \"a\"}, {content: \"b\"}]", 2, 2},
                   Case{"[{render: 1}, {render: 2}, {render: 3.5e0}]", 3, 3},
                   Case{"[{render: 2}, {content: \"a\"}]", 2, 0},
                   Case{"[{a: vzt_id::\"\"}, {content: \"ok\"}]", 1, 0}}) {
        // A new book for each row keeps symbols and structures of one row out of the next.
        TestBook book;
        std::shared_ptr<IStructure> s;
        ASSERT_EQ(readStructure(book,
                                structureCreatorFragment(
                                    book, GetParam(),
                                    std::string("{type: text, content_list: ") + c.list + "}"),
                                s),
                  0)
            << c.list;
        EXPECT_EQ(s->getChildList().size(), c.children) << c.list;
        std::size_t embedded = 0;
        for (auto const& e : s->getContentElements()) {
            // The comparison adds 1 for an embedded element and 0 for any other.
            embedded += e->myType() == ParagraphElement::kEmbedded;
        }
        EXPECT_EQ(embedded, c.embedded) << c.list;
    }
}

TEST_P(Structures, NamedChildrenComeFromTheBook) {
    TestBook book;
    // The fragment has to be in the book before the read, because `s7` is resolved while the
    // content list is being built.
    book.addTextFragment(qzSymbol("structure"), book.symbol("s7"),
                         "{vzt_id: s7, content: \"seven\"}");
    std::shared_ptr<IStructure> s;
    ASSERT_EQ(readStructure(book,
                            structureCreatorFragment(book, GetParam(),
                                                     "{content_list: [s7, {content: \"x\"}]}"),
                            s),
              0);
    ASSERT_EQ(s->getChildList().size(), 2u);
    // The named child comes first, so children from the book and children written inline share one
    // list in the order of the source.
    EXPECT_EQ(idOf(*s->getChildList()[0]), book.symbol("s7"));
    EXPECT_EQ(textOf(s->getChildList()[0]->getContentElements()[0]), "seven");
}

INSTANTIATE_TEST_SUITE_P(BothForms, Structures,
                         ::testing::Values(StructureCreatorForm::Text,
                                           StructureCreatorForm::Binary));

// Book data that refers to itself ends in an error instead of a loop or a child that is
// its own sibling.
struct SelfReferenceCase {
    char const* name;
    // The first entry is the structure the test asks for; the others are there to be found from
    // it.
    std::vector<std::pair<char const*, char const*>> fragments;  // id, text
    // The code that getStructure must return, with 0 for data that is unusual but allowed.
    int result;
};

class SelfReference : public ::testing::TestWithParam<SelfReferenceCase> {};

TEST_P(SelfReference, EndsInAnError) {
    SelfReferenceCase c = GetParam();
    TestBook book;
    // All fragments are registered before the request, since each may name one that stands later
    // in the list.
    for (auto const& [id, text] : c.fragments) {
        book.addTextFragment(qzSymbol("structure"), book.symbol(id), text);
    }
    std::shared_ptr<IStructure> before = std::make_shared<qzsdk::Structure>(&book, 0);
    std::shared_ptr<IStructure> out = before;
    std::shared_ptr<IStructure> got;
    int result = book.content().getStructure(got, book.symbol(c.fragments[0].first));
    EXPECT_EQ(result, c.result) << c.name;
    // A failed request must not hand out a partly built structure, so the pointer has to be null
    // still.
    if (c.result != 0) {
        EXPECT_FALSE(got) << c.name;
    }
}

// Builds a line of structures in which each names the next as its only child and the last holds
// text. chain(3) gives c0 with `[c1]`, c1 with `[c2]`, and c2 with the content "end". The returned
// pointers refer to the static strings, so they hold only until the next call.
std::vector<std::pair<char const*, char const*>> chain(int length) {
    static std::vector<std::string> texts;
    static std::vector<std::string> ids;
    // Clearing the vectors invalidates the pointers returned by an earlier call.
    texts.clear();
    ids.clear();
    // The ids need a loop of their own because the text of each structure names the id that
    // follows it.
    for (int i = 0; i < length; ++i) ids.push_back("c" + std::to_string(i));
    for (int i = 0; i < length; ++i) {
        texts.push_back(i + 1 < length ? "{content_list: [" + ids[i + 1] + "]}"
                                       : "{content: \"end\"}");
    }
    std::vector<std::pair<char const*, char const*>> out;
    // The pointers are taken only after both vectors are complete. Taken earlier they could
    // dangle, since a growing vector moves its strings.
    for (int i = 0; i < length; ++i) out.emplace_back(ids[i].c_str(), texts[i].c_str());
    return out;
}

// A structure that contains itself, directly or by way of another, gives 4, and so do a child
// listed twice by one parent and a child that does not exist. The shared grandchild is the allowed
// case: `s4` is reached through both `s2` and `s3`, but it is never its own ancestor or its own
// sibling, so the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Structures, SelfReference,
    ::testing::Values(
        SelfReferenceCase{"names itself", {{"s1", "{content_list: [s1]}"}}, 4},
        SelfReferenceCase{
            "mutual", {{"s1", "{content_list: [s2]}"}, {"s2", "{content_list: [s1]}"}}, 4},
        SelfReferenceCase{"same child twice",
                          {{"s1", "{content_list: [s2, s2]}"}, {"s2", "{content: \"x\"}"}},
                          4},
        SelfReferenceCase{"shared grandchild",
                          {{"s1", "{content_list: [s2, s3]}"},
                           {"s2", "{content_list: [s4]}"},
                           {"s3", "{content_list: [s4]}"},
                           {"s4", "{content: \"x\"}"}},
                          0},
        SelfReferenceCase{"missing child", {{"s1", "{content_list: [nowhere]}"}}, 4}));

TEST(StructureChains, LongChainsEndInAnError) {
    {
        TestBook book;
        // The links are used up within this block, before the second call to chain() replaces the
        // strings behind them.
        auto links = chain(10);
        for (auto const& [id, text] : links)
            book.addTextFragment(qzSymbol("structure"), book.symbol(id), text);
        std::shared_ptr<IStructure> s;
        EXPECT_EQ(book.content().getStructure(s, book.symbol("c0")), 0);
        std::vector<std::shared_ptr<IStructure>> all;
        EXPECT_EQ(s->collectDescendants(all), 0);
        // Ten structures give nine descendants, as the one that is asked does not count itself.
        EXPECT_EQ(all.size(), 9u);
    }
    {
        TestBook book;
        // No structure here refers back to itself, so it is the depth alone that must end in an
        // error. The limit lies somewhere between the 10 links above and these 300.
        auto links = chain(300);
        for (auto const& [id, text] : links)
            book.addTextFragment(qzSymbol("structure"), book.symbol(id), text);
        std::shared_ptr<IStructure> s;
        EXPECT_EQ(book.content().getStructure(s, book.symbol("c0")), 4);
    }
}

// A story line may mix text, inline structures and names in one list. Only the two structures are
// children, but the content has three elements in source order, with both structures embedded
// because text stands beside them.
TEST(StoryLines, ContentListOfTextStructsAndNames) {
    TestBook book;
    book.addTextFragment(qzSymbol("structure"), book.symbol("s7"), "{content: \"seven\"}");
    qzsdk::StoryLineCreator creator(&book);
    std::shared_ptr<qzsdk::IStoryLine> story;
    ASSERT_EQ(creator.createStoryLine(
                  fragtest::textFragment("{story_name: main, content_list: [\"text\", "
                                         "{content: \"child\"}, s7]}"),
                  story, VZTObjectInfo(book.symbol("main"), qzSymbol("storyline")), nullptr),
              0);
    EXPECT_EQ(story->getStoryName(), book.symbol("main"));
    EXPECT_EQ(idOf(*story), book.symbol("main"));
    // One structure taken by name, here `s7`, is enough to clear the flag, even though another is
    // written inline.
    EXPECT_FALSE(story->structuresInline());
    auto structure = story->getStructure();
    ASSERT_EQ(structure->getChildList().size(), 2u);
    auto const& elements = structure->getContentElements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(textOf(elements[0]), "text");
    EXPECT_EQ(elements[1]->myType(), ParagraphElement::kEmbedded);
    EXPECT_EQ(elements[2]->myType(), ParagraphElement::kEmbedded);
}

// With each structure written in place the flag stays set. The fragment has no `story_name`, so
// the name comes from the id in the request.
TEST(StoryLines, InlineStructuresKeepTheFlagAndTheNameFromTheRequest) {
    TestBook book;
    qzsdk::StoryLineCreator creator(&book);
    std::shared_ptr<qzsdk::IStoryLine> story;
    ASSERT_EQ(creator.createStoryLine(
                  fragtest::textFragment("{content_list: [{content: \"a\"}]}"), story,
                  VZTObjectInfo(book.symbol("asked"), qzSymbol("storyline")), nullptr),
              0);
    EXPECT_TRUE(story->structuresInline());
    EXPECT_EQ(story->getStoryName(), book.symbol("asked"));
}

// Elements are found by their `ruby_id` and not by position: 2 gives "b", the second of two, and
// an id that is not present gives null.
TEST(RubyContent, ElementsByRubyId) {
    TestBook book;
    qzsdk::RubyContentCreator creator(&book);
    std::shared_ptr<qzsdk::IRubyContent> ruby;
    ASSERT_EQ(creator.createRubyContent(
                  fragtest::textFragment("{ruby_name: r1, content_list: [{ruby_id: 1, content: "
                                         "\"a\"}, {ruby_id: 2, content: \"b\"}]}"),
                  ruby, VZTObjectInfo(book.symbol("r1"), qzSymbol("ruby_content")), nullptr),
              0);
    EXPECT_EQ(ruby->getRubyName(), book.symbol("r1"));
    EXPECT_EQ(ruby->countRubyElements(), 2u);
    ASSERT_TRUE(ruby->getRubyElement(2));
    EXPECT_EQ(textOf(ruby->getRubyElement(2)->getContentElements()[0]), "b");
    EXPECT_FALSE(ruby->getRubyElement(3));
}

// In a binary container book the list is not read with the structure: the structure keeps only the
// location, from which the values can be read later. This takes both a binary container storage
// and a binary fragment, and the second half of the test removes one of the two at a time.
TEST(WordBoundaryLists, DeferredInBinaryContainerBooks) {
    std::string ion = "{vzt_id: s1, word_boundary_list: [1, 2, 3, 4]}";
    {
        TestBook book(qzsdk::kBinaryContainerStorage);
        // The bytes are kept because they are read twice, first for the structure and then again
        // for the list alone.
        fragtest::Bytes bytes = fragtest::binaryBytes(book.storage(), ion);
        std::shared_ptr<IStructure> s;
        ASSERT_EQ(readStructure(book, fragtest::streamOver(bytes), s, book.symbol("s1")), 0);
        // The property has to be unset and not empty, so that a deferred list cannot pass for one
        // without entries.
        EXPECT_TRUE(s->getRawPropertyList()->getProperty(qzSymbol("word_boundary_list")).isUnset());
        auto location = s->getWordBoundaryLocation();
        ASSERT_TRUE(location);
        EXPECT_EQ(location->fragmentType, qzSymbol("structure"));
        // This is the id given with the request, which together with the type tells from which
        // fragment the list must be read later.
        EXPECT_EQ(location->fragmentID, book.symbol("s1"));
        EXPECT_GT(location->length, 0u);
        std::vector<PropertyValue> values;
        qzsdk::WordBoundaryCreator creator(&book);
        // The creator gets a new stream over the whole fragment and uses the location to find the
        // four values in it.
        ASSERT_EQ(creator.create(fragtest::streamOver(bytes), location, values), 0);
        EXPECT_EQ(values.size(), 4u);
    }
    // A combination of storage and fragment form in which the list is read at once.
    struct Now {
        int storage;
        StructureCreatorForm form;
    };
    for (Now now : {Now{qzsdk::kTextStorage, StructureCreatorForm::Binary},
                    Now{qzsdk::kBinaryContainerStorage, StructureCreatorForm::Text}}) {
        TestBook book(now.storage);
        std::shared_ptr<IStructure> s;
        ASSERT_EQ(readStructure(book, structureCreatorFragment(book, now.form, ion), s,
                                book.symbol("s1")),
                  0);
        // There is either a location or a list among the properties. Here the list was read, so no
        // location may be left behind.
        EXPECT_FALSE(s->getWordBoundaryLocation());
        std::vector<PropertyValue> const* values = nullptr;
        ASSERT_TRUE(
            s->getRawPropertyList()->getProperty(qzSymbol("word_boundary_list")).asList(&values));
        EXPECT_EQ(values->size(), 4u);
    }
}

// The four inputs fail for different reasons: no value at all, a struct that is not closed, an
// empty name, and a named child that the book does not have. The caller sees 4 for each of them,
// even for the empty name, which the stream parser itself reports as 24.
TEST(Structures, FailuresLeaveTheCallersPointer) {
    TestBook book;
    auto before = std::make_shared<qzsdk::Structure>(&book, 0);
    for (char const* ion :
         {"", "{content: \"a\"", "{x: vzt_id::\"\"}", "{content_list: [missing]}"}) {
        // Set anew for each input, so that a pointer changed by one failure cannot hide the next.
        std::shared_ptr<IStructure> out = before;
        EXPECT_EQ(readStructure(book, fragtest::textFragment(ion), out), 4) << ion;
        EXPECT_EQ(out, before) << ion;
    }
}

// What happens to the strings in a list depends on the name of the field. Under a name of the book
// they stay inline in the value, while under a name of the format they are interned and carry a
// string id.
TEST(Structures, ListsUnderBookNamesKeepStringsInline) {
    TestBook book;
    std::shared_ptr<IStructure> s;
    ASSERT_EQ(
        readStructure(book, fragtest::textFragment("{my_list: [\"a\"], annotations: [\"b\"]}"), s),
        0);
    std::vector<PropertyValue> const* mine = nullptr;
    ASSERT_TRUE(s->getRawPropertyList()->getProperty(book.symbol("my_list")).asList(&mine));
    EXPECT_EQ((*mine)[0].getKind(), PropertyValue::kInlineString);
    std::vector<PropertyValue> const* format = nullptr;
    ASSERT_TRUE(s->getRawPropertyList()->getProperty(qzSymbol("annotations")).asList(&format));
    EXPECT_EQ((*format)[0].getKind(), PropertyValue::kString);
}

}  // namespace

namespace {

// Type and id must match in the same entry, because the same name can be used for objects of
// different types.
bool hasInfo(qzsdk::VZTObjectInfoList const& list, qzsdk::SymbolID type, qzsdk::SymbolID id) {
    for (auto const& info : list) {
        if (info->getType() == type && info->getId() == id) return true;
    }
    return false;
}

// Each way of referring to another object is given once, and the field decides the type of the
// dependency. `style` leads to a style, `link_to` to an anchor, and `ruby_name` inside a style
// event to ruby content. `alt_content` inside an annotation leads to a story line, and an inline
// child with an id is itself named as a structure.
TEST(Dependencies, StructuresNameWhatTheyReferTo) {
    TestBook book;
    std::shared_ptr<IStructure> s;
    ASSERT_EQ(readStructure(book,
                            fragtest::textFragment(
                                "{style: st1, link_to: a1, content_list: [\"t\", {vzt_id: c1}], "
                                "style_events: [{offset: 0, length: 1, ruby_name: r1}], "
                                "annotations: [{alt_content: alt1}]}"),
                            s),
              0);
    qzsdk::VZTObjectInfoList deps;
    ASSERT_EQ(s->getDependencies(deps), 0);
    EXPECT_TRUE(hasInfo(deps, qzSymbol("style"), book.symbol("st1")));
    EXPECT_TRUE(hasInfo(deps, qzSymbol("anchor"), book.symbol("a1")));
    EXPECT_TRUE(hasInfo(deps, qzSymbol("structure"), book.symbol("c1")));
    EXPECT_TRUE(hasInfo(deps, qzSymbol("ruby_content"), book.symbol("r1")));
    EXPECT_TRUE(hasInfo(deps, qzSymbol("storyline"), book.symbol("alt1")));
}

TEST(Dependencies, InlineStoryLinesNameNoStructures) {
    TestBook book;
    // `s7` has a style of its own, so the test can tell whether the references of a named
    // structure leak into the story line.
    book.addTextFragment(qzSymbol("structure"), book.symbol("s7"), "{vzt_id: s7, style: st7}");
    qzsdk::StoryLineCreator creator(&book);
    // The two lists differ only in the trailing `s7`, and that one name reverses what is reported
    // for `c1` and `st1`.
    for (bool named : {false, true}) {
        std::shared_ptr<qzsdk::IStoryLine> story;
        std::string list = named ? "[{vzt_id: c1, style: st1}, s7]" : "[{vzt_id: c1, style: st1}]";
        ASSERT_EQ(creator.createStoryLine(
                      fragtest::textFragment("{story_name: m, content_list: " + list + "}"), story,
                      VZTObjectInfo(0, qzSymbol("storyline")), nullptr),
                  0);
        qzsdk::VZTObjectInfoList deps;
        ASSERT_EQ(story->getDependencies(deps), 0);
        // Written inline, the story line names what its structures refer to and no
        // structure; with a structure named by id, it names its structures and leaves
        // their references to them.
        EXPECT_EQ(story->structuresInline(), !named);
        EXPECT_EQ(hasInfo(deps, qzSymbol("structure"), book.symbol("c1")), named);
        EXPECT_EQ(hasInfo(deps, qzSymbol("structure"), book.symbol("s7")), named);
        EXPECT_EQ(hasInfo(deps, qzSymbol("style"), book.symbol("st1")), !named);
        // False in both rounds: without `s7` nothing refers to `st7`, and with it the reference is
        // left to `s7`.
        EXPECT_FALSE(hasInfo(deps, qzSymbol("style"), book.symbol("st7")));
    }
}

// Structures of type `plugin` are collected from the whole tree of the story line, so the one
// inside the container is found as well as the one at the top.
TEST(Plugins, PluginStructuresOfAStoryLineBecomeItsPlugins) {
    TestBook book;
    qzsdk::StoryLineCreator creator(&book);
    std::shared_ptr<qzsdk::IStoryLine> story;
    ASSERT_EQ(creator.createStoryLine(
                  fragtest::textFragment(
                      "{story_name: m, content_list: [{type: plugin, resource_name: r1, width: 20},"
                      " {type: text, content: \"between\"},"
                      " {type: container, content_list: [{type: plugin}]}]}"),
                  story, VZTObjectInfo(0, qzSymbol("storyline")), nullptr),
              0);
    std::vector<std::shared_ptr<qzsdk::IPlugin>> plugins;
    story->getPlugins(plugins);
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_EQ(plugins[0]->getResourceName(), book.symbol("r1"));
    EXPECT_EQ(plugins[0]->getWidth().asInt(), 20);
    // A plug-in without a `resource_name` is still made and reports 0 as its resource.
    EXPECT_EQ(plugins[1]->getResourceName(), 0u);
    // The plug-ins stay beside the structures, which keep their own tree.
    std::vector<std::shared_ptr<IStructure>> children;
    story->getChildren(children);
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(story->getStructure()->getChildList().size(), 3u);
    std::vector<std::shared_ptr<qzsdk::IPlugin>> copied;
    story->duplicate()->getPlugins(copied);
    // The vectors compare shared pointers, so equality means that the duplicate holds the very
    // same plug-in objects and not copies of them.
    EXPECT_EQ(copied, plugins);

    // A plug-in structure outside a story line makes no plug-in.
    std::shared_ptr<IStructure> alone;
    ASSERT_EQ(qzsdk::StructureCreator(&book).createStructure(
                  fragtest::textFragment("{vzt_id: p1, type: plugin}"), alone,
                  VZTObjectInfo(0, qzSymbol("structure")), nullptr),
              0);
    EXPECT_EQ(alone->getType(), qzSymbol("plugin"));
}

}  // namespace
