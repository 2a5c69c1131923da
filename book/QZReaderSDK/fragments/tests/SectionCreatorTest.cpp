// Tests of the section creator: section names, page templates and their dependencies, switch
// maps, unbounded nesting and failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "MoreFragmentsBook.h"
#include "fragments/SectionCreator.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/LayoutImpl.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::DocSection;
using qzsdk::IDocSection;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SectionCreator;

// Builds sections from text and binary fragments and checks their names, page templates,
// dependencies and reading order switch maps. Damage inside a template or a switch map costs just
// that part, while damage to the section itself fails the read with 4 and leaves the caller's
// pointer alone. Switch maps also depend on the book: `givePositionInfo` has to be called before
// the read, or they come out empty. The tests of one form share their helpers but not their book,
// since a fresh fixture is made for each test.
class SectionCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // The object info carries the name `sec`, yet the first test expects `c1`, so the
    // `section_name` in the fragment decides what the section is called.
    int read(std::string const& ion, std::shared_ptr<IDocSection>& out) {
        qzsdk::VZTObjectInfo info(book.symbol("sec"), qzSymbol("section"));
        return SectionCreator(&book).createDocSection(out, book.fragment(GetParam(), ion), info,
                                                      nullptr);
    }
    // Returns a reference to a map reached through the section, so keep the section alive for as
    // long as the map is in use.
    static qzsdk::ReadingOrderSwitchMap& switches(std::shared_ptr<IDocSection> const& section) {
        return std::dynamic_pointer_cast<DocSection>(section)
            ->getReadingOrderSwitchMapWrapper()
            ->getSwitchMaps();
    }

    RecordingBook book;
};

TEST_P(SectionCreatorTest, NamedByItsSectionName) {
    std::shared_ptr<IDocSection> section;
    // The inner `set_parameters` is flattened: `height` ends up as a property of the section
    // itself, next to `width` from the outer one. Lists under unknown names are kept here, whereas
    // the resource creator skips them.
    ASSERT_EQ(read("{section_name: c1, page_templates: [{type: text, n: 1}, {type: container}],"
                   " set_parameters: {width: 5, set_parameters: {height: 6}},"
                   " version_info: {version: {major_version: 1}}, other: [1], more: {a: 1}}",
                   section),
              0);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getSectionName(), book.symbol("c1"));
    std::shared_ptr<qzsdk::IVZTId> id;
    ASSERT_EQ(section->getVZTId(id), 0);
    SymbolID symbol = 0;
    id->getSymbol(symbol);
    EXPECT_EQ(symbol, book.symbol("c1"));
    EXPECT_EQ(section->getProperty(qzSymbol("width")).asInt(), 5);
    EXPECT_EQ(section->getProperty(qzSymbol("height")).asInt(), 6);
    EXPECT_EQ(section->getProperty(book.symbol("other")).getKind(), PropertyValue::kList);
    ASSERT_EQ(section->getPageTemplates().size(), 2u);
    EXPECT_EQ(section->getPageTemplates()[0]->getPropertyList()->getProperty(book.symbol("n")).asInt(),
              1);
    EXPECT_TRUE(switches(section).empty());
}

TEST_P(SectionCreatorTest, BrokenTemplateLeavesAnEmptyVector) {
    // A layout with one template, recorded in the book under the name `lay`. The first section
    // below does not name it and so gets nothing from it.
    auto borrowed = std::make_shared<qzsdk::ComponentLayoutImpl>(&book);
    borrowed->getLayouts().push_back(std::make_shared<qzsdk::LayoutImpl>(&book, 0));
    book.recording->componentLayouts[book.symbol("lay")] = borrowed;

    std::shared_ptr<IDocSection> section;
    // The bad field spoils its template but not the section: the read returns 0 and the vector of
    // templates is empty, which makes choosing a template fail with 13.
    ASSERT_EQ(read("{section_name: c1, page_templates: [{type: text, bad: vzt_id::\"\"}]}", section),
              0);
    EXPECT_TRUE(section->getPageTemplates().empty());
    std::shared_ptr<qzsdk::IConditionalLayout> chosen;
    EXPECT_EQ(section->getPageTemplate(chosen, nullptr), 13);
    EXPECT_FALSE(chosen);

    // A section without templates of its own borrows those of the layout it names.
    std::shared_ptr<IDocSection> borrowing;
    ASSERT_EQ(read("{section_name: c2, layout: lay}", borrowing), 0);
    EXPECT_EQ(borrowing->getPageTemplates().size(), 1u);
    EXPECT_EQ(borrowing->getPageTemplate(chosen, nullptr), 0);
    // Compares pointers, so the section must hand out the very template the layout owns and not a
    // copy.
    EXPECT_EQ(chosen, borrowed->getLayouts()[0]);
}

TEST_P(SectionCreatorTest, DependenciesOfTheOwnTemplates) {
    for (char const* name : {"st1", "e1", "s1", "a1", "fn"}) book.symbol(name);
    std::shared_ptr<IDocSection> section;
    // One template with four kinds of reference: `story_name` yields a storyline, `resource_name`
    // an external resource, `style` a style, and the `anchor a1` pair inside the condition an
    // anchor. The last one shows that condition expressions are searched too.
    ASSERT_EQ(read("{section_name: c1, page_templates: [{type: container, story_name: st1,"
                   " resource_name: e1, style: s1, condition: (fn anchor a1)}]}",
                   section),
              0);
    qzsdk::VZTObjectInfoList dependencies;
    ASSERT_EQ(section->getDependencies(dependencies), 0);
    // The list holds pointers, so type and id are copied into pairs that compare by value. The
    // search accepts them in whatever order they come and does not mind further dependencies.
    std::vector<std::pair<SymbolID, SymbolID>> found;
    for (auto const& info : dependencies) found.emplace_back(info->getType(), info->getId());
    auto contains = [&](SymbolID type, SymbolID id) {
        return std::find(found.begin(), found.end(), std::make_pair(type, id)) != found.end();
    };
    EXPECT_TRUE(contains(qzSymbol("storyline"), book.symbol("st1")));
    EXPECT_TRUE(contains(qzSymbol("external_resource"), book.symbol("e1")));
    EXPECT_TRUE(contains(qzSymbol("style"), book.symbol("s1")));
    EXPECT_TRUE(contains(qzSymbol("anchor"), book.symbol("a1")));
    // And the section's own auxiliary data.
    EXPECT_TRUE(contains(qzSymbol("auxiliary_data"), book.symbol("c1-ad")));
}

TEST_P(SectionCreatorTest, SwitchMapsNeedPositionInformation) {
    std::shared_ptr<IDocSection> section;
    // The entry is complete and would count in a book with position information. Without it the
    // map is left empty, and the read is not treated as failed.
    ASSERT_EQ(read("{section_name: c1, reading_order_switch_map: [{target_reading_order: r1,"
                   " switch_map: [{source_position: {id: 5}, target_position: {id: 9}}]}]}",
                   section),
              0);
    EXPECT_TRUE(switches(section).empty());
}

TEST_P(SectionCreatorTest, SwitchMapEntries) {
    // Has to come before the read, because the switch map is built while the fragment is read.
    book.givePositionInfo();
    for (char const* name : {"r1", "r2", "r3"}) book.symbol(name);
    std::shared_ptr<IDocSection> section;
    // Of these entries `r1` and `r3` remain. `r1` gets two pairs, one of them from a nested list,
    // which is read as if its contents stood in the outer one. The entry with no reading order and
    // `r2` with its empty map leave nothing behind, and the stray 5 is passed over.
    ASSERT_EQ(read("{section_name: c1, reading_order_switch_map: ["
                   " {target_reading_order: r1, switch_map: ["
                   "   {source_position: {id: 5}, target_position: {id: 9}, x: 1},"
                   "   [{source_position: {id: 6}}]]},"
                   " {switch_map: [{source_position: {id: 7}}]},"
                   " {target_reading_order: r2, switch_map: []},"
                   " [{target_reading_order: r3, switch_map: [{target_position: {id: 2}}]}],"
                   " {target_reading_order: r3, switch_map: [{target_position: {id: 3}}]},"
                   " 5]}",
                   section),
              0);
    auto& map = switches(section);
    ASSERT_EQ(map.size(), 2u);
    auto const& r1 = *map.at(book.symbol("r1"));
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_EQ(r1[0]->first.getElementID(), 5u);
    EXPECT_EQ(r1[0]->second.getElementID(), 9u);
    EXPECT_EQ(r1[1]->first.getElementID(), 6u);
    // A pair may lack a position; the missing one reads as element 0.
    EXPECT_EQ(r1[1]->second.getElementID(), 0u);
    // The later entry of one reading order replaces the earlier one.
    auto const& r3 = *map.at(book.symbol("r3"));
    ASSERT_EQ(r3.size(), 1u);
    EXPECT_EQ(r3[0]->second.getElementID(), 3u);
}

TEST_P(SectionCreatorTest, SwitchFieldsInAnyOrder) {
    book.givePositionInfo();
    for (char const* name : {"r1"}) book.symbol(name);
    std::shared_ptr<IDocSection> section;
    // Both orders are reversed here: the target stands before the source, and the pairs stand
    // before the reading order they belong to. A reader must therefore hold the pairs until the
    // enclosing struct ends, and must assign positions by field name and not by arrival.
    ASSERT_EQ(read("{section_name: c1, reading_order_switch_map: [{switch_map: ["
                   "{target_position: {id: 4}, source_position: {id: 3}}],"
                   " target_reading_order: r1}]}",
                   section),
              0);
    auto& map = switches(section);
    ASSERT_EQ(map.size(), 1u);
    auto const& pairs = *map.at(book.symbol("r1"));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->first.getElementID(), 3u);
    EXPECT_EQ(pairs[0]->second.getElementID(), 4u);
}

TEST_P(SectionCreatorTest, UnboundedNestingEndsInAnError) {
    std::string setParameters, lists;
    for (int i = 0; i < 3000; ++i) setParameters += "{set_parameters: ";
    std::string closing(3000, '}');
    std::shared_ptr<IDocSection> section;
    // Nested parameter sets are flattened into the section, so a chain of 3000 cannot just be
    // dropped like a bad switch map: the whole read fails with 4, in both forms.
    EXPECT_EQ(read("{section_name: c1, set_parameters: " + setParameters + "{}" + closing + "}",
                   section),
              4);
    for (int i = 0; i < 3000; ++i) lists += "[";
    std::string closeLists(3000, ']');
    // Too deep a switch map is given up; the section is read without one. (Our binary
    // writer does not write such nesting at all, so that form has no fragment.)
    section.reset();
    ASSERT_EQ(read("{section_name: c1, reading_order_switch_map: [{target_reading_order: r1,"
                   " switch_map: " + lists + closeLists + "}], width: 3}",
                   section),
              GetParam() == Form::Text ? 0 : 4);
    if (GetParam() == Form::Text) {
        EXPECT_TRUE(switches(section).empty());
        // `width` stands after the deep lists in the fragment, so its value shows that reading
        // picked up again behind the abandoned map.
        EXPECT_EQ(section->getProperty(qzSymbol("width")).asInt(), 3);
    }
}

TEST_P(SectionCreatorTest, FailureLeavesTheCallerAlone) {
    std::shared_ptr<IDocSection> previous = std::make_shared<DocSection>(&book, 3);
    // The second input has a good name before the bad field, so a partly filled section exists by
    // the time the read fails; it must not reach the caller.
    for (char const* ion : {"", "{section_name: c1, bad: vzt_id::\"\"}"}) {
        std::shared_ptr<IDocSection> section = previous;
        EXPECT_EQ(read(ion, section), 4) << ion;
        EXPECT_EQ(section, previous);
    }
}

// Instantiates the suite for both forms; `GetParam` in `read` picks the one to build.
INSTANTIATE_TEST_SUITE_P(BothForms, SectionCreatorTest, ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
