// Navigation fragments: book navigation, containers, units, inline entries, conditional
// groups and section navigation; objects named by id shared through the navigation object
// table; and navigation data that names itself or nests without end, which must end in an
// error rather than a loop, a stack overflow or a unit that is its own neighbour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/NavigationCreators.h"
#include "model/BookNavigationInfo.h"
#include "model/ReadingOrderWrapper.h"

namespace {

using fragtest::TestBook;
using qzsdk::__ConditionalNavigationGroupUnit;
using qzsdk::__NavigationContainer;
using qzsdk::__NavigationContainerEntry;
using qzsdk::__NavigationUnit;
using qzsdk::BookNavigation;
using qzsdk::INavigationUnit;
using qzsdk::NavigationContainerMap;
using qzsdk::NavigationContainerTable;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

enum class NavigationCreatorsForm { Text, Binary };

// The returned text becomes the last part of each test's name. GoogleTest accepts only letters,
// digits and underscores there, and the names must differ within a suite.
std::string navigationCreatorsFormName(
    ::testing::TestParamInfo<NavigationCreatorsForm> const& info) {
    return info.param == NavigationCreatorsForm::Text ? "Text" : "Binary";
}

// Each test of this fixture runs twice, with the same Ion source once as text and once as binary.
// The book and the object table live for one run of one test, so objects read by id in one step
// are still known in the next.
class NavigationTest : public ::testing::TestWithParam<NavigationCreatorsForm> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    std::shared_ptr<qzio::__ISimpleIStream> fragment(std::string const& ion) {
        return GetParam() == NavigationCreatorsForm::Text
                   ? fragtest::textFragment(ion)
                   : fragtest::binaryFragment(book.storage(), ion);
    }
    // Files a fragment under its type and the symbol of its name. The name in the Ion source is
    // separate, so a test has to write the same one in both places if it wants them to agree.
    void store(SymbolID type, char const* name, std::string const& ion) {
        SymbolID id = book.symbol(name);
        if (GetParam() == NavigationCreatorsForm::Text) {
            book.addTextFragment(type, id, ion);
        } else {
            book.addBinaryFragment(type, id, ion);
        }
    }
    void storeUnit(char const* name, std::string const& ion) {
        store(qzSymbol("nav_unit"), name, ion);
    }
    void storeContainer(char const* name, std::string const& ion) {
        store(qzSymbol("nav_container"), name, ion);
    }
    void storeGroup(char const* name, std::string const& ion) {
        store(qzSymbol("conditional_nav_group_unit"), name, ion);
    }

    // The creator is new for each call but the table is the fixture's, so a second read can find
    // units that an earlier one filed.
    int readUnit(std::string const& ion, std::shared_ptr<__NavigationUnit>& out) {
        qzsdk::NavigationUnitCreator creator(&book, &table);
        return creator.createNavigationUnit(out, fragment(ion));
    }
    int readContainer(std::string const& ion, std::shared_ptr<__NavigationContainer>& out) {
        qzsdk::NavigationContainerCreator creator(&book, &table);
        return creator.createNavigationContainer(out, fragment(ion), nullptr);
    }
    int readBookNavigation(std::string const& ion, std::shared_ptr<BookNavigation>& out) {
        qzsdk::BookNavigationCreator creator(&book, &table);
        return creator.createBookNavigation(fragment(ion), out);
    }

    // A failed getLabel and a null label both come back as an empty string, so a test cannot tell
    // the two apart here.
    std::string label(INavigationUnit& unit) {
        qzds::ImmutableString text;
        if (unit.getLabel(text) != 0 || text.cstring() == nullptr) return "";
        return std::string(text.cstring(), text.length());
    }
    std::vector<std::string> childLabels(__NavigationUnit const& unit) {
        std::vector<std::string> labels;
        for (auto const& child : unit.children()) labels.push_back(label(*child));
        return labels;
    }
    // Null means either that the reading order is not found or that it has no container of this
    // type. For the symbol default, find can fall back to the first reading order, so a result for
    // default does not prove an entry of that name.
    std::shared_ptr<__NavigationContainer> containerOf(BookNavigation const& navigation,
                                                       SymbolID readingOrder, SymbolID type) {
        std::shared_ptr<NavigationContainerMap> containers;
        if (navigation.find(readingOrder, containers) != 0) return nullptr;
        auto it = containers->find(type);
        return it == containers->end() ? nullptr : it->second;
    }

    TestBook book;
    NavigationContainerTable table;
};

INSTANTIATE_TEST_SUITE_P(Forms, NavigationTest,
                         ::testing::Values(NavigationCreatorsForm::Text,
                                           NavigationCreatorsForm::Binary),
                         navigationCreatorsFormName);

// Units.

TEST_P(NavigationTest, UnitKeepsNameRepresentationTargetAndOtherFields) {
    SymbolID name = book.symbol("u_intro");
    std::shared_ptr<__NavigationUnit> unit;
    // The representation holds a second nav_unit_name, x, which must neither replace u_intro nor
    // end up among the representation's properties.
    ASSERT_EQ(readUnit("{nav_unit_name: u_intro, representation: {label: \"Intro\", icon: i1, "
                       "nav_unit_name: x}, target_position: {id: 42, offset: 7}, "
                       "landmark_type: toc, description: \"about\"}",
                       unit),
              0);
    EXPECT_EQ(unit->getName(), name);
    EXPECT_EQ(label(*unit), "Intro");
    SymbolID icon = 0;
    EXPECT_EQ(unit->getIcon(icon), 0);
    EXPECT_EQ(icon, book.symbol("i1"));
    // Only designation, enumeration, label and icon belong to the representation.
    EXPECT_FALSE(unit->getRepresentation()->hasProperty(qzSymbol("nav_unit_name"), false));
    qzsdk::Position target;
    ASSERT_EQ(unit->getTargetPosition(target), 0);
    EXPECT_EQ(target.getElementID(), 42u);
    EXPECT_TRUE(target.getElementOffset() == qzsdk::ElementOffset::scalar(7));
    EXPECT_EQ(unit->getPropertyList()->getProperty(qzSymbol("landmark_type")).getPayload(),
              qzSymbol("toc"));
    // The name is kept twice, as the unit's name and as a property, and the two have to agree.
    EXPECT_EQ(unit->getPropertyList()->getProperty(qzSymbol("nav_unit_name")).getPayload(), name);
}

TEST_P(NavigationTest, ChildrenKeepOrderParentAndNeighbours) {
    storeUnit("u_b", "{nav_unit_name: u_b, representation: {label: \"B\"}}");
    std::shared_ptr<__NavigationUnit> unit;
    // Mixes inline units with one named by id, to show that a unit fetched from storage takes its
    // place in file order between its inline neighbours.
    ASSERT_EQ(readUnit("{representation: {label: \"top\"}, entries: [{representation: {label: "
                       "\"A\"}}, u_b, {representation: {label: \"C\"}}]}",
                       unit),
              0);
    ASSERT_EQ(childLabels(*unit), (std::vector<std::string>{"A", "B", "C"}));
    auto const& children = unit->children();
    std::shared_ptr<INavigationUnit> link;
    // The ends of the chain answer 1, for getPrevious on the first child and for getNext on the
    // last, while a link that exists answers 0.
    EXPECT_EQ(children[0]->getPrevious(link), 1);
    ASSERT_EQ(children[1]->getPrevious(link), 0);
    EXPECT_EQ(link, children[0]);
    ASSERT_EQ(children[1]->getNext(link), 0);
    EXPECT_EQ(link, children[2]);
    EXPECT_EQ(children[2]->getNext(link), 1);
    ASSERT_EQ(children[2]->getParent(link), 0);
    EXPECT_EQ(link, unit);
    // An id that names a group gives no unit to attach and is passed over.
    table.add(book.symbol("g_known"), __NavigationContainerEntry::ofGroup(
                                          std::make_shared<__ConditionalNavigationGroupUnit>()));
    std::shared_ptr<__NavigationUnit> withGroup;
    ASSERT_EQ(readUnit("{entries: [g_known, u_b]}", withGroup), 0);
    EXPECT_EQ(childLabels(*withGroup), (std::vector<std::string>{"B"}));
    // The unit read by id is filed in the table and shared from there.
    std::shared_ptr<__NavigationContainerEntry> entry;
    ASSERT_EQ(table.find(book.symbol("u_b"), entry), 0);
    EXPECT_EQ(entry->unit, children[1]);
}

struct FaultCase {
    char const* name;
    std::vector<std::pair<char const*, char const*>> units;  // stored unit fragments
    char const* ion;                                         // the unit read
};

class UnitFaults : public NavigationTest {};

TEST_P(UnitFaults, EndInAnError) {
    // In the second case reading u_a leads to u_b and back to u_a, which is still being read at
    // that moment. The fault inside u_bad lies one level down and must travel up to the unit that
    // names it. No case may store u_missing, since two of them rely on its absence.
    FaultCase const cases[] = {
        {"a unit naming itself as its child",
         {{"u_self", "{nav_unit_name: u_self, entries: [u_self]}"}},
         "{entries: [u_self]}"},
        {"two units naming each other",
         {{"u_a", "{nav_unit_name: u_a, entries: [u_b]}"},
          {"u_b", "{nav_unit_name: u_b, entries: [u_a]}"}},
         "{entries: [u_a]}"},
        {"the same child twice", {{"u_c", "{nav_unit_name: u_c}"}}, "{entries: [u_c, u_c]}"},
        {"a child id the storage lacks", {}, "{entries: [u_missing]}"},
        {"an empty stream", {}, ""},
        {"a child whose fragment does not parse",
         {{"u_bad", "{entries: [u_missing]}"}},
         "{entries: [u_bad]}"},
        {"an empty string naming an object", {}, "{representation: {label: vzt_id::\"\"}}"},
        {"a target position id the book cannot resolve", {}, "{target_position: {pid: 3}}"},
    };
    // Every case names its own fragments, so one book holds them all.
    for (auto const& c : cases) {
        for (auto const& [name, ion] : c.units) storeUnit(name, ion);
        // Starting from a real object and not from null makes a stray write visible: on failure
        // the caller must still hold exactly this unit.
        auto before = std::make_shared<__NavigationUnit>(&book);
        std::shared_ptr<__NavigationUnit> unit = before;
        EXPECT_EQ(readUnit(c.ion, unit), 4) << c.name;
        EXPECT_EQ(unit, before) << c.name << ": the caller's pointer changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, UnitFaults,
                         ::testing::Values(NavigationCreatorsForm::Text,
                                           NavigationCreatorsForm::Binary),
                         navigationCreatorsFormName);

TEST_P(NavigationTest, UnitChainBeyondTheNestingLimitEndsInAnError) {
    // Eight more than the limit, so the chain is too deep whichever way the levels are counted at
    // the edges. Each unit names the next, and the last one is an empty struct that would end the
    // chain.
    int const depth = static_cast<int>(NavigationContainerTable::kMaxNesting) + 8;
    for (int i = 0; i < depth; ++i) {
        std::string name = "chain" + std::to_string(i);
        std::string next = "chain" + std::to_string(i + 1);
        storeUnit(name.c_str(), i + 1 < depth ? "{entries: [" + next + "]}" : "{}");
    }
    std::shared_ptr<__NavigationUnit> unit;
    EXPECT_EQ(readUnit("{entries: [chain0]}", unit), 4);
    // A shallow chain reads.
    std::shared_ptr<__NavigationUnit> shallow;
    // A new table keeps the result independent of whatever the failed read left in the first one.
    // The chain is entered at depth - 5, which leaves five units to read, the last being the empty
    // one.
    NavigationContainerTable fresh;
    qzsdk::NavigationUnitCreator creator(&book, &fresh);
    EXPECT_EQ(creator.createNavigationUnit(
                  shallow, fragment("{entries: [chain" + std::to_string(depth - 5) + "]}")),
              0);
}

TEST_P(NavigationTest, InlineNestingBeyondTheLimitEndsInAnError) {
    std::string deep;
    // These units have no ids, so neither the storage nor repeated names can stop the descent. The
    // limit has to hold for nested structs by themselves, in both forms.
    int const depth = 400;
    for (int i = 0; i < depth; ++i) deep += "{entries: [";
    deep += "{}";
    for (int i = 0; i < depth; ++i) deep += "]}";
    std::shared_ptr<__NavigationUnit> unit;
    EXPECT_EQ(readUnit(deep, unit), 4);
}

TEST_P(NavigationTest, SharedChildUnderTwoParentsIsReadOnce) {
    storeUnit("u_shared", "{nav_unit_name: u_shared}");
    // Taken after storing, so the difference below covers just the two reads. It is 1 because the
    // first read files u_shared in the table and the second finds it there.
    int before = book.storage().streamRequests();
    std::shared_ptr<__NavigationUnit> first;
    std::shared_ptr<__NavigationUnit> second;
    ASSERT_EQ(readUnit("{entries: [u_shared]}", first), 0);
    ASSERT_EQ(readUnit("{entries: [u_shared]}", second), 0);
    EXPECT_EQ(book.storage().streamRequests() - before, 1);
    EXPECT_EQ(first->children().at(0), second->children().at(0));
}

// Containers.

TEST_P(NavigationTest, ContainerReadsEntriesByKindAndItsName) {
    storeUnit("u_one", "{nav_unit_name: u_one, representation: {label: \"one\"}}");
    storeGroup("g_one",
               "{nav_unit_name: g_one, entry_set: [{orientation: portrait, entries: "
               "[{representation: {label: \"p\"}}]}]}");
    // The fragment exists but is of type style. That is the difference from an id the storage
    // lacks: an id of another type is skipped, while an unknown entry id fails the whole
    // container.
    store(qzSymbol("style"), "s_other", "{}");
    std::shared_ptr<__NavigationContainer> container;
    ASSERT_EQ(readContainer("{nav_container_name: c_toc, nav_type: toc, entries: [u_one, g_one, "
                            "s_other, {representation: {label: \"inline\"}}], extra: 5}",
                            container),
              0);
    EXPECT_EQ(container->getName(), book.symbol("c_toc"));
    // Starts at 0 so that the check proves getNavType wrote the value.
    qzsdk::eNavType type = 0;
    ASSERT_EQ(container->getNavType(type), 0);
    EXPECT_EQ(type, qzSymbol("toc"));
    auto const& entries = container->getEntries();
    // The entry of another fragment type is dropped.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->kind, __NavigationContainerEntry::kUnit);
    EXPECT_EQ(entries[1]->kind, __NavigationContainerEntry::kConditionalGroup);
    EXPECT_EQ(entries[2]->kind, __NavigationContainerEntry::kUnit);
    EXPECT_EQ(label(*entries[2]->unit), "inline");
    EXPECT_TRUE(container->hasConditionalGroups());
    // A field the container does not know is kept as a property under the book's own symbol for
    // it.
    EXPECT_EQ(container->getPropertyList()->getProperty(book.symbol("extra")).getPayload(), 5u);
    std::shared_ptr<qzsdk::IVZTId> id;
    // The container's id is derived from nav_container_name, so both give the same symbol.
    ASSERT_EQ(container->getVZTId(id), 0);
    SymbolID idSymbol = 0;
    ASSERT_EQ(id->getSymbol(idSymbol), 0);
    EXPECT_EQ(idSymbol, book.symbol("c_toc"));
}

TEST_P(NavigationTest, ContainerWithoutNavTypeIsOfTypeNull) {
    std::shared_ptr<__NavigationContainer> container;
    ASSERT_EQ(readContainer("{entries: []}", container), 0);
    qzsdk::eNavType type = 0;
    // The return value 1 tells the caller that no type was given, but the output is still written,
    // with the symbol null. Callers that ignore the result get a defined type.
    EXPECT_EQ(container->getNavType(type), 1);
    EXPECT_EQ(type, qzSymbol("null"));
}

TEST_P(NavigationTest, ContainerImportsTheEntriesOfOthers) {
    storeContainer("c_base",
                   "{nav_container_name: c_base, nav_type: toc, entries: "
                   "[{representation: {label: \"x\"}}]}");
    std::shared_ptr<__NavigationContainer> container;
    // c_absent is not in the storage, and the read still succeeds without it. Imports are more
    // lenient here than entries, where an unknown id is an error.
    ASSERT_EQ(readContainer("{nav_type: landmarks, imports: [c_base, c_absent]}", container), 0);
    auto const& entries = container->getEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The import stays one entry that refers to the whole container. Its own entry "x" is not
    // copied into the importing container.
    EXPECT_EQ(entries[0]->kind, __NavigationContainerEntry::kContainer);
    EXPECT_EQ(entries[0]->container->getName(), book.symbol("c_base"));
}

TEST_P(NavigationTest, ContainerFaultsEndInAnError) {
    struct Case {
        char const* name;
        char const* ion;
    } const cases[] = {
        {"an entry id the storage lacks", "{entries: [u_absent]}"},
        {"the same unit twice", "{entries: [u_twice, u_twice]}"},
        {"an import repeated", "{imports: [c_imp, c_imp]}"},
        {"a struct that is not a container", "5"},
    };
    storeUnit("u_twice", "{nav_unit_name: u_twice}");
    storeContainer("c_imp", "{nav_container_name: c_imp}");
    for (auto const& c : cases) {
        std::shared_ptr<__NavigationContainer> container;
        EXPECT_EQ(readContainer(c.ion, container), 4) << c.name;
        EXPECT_EQ(container, nullptr) << c.name;
    }
}

TEST_P(NavigationTest, ContainerImportingItselfIsLeftOut) {
    storeContainer("c_loop", "{nav_container_name: c_loop, nav_type: toc, imports: [c_loop]}");
    storeContainer("c_ping", "{nav_container_name: c_ping, nav_type: toc, imports: [c_pong]}");
    storeContainer("c_pong",
                   "{nav_container_name: c_pong, nav_type: landmarks, imports: [c_ping]}");
    std::shared_ptr<BookNavigation> navigation;
    // The first element has no reading order name and so stands for the default one. Its sole
    // container refers to itself, while r2 starts the two-container loop at c_ping.
    ASSERT_EQ(readBookNavigation("[{nav_containers: [c_loop]}, {reading_order_name: r2, "
                                 "nav_containers: [c_ping]}]",
                                 navigation),
              0);
    // Neither container loops: the one importing itself fails and is left out, so its
    // reading order has no containers and is not entered; of the pair, the inner import
    // fails and the outer container keeps no import.
    EXPECT_EQ(navigation->size(), 1u);
    std::shared_ptr<__NavigationContainerEntry> entry;
    // 2 means that the table holds other objects but not this one, so the failed container was not
    // left behind half read.
    EXPECT_EQ(table.find(book.symbol("c_loop"), entry), 2);
    auto ping = containerOf(*navigation, book.symbol("r2"), qzSymbol("toc"));
    ASSERT_NE(ping, nullptr);
    EXPECT_TRUE(ping->getEntries().empty());
}

// Inline entries and conditional groups.

TEST_P(NavigationTest, InlineEntryWithEntrySetIsAGroup) {
    std::shared_ptr<__NavigationContainer> container;
    // Four inline structs go in: a plain group, one with representation before entry_set, one with
    // the fields the other way round, and one with just a name.
    ASSERT_EQ(readContainer("{entries: [{nav_unit_name: g_in, entry_set: [{orientation: "
                            "landscape, entries: [{representation: {label: \"L\"}}]}, {entries: "
                            "[]}]}, {nav_unit_name: u_then_g, representation: {label: \"u\"}, "
                            "entry_set: []}, {nav_unit_name: g_then_u, entry_set: [], "
                            "representation: {label: \"g\"}}, {nav_unit_name: nothing}]}",
                            container),
              0);
    auto const& entries = container->getEntries();
    // The entry without any unit or group field is dropped.
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_EQ(entries[0]->kind, __NavigationContainerEntry::kConditionalGroup);
    auto const& group = *entries[0]->group;
    EXPECT_EQ(group.getName(), book.symbol("g_in"));
    ASSERT_EQ(group.getEntries().size(), 2u);
    EXPECT_EQ(group.getEntries()[0]->getOrientation(), qzSymbol("landscape"));
    // The second member of the entry set names no orientation and is reported with the symbol
    // null.
    EXPECT_EQ(group.getEntries()[1]->getOrientation(), qzSymbol("null"));
    std::vector<std::shared_ptr<INavigationUnit>> units;
    // Asking for landscape returns the unit of the first member alone, since the second has
    // another orientation and no units.
    ASSERT_EQ(group.getUnits(units, qzSymbol("landscape")), 0);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(label(*units[0]), "L");
    // The last unit or group field decides the kind; the name goes to the final kind.
    EXPECT_EQ(entries[1]->kind, __NavigationContainerEntry::kConditionalGroup);
    EXPECT_EQ(entries[1]->group->getName(), book.symbol("u_then_g"));
    ASSERT_EQ(entries[2]->kind, __NavigationContainerEntry::kUnit);
    EXPECT_EQ(entries[2]->unit->getName(), book.symbol("g_then_u"));
    EXPECT_EQ(label(*entries[2]->unit), "g");
}

TEST_P(NavigationTest, GroupKeepsOrientationsInFileOrder) {
    storeUnit("u_p", "{nav_unit_name: u_p}");
    qzsdk::ConditionalNavGroupUnitCreator creator(&book, &table);
    std::shared_ptr<__ConditionalNavigationGroupUnit> group;
    // Two members share the orientation portrait and stay separate instead of being merged. The
    // second has no entries field, which reads as an empty member, and the field named other does
    // not disturb the read.
    ASSERT_EQ(creator.createConditionalNavGroupUnit(
                  group, fragment("{nav_unit_name: g_two, entry_set: [{orientation: portrait, "
                                  "entries: [u_p]}, {orientation: portrait}], other: [1]}")),
              0);
    EXPECT_EQ(group->getName(), book.symbol("g_two"));
    ASSERT_EQ(group->getEntries().size(), 2u);
    EXPECT_EQ(group->getEntries()[0]->getUnits().size(), 1u);
    EXPECT_EQ(group->getEntries()[1]->getUnits().size(), 0u);

    std::shared_ptr<__ConditionalNavigationGroupUnit> failed;
    // The same creator is used again after a success. A unit listed twice and a unit the storage
    // lacks both fail the whole group, and the output stays null.
    EXPECT_EQ(creator.createConditionalNavGroupUnit(
                  failed, fragment("{entry_set: [{entries: [u_p, u_p]}]}")),
              4);
    EXPECT_EQ(creator.createConditionalNavGroupUnit(failed,
                                                    fragment("{entry_set: [{entries: [u_gone]}]}")),
              4);
    EXPECT_EQ(failed, nullptr);
}

// Book navigation.

TEST_P(NavigationTest, BookNavigationFilesContainersByReadingOrderAndType) {
    storeContainer("c_shared", "{nav_container_name: c_shared, nav_type: page_list}");
    // The count starts after c_shared is stored. It is named in two reading orders, so a
    // difference of 1 later shows that the second use came from the table.
    int before = book.storage().streamRequests();
    std::shared_ptr<BookNavigation> navigation;
    ASSERT_EQ(readBookNavigation(
                  "[{nav_containers: [{nav_type: toc, entries: [{representation: {label: "
                  "\"first\"}}]}, {nav_type: toc}, c_shared]},"
                  " {reading_order_name: r_second, nav_containers: [c_shared]},"
                  " {reading_order_name: r_second, nav_containers: [{nav_type: landmarks}]},"
                  " {reading_order_name: r_empty, nav_containers: []}, 7]",
                  navigation),
              0);
    // Of the five elements two remain: the unnamed one, filed as default, and the first r_second.
    // The repeated r_second, the one without containers and the number 7 add nothing, yet none of
    // them makes the read fail.
    EXPECT_EQ(navigation->size(), 2u);
    auto toc = containerOf(*navigation, qzSymbol("default"), qzSymbol("toc"));
    ASSERT_NE(toc, nullptr);
    ASSERT_EQ(toc->getEntries().size(), 1u);  // the first toc is kept
    auto pages = containerOf(*navigation, qzSymbol("default"), qzSymbol("page_list"));
    ASSERT_NE(pages, nullptr);
    // Pointer equality matters here: both reading orders hold the same container object, so a
    // change made to it in one is visible in the other.
    EXPECT_EQ(containerOf(*navigation, book.symbol("r_second"), qzSymbol("page_list")), pages);
    EXPECT_EQ(book.storage().streamRequests() - before, 1);
    // The second reading order of the same name is dropped; the empty one is not entered.
    EXPECT_EQ(containerOf(*navigation, book.symbol("r_second"), qzSymbol("landmarks")), nullptr);
    std::shared_ptr<NavigationContainerMap> none;
    EXPECT_EQ(navigation->find(book.symbol("r_empty"), none), 13);
}

TEST_P(NavigationTest, BookNavigationStopsAtAMissingFragment) {
    // A fragment that cannot be found fails the whole book navigation, whether it is a unit inside
    // an inline container, a container named directly, or an empty id. A container that imports
    // itself is treated differently and just left out.
    for (char const* ion : {"[{nav_containers: [{nav_type: toc, entries: [u_nowhere]}]}]",
                            "[{nav_containers: [c_nowhere]}]",
                            "[{nav_containers: [{nav_type: "
                            "toc, entries: [vzt_id::\"\"]}]}]"}) {
        std::shared_ptr<BookNavigation> navigation;
        EXPECT_EQ(readBookNavigation(ion, navigation), 4) << ion;
        EXPECT_EQ(navigation, nullptr) << ion;
    }
}

// Section navigation.

TEST_P(NavigationTest, SectionNavigationAddsNamedSectionsWithContainers) {
    qzsdk::SectionNavigationCreator creator(&book, &table);
    std::shared_ptr<qzsdk::SectionNavigationMap> sections;
    // The first s1 wins and its landmarks namesake is dropped, and s2 is not entered because it
    // has no containers.
    ASSERT_EQ(creator.createSectionNavigation(
                  sections, fragment("[{section_name: s1, nav_containers: [{nav_type: toc}]},"
                                     " {section_name: s1, nav_containers: [{nav_type: "
                                     "landmarks}]},"
                                     " {nav_containers: [{nav_type: toc}]},"
                                     " {section_name: default, nav_containers: [{nav_type: toc}]},"
                                     " {section_name: s2, nav_containers: []}]")),
              0);
    ASSERT_EQ(sections->size(), 2u);
    auto const& first = sections->at(book.symbol("s1"));
    EXPECT_EQ(first->count(qzSymbol("toc")), 1u);
    EXPECT_EQ(first->count(qzSymbol("landmarks")), 0u);
    // Together the unnamed element and the one named default leave a single entry, under key 0.
    // With s1 that makes the 2 sections expected above.
    EXPECT_EQ(sections->count(0), 1u);

    std::shared_ptr<qzsdk::SectionNavigation> untouched;
    // An empty stream is an error, not an empty navigation, and the output pointer stays null.
    EXPECT_EQ(creator.createSectionNavigation(untouched, fragment("")), 4);
    EXPECT_EQ(untouched, nullptr);
}

// The navigation info of a book.

TEST_P(NavigationTest, NavigationInfoLoadsEveryFragmentOnceAndRefusesLoops) {
    // u_leaf is reachable both as a child of u_top and as a fragment of its own, and c_main is
    // named by the book navigation as well as by the section navigation.
    storeUnit("u_top", "{nav_unit_name: u_top, entries: [u_leaf]}");
    storeUnit("u_leaf", "{nav_unit_name: u_leaf}");
    storeUnit("u_loop", "{nav_unit_name: u_loop, entries: [u_loop]}");
    storeContainer("c_self", "{nav_container_name: c_self, nav_type: toc, imports: [c_self]}");
    storeContainer("c_main", "{nav_container_name: c_main, nav_type: toc, entries: [u_top]}");
    store(qzSymbol("book_navigation"), "bn", "[{nav_containers: [c_main]}]");
    store(qzSymbol("section_navigation"), "sn", "[{section_name: s9, nav_containers: [c_main]}]");
    qzsdk::BookNavigationInfo info(&book);
    // Two of the stored fragments refer to themselves, yet loading reports success. They are
    // simply not in the table afterwards, so one bad object does not cost the book its other
    // navigation.
    EXPECT_EQ(info.ensureLoaded(), 0);
    EXPECT_TRUE(info.isLoaded());
    auto& objects = info.getNavigationContainerTable();
    std::shared_ptr<__NavigationContainerEntry> entry;
    EXPECT_EQ(objects.find(book.symbol("u_top"), entry), 0);
    EXPECT_EQ(objects.find(book.symbol("u_leaf"), entry), 0);
    EXPECT_EQ(objects.find(book.symbol("u_loop"), entry), 2);
    EXPECT_EQ(objects.find(book.symbol("c_self"), entry), 2);
    // Later checks compare against this entry, so it must be looked up last, after the searches
    // for u_loop and c_self.
    ASSERT_EQ(objects.find(book.symbol("c_main"), entry), 0);
    std::shared_ptr<BookNavigation> navigation;
    ASSERT_EQ(info.getBookNavigationObject(navigation), 0);
    // Book navigation, section navigation and table have to hold one and the same c_main object.
    // Separate copies would let a change through one of them go unseen by the others.
    EXPECT_EQ(containerOf(*navigation, qzSymbol("default"), qzSymbol("toc")), entry->container);
    std::shared_ptr<qzsdk::SectionNavigation> sections;
    ASSERT_EQ(info.getSectionNavigationObject(sections), 0);
    std::shared_ptr<NavigationContainerMap> containers;
    ASSERT_EQ(sections->findSection(book.symbol("s9"), containers), 0);
    EXPECT_EQ(containers->at(qzSymbol("toc")), entry->container);
    qzsdk::VZTObjectInfoList dependencies;
    EXPECT_EQ(info.getDependencies(dependencies), 0);
}

// A book whose content knows reading orders.
class ReadingOrderContent : public qzsdk::IBookContent {
  public:
    // The name default matches whichever order comes first, so it fails only when the list is
    // empty. On failure the output is not written.
    int getReadingOrder(SymbolID name, std::shared_ptr<qzsdk::IReadingOrder>& out) override {
        for (auto const& order : orders) {
            if (order->getName() == name || name == qzSymbol("default")) {
                out = order;
                return 0;
            }
        }
        return 13;
    }
    std::vector<std::shared_ptr<qzsdk::IReadingOrder>> orders;
};

class ReadingOrderTestBook : public TestBook {
  public:
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        out = content;
        return 0;
    }
    // Shared and public, so a test can change the known reading orders after the book has been
    // handed to the navigation info.
    std::shared_ptr<ReadingOrderContent> content = std::make_shared<ReadingOrderContent>();
};

TEST(NavigationInfo, ProvidersOfAReadingOrderShareItsContainers) {
    fragtest::initBookLibrary();
    ReadingOrderTestBook book;
    SymbolID main = book.symbol("r_main");
    // The order is registered before loading and has the same symbol that the book_navigation
    // fragment names, so both the default lookup and the lookup by name lead to r_main.
    book.content->orders.push_back(std::make_shared<qzsdk::ReadingOrderWrapper>(
        main, qzds::ImmutableString(), std::vector<SymbolID>{}));
    book.addTextFragment(qzSymbol("nav_container"), book.symbol("c_main"),
                         "{nav_container_name: c_main, nav_type: toc}");
    book.addTextFragment(qzSymbol("book_navigation"), book.symbol("bn"),
                         "[{reading_order_name: r_main, nav_containers: [c_main]}]");
    qzsdk::BookNavigationInfo info(&book);
    info.ensureLoaded();

    std::shared_ptr<qzsdk::INavigationProvider> byDefault;
    std::shared_ptr<qzsdk::INavigationProvider> byName;
    ASSERT_EQ(info.getBookNavigation(byDefault), 0);
    ASSERT_EQ(info.getBookNavigation(byName, main), 0);
    std::shared_ptr<qzsdk::INavigationContainer> toc;
    ASSERT_EQ(byDefault->getNavigationContainer(toc, qzSymbol("toc")), 0);
    // A container set through one provider is seen through the other.
    auto pages = std::make_shared<__NavigationContainer>(&book, 0);
    // The provider finds containers by navigation type, so the type has to be set before the
    // container is handed over. It has no name and never enters the storage.
    pages->setProperty(qzSymbol("nav_type"), PropertyValue::fromSymbol(qzSymbol("page_list")));
    ASSERT_EQ(byDefault->setNavigationContainer(pages), 0);
    EXPECT_TRUE(byName->hasNavigationContainer(qzSymbol("page_list")));
    // Removing through the second provider what was set through the first, then failing with 13 on
    // the first, shows that both work on one set of containers and hold no copies.
    EXPECT_EQ(byName->removeNavigationContainer(qzSymbol("page_list")), 0);
    EXPECT_EQ(byDefault->removeNavigationContainer(qzSymbol("page_list")), 13);

    std::shared_ptr<qzsdk::INavigationProvider> unknown;
    // With no orders left, neither r_none nor default can be resolved. The lookup then returns 1
    // and leaves the provider null.
    book.content->orders.clear();
    EXPECT_EQ(info.getBookNavigation(unknown, book.symbol("r_none")), 1);
    EXPECT_EQ(unknown, nullptr);
}

TEST(NavigationInfo, BookWithoutNavigationHasNone) {
    fragtest::initBookLibrary();
    TestBook book;
    qzsdk::BookNavigationInfo info(&book);
    // Having no navigation fragments is not a load error. Callers find out from the 13 they get
    // when asking for the book navigation.
    EXPECT_EQ(info.ensureLoaded(), 0);
    std::shared_ptr<BookNavigation> navigation;
    EXPECT_EQ(info.getBookNavigationObject(navigation), 13);
    EXPECT_EQ(info.removeBookNavigation(qzSymbol("default")), 13);
    std::shared_ptr<qzsdk::INavigationProvider> provider;
    // Asking for a section works even when nothing is stored for it: the caller gets a provider
    // without containers, not an error.
    ASSERT_EQ(info.getSectionNavigation(provider, book.symbol("s1")), 0);
    EXPECT_FALSE(provider->hasNavigationContainer(qzSymbol("toc")));
}

// The model pieces the readers rely on.

TEST(NavigationModel, TableFindAddAndReadMarks) {
    NavigationContainerTable table;
    std::shared_ptr<__NavigationContainerEntry> entry;
    // An empty table answers 1 and a filled table without the id answers 2, as the search for 6
    // below shows. Callers that test for 2 alone would overlook the empty case.
    EXPECT_EQ(table.find(5, entry), 1);
    auto first =
        __NavigationContainerEntry::ofGroup(std::make_shared<__ConditionalNavigationGroupUnit>());
    table.add(5, first);
    // A second object under an existing id is ignored and the first stays. This keeps pointers
    // already handed out the same as what later lookups return.
    table.add(5, __NavigationContainerEntry::ofGroup(nullptr));
    EXPECT_EQ(table.find(6, entry), 2);
    ASSERT_EQ(table.find(5, entry), 0);
    EXPECT_EQ(entry, first);

    EXPECT_TRUE(table.beginRead(9));
    // A mark that is still set means the object is being read further up the call chain, so a
    // refusal here signals a loop. Each successful beginRead needs its endRead, or the id would
    // stay refused. The marks are separate from the entries: 9 was never added.
    EXPECT_FALSE(table.beginRead(9));
    table.endRead(9);
    EXPECT_TRUE(table.beginRead(9));
    table.endRead(9);
}

TEST(NavigationModel, BookNavigationFallsBackToTheFirstReadingOrderForDefault) {
    BookNavigation navigation;
    std::shared_ptr<NavigationContainerMap> found;
    EXPECT_EQ(navigation.find(qzSymbol("default"), found), 13);
    auto first = std::make_shared<NavigationContainerMap>();
    auto second = std::make_shared<NavigationContainerMap>();
    EXPECT_TRUE(navigation.insert(900, first));
    EXPECT_TRUE(navigation.insert(901, second));
    // A name already present is refused and its containers are kept, as the next lookup confirms.
    EXPECT_FALSE(navigation.insert(900, second));
    ASSERT_EQ(navigation.find(qzSymbol("default"), found), 0);
    EXPECT_EQ(found, first);
    // Only the symbol default falls back to another reading order. Any other unknown name, such as
    // 902, gives 13.
    EXPECT_EQ(navigation.find(902, found), 13);
    EXPECT_EQ(navigation.erase(900), 0);
    EXPECT_EQ(navigation.erase(900), 13);
    // With 900 erased the fallback moves on to 901, so the first reading order is worked out at
    // lookup time from what is still there, in the order of insertion.
    ASSERT_EQ(navigation.find(qzSymbol("default"), found), 0);
    EXPECT_EQ(found, second);
}

TEST(NavigationModel, OrientationGroupRemovesUnits) {
    qzsdk::__ConditionalNavigationGroupUnitEntry group;
    EXPECT_EQ(group.getOrientation(), qzSymbol("null"));
    std::vector<std::shared_ptr<INavigationUnit>> units;
    for (int i = 0; i < 3; ++i) {
        // The units are made without a book, which is enough here because they are just stored and
        // compared by pointer.
        units.push_back(std::make_shared<__NavigationUnit>(nullptr));
        group.addUnit(units.back());
    }
    // With three units the valid indexes are 0 to 2, so 3 is refused with 2 and nothing is
    // removed. Taking out index 0 then leaves the other two in their original order.
    EXPECT_EQ(group.removeUnit(3), 2);
    EXPECT_EQ(group.removeUnit(0), 0);
    EXPECT_EQ(group.getUnits(),
              (std::vector<std::shared_ptr<INavigationUnit>>{units[1], units[2]}));
}

}  // namespace
