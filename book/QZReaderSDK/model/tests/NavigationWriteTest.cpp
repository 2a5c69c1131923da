// Navigation written by its own serialize and read back by the navigation readers: the book
// navigation and the section navigation of a text book, inline and with named containers
// written after, their dependencies, the stored form of the small cases, and writer failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FailingWriter.h"
#include "TextBook.h"
#include "fragments/NavigationCreators.h"
#include "model/BookNavigation.h"
#include "model/BookNavigationInfo.h"
#include "model/ConditionalNavigationGroupUnit.h"
#include "model/NavigationContainer.h"
#include "model/NavigationUnit.h"
#include "model/SectionNavigation.h"
#include "qzio/OutputStreams.h"
#include "writers/IonWriter.h"

namespace {

using namespace qzsdk;

// Kept apart from the navigation because every reopened book needs the same reading orders and
// sections, but must take its navigation from the written text alone.
std::string const kDocument =
    "document_data::{max_id: 500, reading_orders: [{reading_order_name: main, sections: [c1, "
    "c2]}, {reading_order_name: alt, sections: [c2]}]}\n";

// A table of contents with nested units, a named child unit, a named and an inline
// conditional group, a unit without target and an imported container; a named landmarks
// container with a named unit; an inline unnamed container of a second reading order; and
// the navigation of two sections sharing a named container.
std::string const kNavigation =
    "book_navigation::[{reading_order_name: main, nav_containers: ["
    "nav_container::{nav_type: toc, nav_container_name: toc1, entries: ["
    "nav_unit::{nav_unit_name: ch1, representation: {label: \"Chapter 1\", designation: "
    "\"chapter\"}, target_position: {id: e1, offset: 0}, entries: ["
    "nav_unit::{representation: {label: \"1.1\", enumeration: \"i\"}, target_position: {id: e2, "
    "offset: 7}}, s2named]}, "
    "g1, "
    "{nav_unit_name: g2, entry_set: [{entries: [nav_unit::{representation: {label: \"Any\"}, "
    "target_position: {id: e3, offset: 1}}]}, {orientation: landscape}]}, "
    "nav_unit::{representation: {label: \"Untargeted\"}, description: \"heading only\"}], "
    "imports: [extra]}, lm1]}, "
    "{reading_order_name: alt, nav_containers: [nav_container::{nav_type: toc, entries: ["
    "nav_unit::{representation: {label: \"Alt\"}, target_position: {id: e9, offset: 2}}]}]}]\n"
    "nav_container::{nav_container_name: lm1, nav_type: landmarks, entries: [u_cover, "
    "nav_unit::{representation: {label: \"Start\"}, target_position: {id: e2, offset: 0}, "
    "description: \"begin\"}]}\n"
    "nav_container::{nav_container_name: extra, nav_type: page_list, entries: ["
    "nav_unit::{representation: {label: \"p1\", icon: img2}, target_position: {id: e5, offset: "
    "0}}]}\n"
    "nav_unit::{nav_unit_name: u_cover, representation: {label: \"Cover\", icon: img1}, "
    "target_position: {id: e1, offset: 0}, auxiliary_data: ad1}\n"
    "nav_unit::{nav_unit_name: s2named, representation: {label: \"1.2\"}, target_position: {id: "
    "e3, offset: 4}}\n"
    "conditional_nav_group_unit::{nav_unit_name: g1, entry_set: ["
    "{orientation: portrait, entries: [nav_unit::{representation: {label: \"B\"}, "
    "target_position: {id: e6, offset: 0}}, nav_unit::{representation: {label: \"C\", icon: "
    "img3}, target_position: {id: e7, offset: 0}}]}, "
    "{orientation: landscape, entries: [nav_unit::{representation: {label: \"D\"}, "
    "target_position: {id: e8, offset: 0}}]}]}\n"
    "section_navigation::[{section_name: c1, nav_containers: [nav_container::{nav_type: toc, "
    "entries: [nav_unit::{representation: {label: \"In c1\"}, target_position: {id: e4, offset: "
    "1}}]}, sl1]}, {section_name: c2, nav_containers: [sl1]}]\n"
    "nav_container::{nav_container_name: sl1, nav_type: landmarks, entries: ["
    "nav_unit::{representation: {label: \"Sec\", icon: img4}, target_position: {id: e4, offset: "
    "0}}]}\n";

_ion_writer_options textOptions() {
    // The braces zero every option. With binary output off the writer produces text, so the tests
    // can compare and search the result as a string.
    _ion_writer_options options{};
    options.binary_output = 0;
    return options;
}

class NavigationWriteTest : public modeltest::LoadedTextBookTest {
  protected:
    NavigationWriteTest() : LoadedTextBookTest(kDocument + kNavigation) {}

    void SetUp() override {
        LoadedTextBookTest::SetUp();
        // The objects read here are the originals that the tests write out. The ASSERTs make gtest
        // skip the test body if one of them cannot be read.
        ASSERT_TRUE(navigationOf(book_, info_));
        ASSERT_EQ(info_->getBookNavigationObject(bookNavigation_), 0);
        ASSERT_EQ(info_->getSectionNavigationObject(sectionNavigation_), 0);
    }

    static bool navigationOf(std::shared_ptr<IDigitalBook> const& book,
                             std::shared_ptr<BookNavigationInfo>& out) {
        std::shared_ptr<IBookNavigationInfo> info;
        if (book->getBookNavigationInfo(info) != 0) return false;
        // The tests need members of the concrete class, such as the navigation objects and
        // serialize, so the interface pointer is cast. A book without navigation info or with
        // another implementation gives false.
        out = std::dynamic_pointer_cast<BookNavigationInfo>(info);
        return out != nullptr;
    }

    // Opens a second book made of the document data and `text` alone, so that nothing
    // written by name can be found in the first book.
    std::shared_ptr<BookNavigationInfo> reopen(std::string const& text) {
        // Both the directory and the book are stored in the fixture and stay alive until the end
        // of the test. Callers reach the latest book through books_.back().
        dirs_.push_back(std::make_unique<modeltest::TextBookDir>());
        std::shared_ptr<IDigitalBook> book;
        // This function returns a value, so the fatal ASSERT macros cannot be used in it. Failures
        // are recorded with EXPECT and signalled by a null result, which the caller has to check.
        EXPECT_EQ(dirs_.back()->open(kDocument + text, book), 0) << text;
        if (!book) return nullptr;
        books_.push_back(book);
        std::shared_ptr<BookNavigationInfo> info;
        EXPECT_TRUE(navigationOf(book, info));
        return info;
    }

    // Symbols are compared by their text because the same name may have different numbers in two
    // books. The id 0 gives "0", and a symbol without text gives '#' and its number.
    std::string name(IDigitalBook* book, SymbolID id) {
        if (id == 0) return "0";
        unsigned length = 0;
        char const* text = book->getSymbolTable()->symbolToString(id, &length);
        return text ? std::string(text, length) : "#" + std::to_string(id);
    }

    // Turns a unit and its descendants into one line: name, label, designation, enumeration,
    // description, icon, target and children. The first chapter, for example, starts with
    // "ch1:Chapter 1|chapter|-|-|-@e1+0[", where each "-" marks a missing value and e1+0 is the
    // target's element and offset.
    std::string unitText(IDigitalBook* book, INavigationUnit& unit) {
        std::string out;
        auto* own = dynamic_cast<__NavigationUnit*>(&unit);
        // The name is only available from the concrete class. An unnamed unit is shown as "0:".
        if (own) out += name(book, own->getId()) + ":";
        using Getter = int (INavigationUnit::*)(qzds::ImmutableString&);
        // The order of the getters fixes the order of the fields, and the expected texts of the
        // tests depend on it.
        for (Getter getter : {&INavigationUnit::getLabel, &INavigationUnit::getDesignation,
                              &INavigationUnit::getEnumeration, &INavigationUnit::getDescription}) {
            qzds::ImmutableString text;
            out += (unit.*getter)(text) == 0 ? std::string(text.cstring(), text.length()) : "-";
            out += "|";
        }
        SymbolID icon = 0;
        out += unit.getIcon(icon) == 0 ? name(book, icon) : "-";
        Position target;
        // A unit without a target gets no "@" part, so losing a target in the round trip changes
        // the text.
        if (unit.getTargetPosition(target) == 0) {
            out += "@" + name(book, target.getElementID()) + "+" +
                   std::to_string(target.getElementOffset().value());
        }
        std::vector<std::shared_ptr<INavigationUnit>> children;
        // Brackets appear only when the getter succeeds. Each child is followed by a space, which
        // is why the expected texts end in " ]".
        if (unit.getChildren(children) == 0) {
            out += "[";
            for (auto const& child : children) out += unitText(book, *child) + " ";
            out += "]";
        }
        return out;
    }

    // The units a reader of the container meets in one orientation, in order: its units,
    // those of the group entry of that orientation, those of nested containers.
    static void collectUnits(__NavigationContainer const& container, SymbolID orientation,
                             std::vector<std::shared_ptr<INavigationUnit>>& out) {
        for (auto const& entry : container.getEntries()) {
            if (entry->kind == __NavigationContainerEntry::kUnit) {
                out.push_back(entry->unit);
            } else if (entry->kind == __NavigationContainerEntry::kConditionalGroup) {
                // The group appends to the units collected so far. Its return code is ignored,
                // because a group without an entry for this orientation simply adds nothing.
                entry->group->getUnits(out, orientation);
            } else {
                // Nested containers are opened at the place where they stand, so their units
                // follow those already collected.
                collectUnits(*entry->container, orientation, out);
            }
        }
    }

    // The container as a reader sees it: its type, name and flag, and its units for each
    // orientation.
    std::string containerText(IDigitalBook* book, __NavigationContainer& container) {
        eNavType type = 0;
        container.getNavType(type);
        // The first line gives type and name, for example "landmarks sl1", and the word
        // "conditional" if the container reports groups.
        std::string out = name(book, type) + " " + name(book, container.getName()) +
                          (container.hasConditionalGroups() ? " conditional" : "");
        // Conditional groups answer differently for each orientation, so the container is listed
        // three times. A group entry that moved to another orientation in the round trip would
        // show up in the wrong line.
        std::pair<char const*, SymbolID> const orientations[] = {
            {"null", qzSymbol("null")},
            {"portrait", qzSymbol("portrait")},
            {"landscape", qzSymbol("landscape")}};
        for (auto const& [label, orientation] : orientations) {
            std::vector<std::shared_ptr<INavigationUnit>> units;
            collectUnits(container, orientation, units);
            out += std::string("\n  ") + label + ":";
            for (auto const& unit : units) out += " " + unitText(book, *unit);
        }
        return out;
    }

    std::string tableText(IDigitalBook* book, NavigationContainerMap const& containers) {
        std::vector<std::string> parts;
        for (auto const& [type, container] : containers) {
            parts.push_back(name(book, type) + " -> " + containerText(book, *container));
        }
        // Sorting takes the iteration order of the map out of the comparison, as two maps with the
        // same containers need not list them in the same order.
        std::sort(parts.begin(), parts.end());
        std::string out;
        for (auto const& part : parts) out += part + "\n";
        return out;
    }

    std::string bookText(IDigitalBook* book, BookNavigation& navigation) {
        std::string out;
        // The reading orders are not sorted, so their order is part of the comparison. Writing
        // them in another order would fail the round trip.
        for (SymbolID order : navigation.names()) {
            std::shared_ptr<NavigationContainerMap> containers;
            EXPECT_EQ(navigation.find(order, containers), 0);
            out += "reading order " + name(book, order) + "\n" + tableText(book, *containers);
        }
        return out;
    }

    std::string sectionText(IDigitalBook* book, SectionNavigation& navigation) {
        std::vector<std::string> parts;
        for (auto const& [section, containers] : navigation.sections()) {
            parts.push_back("section " + name(book, section) + "\n" + tableText(book, *containers));
        }
        // The sections are sorted, so unlike the reading orders only their contents are compared.
        std::sort(parts.begin(), parts.end());
        std::string out;
        for (auto const& part : parts) out += part;
        return out;
    }

    std::vector<std::string> dependencies(IDigitalBook* book, IVZTObject& object) {
        VZTObjectInfoList list;
        EXPECT_EQ(object.getDependencies(list), 0);
        std::vector<std::string> out;
        for (auto const& info : list) {
            // Type and id are written as names, which makes the lists of two books comparable.
            out.push_back(name(book, info->type) + " " + name(book, info->id));
        }
        // Sorting hides the order of the dependencies but keeps duplicates, so an object that is
        // listed twice stays visible.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<BookNavigationInfo> info_;
    std::shared_ptr<BookNavigation> bookNavigation_;
    std::shared_ptr<SectionNavigation> sectionNavigation_;
    // Members are destroyed in reverse order, so the books in books_ are released before the
    // directories they were opened from.
    std::vector<std::unique_ptr<modeltest::TextBookDir>> dirs_;
    std::vector<std::shared_ptr<IDigitalBook>> books_;
};

TEST_F(NavigationWriteTest, WrittenNavigationReadsBackEqual) {
    IDigitalBook* book = book_.get();
    // The texts are taken before anything is written and serve as the reference for both forms of
    // writing.
    std::string const bookOriginal = bookText(book, *bookNavigation_);
    std::string const sectionOriginal = sectionText(book, *sectionNavigation_);
    // The fixture was read as meant: nested children, named pieces, both groups, the
    // imported container's unit at the end.
    EXPECT_NE(bookOriginal.find("ch1:Chapter 1|chapter|-|-|-@e1+0[0:1.1|-|i|-|-@e2+7 "
                                "s2named:1.2|-|-|-|-@e3+4 ]"),
              std::string::npos)
        << bookOriginal;
    EXPECT_NE(bookOriginal.find("portrait: ch1:"), std::string::npos) << bookOriginal;
    EXPECT_NE(bookOriginal.find("0:B|"), std::string::npos) << bookOriginal;
    EXPECT_NE(bookOriginal.find("0:Any|"), std::string::npos) << bookOriginal;
    // The newline in the pattern requires p1 to be the last unit of its line.
    EXPECT_NE(bookOriginal.find("0:p1|-|-|-|img2@e5+0\n"), std::string::npos) << bookOriginal;
    EXPECT_NE(bookOriginal.find("u_cover:Cover|-|-|-|img1@e1+0"), std::string::npos);
    // Section c2 only names sl1, which is defined as a separate value and is also used by c1.
    EXPECT_NE(sectionOriginal.find("section c2\nlandmarks -> landmarks sl1"), std::string::npos)
        << sectionOriginal;

    // Both forms must lead to the same model: inline puts the containers inside the lists, while
    // the other form leaves names there and adds the named containers as values of their own.
    for (bool writeInline : {true, false}) {
        SCOPED_TRACE(writeInline ? "inline" : "named containers after");
        ASSERT_TRUE(written(*bookNavigation_, writeInline));
        // The text is copied at once because the next write replaces text_.
        std::string text = text_;
        ASSERT_TRUE(written(*sectionNavigation_, writeInline));
        text += "\n" + text_;
        // Inline, only the two navigation values are written; otherwise the named containers
        // follow them (the one shared by two sections once).
        auto count = [&text](std::string const& what) {
            size_t n = 0;
            // The search goes on one character after each match until nothing more is found.
            for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("book_navigation::"), 1u) << text;
        EXPECT_EQ(count("section_navigation::"), 1u) << text;
        // Inline, the book navigation writes toc1, lm1 and the unnamed container of `alt`, and the
        // sections write the one of c1 and sl1 twice, which makes 6. With names sl1 is written
        // only once, which makes 5. The imported container `extra` is in neither count; its unit
        // is written as part of toc1.
        EXPECT_EQ(count("nav_container::"), writeInline ? 6u : 5u) << text;
        // Either order of the two names is accepted, because the containers come from a map.
        // Inline there are no such name lists.
        EXPECT_EQ(count("nav_containers:[toc1,lm1]") + count("nav_containers:[lm1,toc1]"),
                  writeInline ? 0u : 1u)
            << text;

        // The text is read into a separate book, so a container that is named but not written
        // cannot be found by chance in the original book.
        auto reread = reopen(text);
        ASSERT_TRUE(reread);
        std::shared_ptr<BookNavigation> bookRead;
        std::shared_ptr<SectionNavigation> sectionRead;
        ASSERT_EQ(reread->getBookNavigationObject(bookRead), 0) << text;
        ASSERT_EQ(reread->getSectionNavigationObject(sectionRead), 0) << text;
        IDigitalBook* other = books_.back().get();
        EXPECT_EQ(bookText(other, *bookRead), bookOriginal) << text;
        EXPECT_EQ(sectionText(other, *sectionRead), sectionOriginal) << text;
        // Comparing the dependencies checks the references to icons and auxiliary data as model
        // data and not only as printed text.
        EXPECT_EQ(dependencies(other, *bookRead), dependencies(book, *bookNavigation_));
        EXPECT_EQ(dependencies(other, *sectionRead), dependencies(book, *sectionNavigation_));
    }
}

TEST_F(NavigationWriteTest, ACopyWithANewIdIsWrittenUnderItsNewName) {
    std::shared_ptr<NavigationContainerMap> main;
    ASSERT_EQ(bookNavigation_->find(id("main"), main), 0);
    // The containers of a reading order are looked up by their type, so a table holds one
    // container for each type.
    auto original = main->at(qzSymbol("landmarks"));
    ASSERT_EQ(original->getName(), id("lm1"));
    // duplicate returns a more general type, and the cast confirms that the copy is a navigation
    // container too.
    auto copy = std::dynamic_pointer_cast<__NavigationContainer>(original->duplicate());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->setNewVztID(), 0);
    SymbolID fresh = copy->getName();
    EXPECT_NE(fresh, id("lm1"));
    // The name and the object's own id have to change together, because the container is written
    // and found under its name.
    EXPECT_EQ(copy->getIdSymbol(), fresh);
    EXPECT_EQ(original->getName(), id("lm1"));
    PropertyValue named;
    // The name is also held as a property. Reading it from the original shows that renaming the
    // copy did not change a property list shared by the two.
    ASSERT_EQ(original->getProperty(qzSymbol("nav_container_name"), named), 0);
    EXPECT_EQ(named.getPayload(), id("lm1"));
    // The entries compare equal as pointers, so the copy shares the entry objects with the
    // original. A change to an entry made through one of them is seen through the other.
    EXPECT_EQ(copy->getEntries(), original->getEntries());

    // Writes the container alone, so the creator can read it back directly without any navigation
    // around it.
    auto stream = written(*copy);
    ASSERT_TRUE(stream);
    std::shared_ptr<__NavigationContainer> read;
    ASSERT_EQ(
        NavigationContainerCreator(book_.get()).createNavigationContainer(read, stream, nullptr), 0)
        << text_;
    EXPECT_EQ(read->getName(), fresh);
    // The fresh name is part of both texts, so this compares the name, the type and all units in
    // every orientation.
    EXPECT_EQ(containerText(book_.get(), *read), containerText(book_.get(), *copy));
}

TEST_F(NavigationWriteTest, DependenciesAreTheObjectsTheWrittenUnitsName) {
    IDigitalBook* book = book_.get();
    // The named unit's auxiliary data and icon, the group's icon and that of the imported
    // container's unit, which is written with the table of contents.
    EXPECT_EQ(dependencies(book, *bookNavigation_),
              (std::vector<std::string>{"auxiliary_data ad1", "external_resource img1",
                                        "external_resource img2", "external_resource img3"}));
    // The container of two sections is listed for each.
    EXPECT_EQ(dependencies(book, *sectionNavigation_),
              (std::vector<std::string>{"external_resource img4", "external_resource img4"}));
    VZTObjectInfoList all;
    // The info's dependencies are those of its two parts together: four from the book navigation
    // and two from the sections.
    ASSERT_EQ(info_->getDependencies(all), 0);
    EXPECT_EQ(all.size(), 6u);
}

TEST_F(NavigationWriteTest, NavigationInfoWritesTheBookNavigationThenTheSections) {
    ASSERT_TRUE(written(*bookNavigation_, true));
    // The two parts are first written separately and joined with one space, which is what the text
    // writer puts between top-level values. The first text has to be saved before the second write
    // replaces it.
    std::string const expected = text_ + " ";
    ASSERT_TRUE(written(*sectionNavigation_, true));
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<IonWriter> writer;
    // The writer is created by hand because both parts must go through a single writer into one
    // buffer.
    ASSERT_EQ(IonWriter::createIonWriter(
                  writer, book_->getSymbolTable(), book_->getStringTable(),
                  std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), textOptions()),
              0);
    ASSERT_EQ(info_->serialize(writer, true), 0);
    // The writer is closed before the bytes are read, so that output it still holds has reached
    // the buffer.
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected + text_);
}

TEST_F(NavigationWriteTest, StoredFormOfSmallCases) {
    IDigitalBook* book = book_.get();
    auto toc = [book](SymbolID name) {
        // The name 0 makes an unnamed container. The type is set as a property, as it would be
        // after reading.
        auto container = std::make_shared<__NavigationContainer>(book, name);
        container->setProperty(qzSymbol("nav_type"), PropertyValue::fromSymbol(qzSymbol("toc")));
        return container;
    };
    auto tableOf = [](std::shared_ptr<__NavigationContainer> const& container) {
        auto table = std::make_shared<NavigationContainerMap>(10);
        // A null container gives an empty table, which is not the same as no table at all.
        if (container) table->emplace(qzSymbol("toc"), container);
        return table;
    };
    // An unnamed container holding a unit without target, named only through setId, and a
    // group without entries.
    auto plain = toc(0);
    auto unit = std::make_shared<__NavigationUnit>(book);
    // The id is set without setting a name property, and the unit is still written with
    // nav_unit_name:u9.
    unit->setId(id("u9"));
    plain->addEntry(__NavigationContainerEntry::ofUnit(unit));
    plain->addEntry(
        __NavigationContainerEntry::ofGroup(std::make_shared<__ConditionalNavigationGroupUnit>()));

    struct Case {
        char const* name;
        std::function<std::shared_ptr<IVZTObject>()> make;
        bool writeInline;
        // The complete expected output. An empty text means that the write succeeds without
        // writing any value.
        std::string text;
    };
    Case const cases[] = {
        {"empty section navigation", [] { return std::make_shared<SectionNavigation>(); }, true,
         "section_navigation::[]"},
        {"section with an empty table",
         [&] {
             auto navigation = std::make_shared<SectionNavigation>();
             // A section with an empty table keeps its place in the list, with its name and
             // without a nav_containers field.
             navigation->addSection(id("c3"), tableOf(nullptr));
             return navigation;
         },
         true, "section_navigation::[{section_name:c3}]"},
        {"book navigation without containers",
         [&] {
             auto navigation = std::make_shared<BookNavigation>();
             // Book navigation behaves differently from section navigation here: when its only
             // reading order has no containers, nothing is written at all, not even an empty list.
             navigation->insert(id("main"), tableOf(nullptr));
             return navigation;
         },
         false, ""},
        {"unnamed container stays in place",
         [&] {
             auto navigation = std::make_shared<BookNavigation>();
             // A container without a name could not be found if it were written separately, so it
             // stays in the list even when inline writing is off. The group without entries leaves
             // no trace in the output, while the unit keeps an empty representation.
             navigation->insert(id("main"), tableOf(plain));
             return navigation;
         },
         false,
         "book_navigation::[{reading_order_name:main,nav_containers:[nav_container::{nav_type:"
         "toc,entries:[nav_unit::{nav_unit_name:u9,representation:{}}]}]}]"},
        {"named container after the list",
         [&] {
             auto navigation = std::make_shared<BookNavigation>();
             // The list holds just the name n1, and the container follows as a separate value with
             // its name inside. Its empty entries list is written as well.
             navigation->insert(id("main"), tableOf(toc(id("n1"))));
             return navigation;
         },
         false,
         "book_navigation::[{reading_order_name:main,nav_containers:[n1]}] "
         "nav_container::{nav_type:toc,nav_container_name:n1,entries:[]}"},
        {"named container inline",
         [&] {
             auto navigation = std::make_shared<BookNavigation>();
             // The same container as in the row before. It keeps its name when written inline, so
             // a reader gets the same model from both forms.
             navigation->insert(id("main"), tableOf(toc(id("n1"))));
             return navigation;
         },
         true,
         "book_navigation::[{reading_order_name:main,nav_containers:[nav_container::{nav_type:"
         "toc,nav_container_name:n1,entries:[]}]}]"},
    };
    for (auto const& c : cases) {
        // The lambdas refer to plain, toc and tableOf in this scope, so an object has to be made
        // before the test body ends.
        auto object = c.make();
        ASSERT_TRUE(written(*object, c.writeInline)) << c.name;
        EXPECT_EQ(text_, c.text) << c.name;
    }
}

TEST_F(NavigationWriteTest, AWriterFailureGives20) {
    struct Case {
        char const* name;
        // The pointers do not own anything; the navigation objects belong to the fixture and
        // outlive the table.
        IVZTObject* object;
        bool writeInline;
    };
    Case const cases[] = {
        {"book navigation inline", bookNavigation_.get(), true},
        {"book navigation with named containers", bookNavigation_.get(), false},
        {"section navigation inline", sectionNavigation_.get(), true},
        {"section navigation with named containers", sectionNavigation_.get(), false},
    };
    for (auto const& c : cases) {
        // Every single failure, wherever it falls, fails the whole write.
        std::vector<int> results =
            modeltest::resultsOfEachFailure(*book_, [&](std::shared_ptr<IonWriter>& writer) {
                // Just the serialize call is under test. The helper gets its return code for each
                // failure that it causes.
                return c.object->serialize(writer, c.writeInline);
            });
        // The number of results depends on how much is written. Requiring more than 20 keeps the
        // next check from passing on an empty or very short list.
        ASSERT_GT(results.size(), 20u) << c.name;
        // The list has to consist of 20s only, so a write that ignored a failure and returned 0
        // would be noticed at its position.
        EXPECT_EQ(results, std::vector<int>(results.size(), 20)) << c.name;
    }
    std::shared_ptr<IonWriter> none;
    // A missing writer has its own code, 17, and is refused before anything is written.
    EXPECT_EQ(bookNavigation_->serialize(none, true), 17);
}

TEST_F(NavigationWriteTest, UnitsNestedDeeperThanTheReadersTakeAreRefused) {
    // A modest depth is written; one deeper than the readers take (as a unit that is its own
    // descendant would be) fails instead of recursing on.
    for (std::size_t depth : {std::size_t{20}, NavigationContainerTable::kMaxNesting + 1}) {
        auto top = std::make_shared<__NavigationUnit>(book_.get());
        auto last = top;
        // The loop starts at 1 because the top unit is the first level: a depth of 20 is the top
        // and 19 descendants, each the only child of the one before.
        for (std::size_t i = 1; i < depth; ++i) {
            auto child = std::make_shared<__NavigationUnit>(book_.get());
            last->addChild(child);
            last = child;
        }
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        // Each depth gets its own buffer and writer, because a refused write may stop in the
        // middle of open structures and leave its writer unusable for the next one.
        std::shared_ptr<IonWriter> writer;
        ASSERT_EQ(IonWriter::createIonWriter(
                      writer, book_->getSymbolTable(), book_->getStringTable(),
                      std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), textOptions()),
                  0);
        // The unit is written on its own, without a container around it, so the depth counted here
        // is that of the units alone.
        int rc = top->serialize(writer, false);
        if (depth > NavigationContainerTable::kMaxNesting) {
            // Only the failure is required and not a particular code. Returning at all matters as
            // much, since a unit below itself would otherwise recurse until the stack is
            // exhausted.
            EXPECT_NE(rc, 0) << depth;
        } else {
            EXPECT_EQ(rc, 0) << depth;
        }
    }
}

}  // namespace
