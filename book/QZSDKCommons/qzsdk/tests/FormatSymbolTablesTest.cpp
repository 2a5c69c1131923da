// Tests of the format's symbol tables: fixed ids of the vocabulary, namespaced names,
// position tables, and the library's version banner and metric tracker.
#include "qzsdk/FormatSymbolTables.h"

#include <gtest/gtest.h>

#include <string>

#include "ion_alloc.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/SymbolTable.h"
#include "qzdebug/InstanceCounter.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/IonWriterPool.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolManager.h"

namespace qzsdk {
namespace {

// Start and end as the book factory runs them.
class FormatSymbolTablesTest : public ::testing::Test {
  protected:
    // The page pool is set up before the first Ion table is built, and the property lists start
    // once both sets of tables exist.
    void SetUp() override {
        ion_initialize_page_pool(10240, 4);
        ASSERT_EQ(buildFormatSymbolTables(), 0);
        ASSERT_EQ(buildPositionSymbolTables(), 0);
        __PropertyList::initialize();
        // Borrowed: the table belongs to the format tables and is gone once they are released in
        // TearDown.
        names = IElementNameTable::qzElementNameTable();
        ASSERT_NE(names, nullptr);
    }
    // Undoes SetUp with the property lists first. Releasing the tables also forgets names
    // registered by a test, so the next one starts again with 787 as the highest id. Afterwards
    // the accessors must answer null instead of a stale pointer.
    void TearDown() override {
        __PropertyList::terminate();
        releaseFormatSymbolTables();
        releasePositionSymbolTables();
        EXPECT_EQ(IElementNameTable::qzElementNameTable(), nullptr);
        EXPECT_EQ(getPositionReaderPool(), nullptr);
    }
    IElementNameTable* names = nullptr;
};

// A storage manager that keeps ids as they are.
class PlainManager : public SymbolManager {
  public:
    PlainManager() : SymbolManager(false) {}
    int loadSymbols() override { return 0; }
    // Storage ids and format ids are the same here, so neither direction needs a mapping.
    SymbolID toStorageSymbol(SymbolID const& id) override { return id; }
    SymbolID fromStorageSymbol(SymbolID const& id) override { return id; }
};

TEST_F(FormatSymbolTablesTest, VocabularyHasFixedIds) {
    struct Case {
        char const* text;
        SymbolID id;
    } cases[] = {{"language", 10}, {"font_size", 16},  {"margin", 46},
                 {"width", 56},    {"direction", 192}, {"png", 284},
                 {"section", 260}, {"qz.bpg", 612},    {"recaps_reading_order", 787}};
    for (auto const& c : cases) {
        // Reset for each case, so that an id left over from the previous word can't pass for a
        // match.
        SymbolID id = 0;
        EXPECT_EQ(names->lookupElementName(QualifiedName(c.text, -1), id), 0) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
    }
    // Every word of the vocabulary comes out at the id the code compiles against.
    auto* table = dynamic_cast<SymbolTableImpl*>(names);
    ASSERT_NE(table, nullptr);
    // Checks both directions, text to id and id to text. The assertions stop at the first
    // mismatch, because one word out of place would shift the ids after it and flood the output.
    for (SymbolID id = kFirstQZSymbol; id <= kLastQZSymbol; ++id) {
        std::string_view text = qzSymbolText(id);
        ASSERT_EQ(table->stringToSymbol(text.data(), static_cast<int>(text.size())), id) << text;
        ASSERT_EQ(table->getSymbolString(id), text);
    }
    // The highest id is that of recaps_reading_order, so the first name registered later gets 788.
    EXPECT_EQ(names->getMaxSymbolID(), 787u);
    EXPECT_NE(getFormatSymbolTable(), nullptr);
}

// A word without a namespace comes back with an empty one, while qz.note splits at the dot into qz
// and note. An id beyond the table, such as 5000, answers 13.
TEST_F(FormatSymbolTablesTest, ElementNamesSplitBackIntoNamespaces) {
    QualifiedName name;
    ASSERT_EQ(names->getElementName(16, name), 0);
    EXPECT_EQ(name, QualifiedName("", "font_size"));
    ASSERT_EQ(names->getElementName(qzSymbol("qz.note"), name), 0);
    EXPECT_EQ(name, QualifiedName("qz", "note"));
    EXPECT_EQ(names->getElementName(5000, name), 13);
}

TEST_F(FormatSymbolTablesTest, RegistrationOfNamespacedNames) {
    SymbolID id = 0;
    QualifiedName margin("qz.renderer", "pageMarginTop");
    // A lookup doesn't register: the name is still unknown afterwards and gets its id further
    // down.
    EXPECT_EQ(names->lookupElementName(margin, id), 13);
    EXPECT_EQ(names->lookupElementName(QualifiedName("qz.renderer", ""), id), 13);

    struct Refused {
        QualifiedName name;
    } refused[] = {{QualifiedName("qz.other", "x")},
                   {QualifiedName("qz.renderer", "")},
                   {QualifiedName("qz.renderer", "a.b")},
                   {QualifiedName("", "font_size")}};
    // The four refusals cover a namespace that isn't accepted, an empty name, a dot inside the
    // name and a missing namespace. A dot would be ambiguous, as qz.renderer.a.b could also be
    // split after the a. The last case is refused although the word itself is in the vocabulary.
    for (auto const& r : refused) EXPECT_EQ(names->registerElementName(r.name, id), 38);

    // A reference to the live table, so the sizes read below show the effect of each registration.
    auto& attributes = __PropertyList::gPropertyAttributes;
    std::size_t before = attributes.size();
    SymbolID first = 0, second = 0;
    ASSERT_EQ(names->registerElementName(QualifiedName("qz.print", "bleed"), first), 0);
    EXPECT_EQ(first, 788u);
    EXPECT_EQ(attributes.size(), before + 1);
    // Registering a name again succeeds with the id it already has and adds no second attribute
    // entry.
    ASSERT_EQ(names->registerElementName(QualifiedName("qz.print", "bleed"), second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(attributes.size(), before + 1);

    PropertyRegistration registration;
    registration.attribute = 0x80 | 0x40;
    registration.defaultValue = PropertyValue::fromInt(3, PropertyValue::point);
    ASSERT_EQ(names->registerProperty(margin, id, registration), 0);
    EXPECT_EQ(id, 789u);
    // The attribute table stays two longer than the highest id: 789 entries for 787 at the start,
    // 790 after bleed, and 791 now that the id is 789.
    EXPECT_EQ(attributes.size(), id + 2);
    EXPECT_EQ(attributes[id], 0xC0);
    EXPECT_FALSE(__PropertyList::isPropagated(static_cast<ElementTypeExt>(id)));
    EXPECT_EQ(__PropertyList::gDefaultProperties->getProperty(id), registration.defaultValue);

    // A known name changes neither the defaults nor the attributes.
    std::size_t count = __PropertyList::gDefaultProperties->count();
    registration.defaultValue = PropertyValue::One;
    // The call still succeeds and hands out the existing id, so a caller can't tell from the
    // result that its default value was ignored.
    ASSERT_EQ(names->registerProperty(QualifiedName("", "font_size"), id, registration), 0);
    EXPECT_EQ(id, 16u);
    EXPECT_EQ(__PropertyList::gDefaultProperties->count(), count);
    EXPECT_EQ(attributes.size(), 791u);
    EXPECT_EQ(names->getMaxSymbolID(), 789u);

    // The manager takes its copy of the table here, when 789 is the highest id. Ids up to that one
    // count as shared, and 790 is the first local one.
    PlainManager manager;
    EXPECT_EQ(manager.getMaxSharedSymbolID(), 789u);
    EXPECT_FALSE(manager.isLocalSymbol(789));
    EXPECT_TRUE(manager.isLocalSymbol(790));
    ASSERT_NE(manager.getSymbolTable(), nullptr);
    // The stored text is the namespace and the name joined by a dot.
    EXPECT_EQ(manager.getSymbolTable()->getSymbolString(789), "qz.renderer.pageMarginTop");
    EXPECT_EQ(manager.getLocalSymbolTable(), nullptr);
    _ion_writer_options options{};
    options.binary_output = 1;
    auto strings = qzds::IStringTable::create();
    // The pool gets raw pointers to the table, the strings and the manager. It is declared after
    // them and so destroyed before them.
    IonWriterPool pool(options, manager.getSymbolTable().get(), strings.get(), &manager, nullptr);
    EXPECT_EQ(pool.getSymbolManager(), &manager);
    EXPECT_EQ(pool.getOptions().binary_output, 1);
    EXPECT_EQ(pool.getStringTable(), strings.get());

    // Names registered after the manager was made are not in its copy.
    SymbolID later = 0;
    ASSERT_EQ(names->registerElementName(QualifiedName("qz.themes", "dark"), later), 0);
    // The live table knows the name by now, but the manager's copy answers 0, the sign for unknown
    // text.
    EXPECT_EQ(manager.getSymbolTable()->stringToSymbol("qz.themes.dark", -1), 0u);
}

TEST_F(FormatSymbolTablesTest, PositionTables) {
    auto table = getPositionSymbolTable();
    ASSERT_NE(table, nullptr);
    struct Case {
        char const* text;
        SymbolID id;
    } cases[] = {{"position", kPositionPosition}, {"id", 11}, {"offset", 18}, {"y", 20}};
    // A length of 0 makes the table take the text up to its terminator.
    for (auto const& c : cases) EXPECT_EQ(table->stringToSymbol(c.text, 0), c.id) << c.text;
    ionsdk::IonReaderPool* pool = getPositionReaderPool();
    ASSERT_NE(pool, nullptr);
    // Building a second time succeeds and keeps the existing pool, so pointers obtained earlier
    // stay valid.
    EXPECT_EQ(buildPositionSymbolTables(), 0);
    EXPECT_EQ(getPositionReaderPool(), pool);
}

TEST(QzsdkSymbolTableImpl, WithoutATableAnswersNothing) {
    SymbolTableImpl empty;
    // An arbitrary mark: the failed lookup below must leave it at 7, so a caller can't rely on the
    // length unless the text is non-null.
    unsigned length = 7;
    EXPECT_EQ(empty.stringToSymbol("font_size", -1), 0u);
    EXPECT_EQ(empty.registerSymbol("x", 1), 0u);
    EXPECT_EQ(empty.symbolToString(16, &length), nullptr);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(empty.getSymbolString(16), "");
    EXPECT_EQ(empty.accessIonSymbolTable(), nullptr);
    EXPECT_EQ(empty.clone(nullptr), nullptr);
    // This test runs outside the fixture, so no tables are built and there is no name table to
    // return.
    EXPECT_EQ(IElementNameTable::qzElementNameTable(), nullptr);
    // Eight namespaces at 0 to 7, closed by a null at 8 that a loop over the list can stop at.
    EXPECT_STREQ(IElementNameTable::qzValidNamespacesList()[7], "qz.content.metadata");
    EXPECT_EQ(IElementNameTable::qzValidNamespacesList()[8], nullptr);
}

TEST(LibraryLoad, VersionBannerAndMetricTracker) {
    EXPECT_STREQ(kLibraryVersion, "20.12.238.0");
    std::string banner = kPackageBanner;
    std::string const head = "PackageVersion:QZReaderSDK-1.0.x.x GitSHA:\x1b[33m";
    std::string const tail = "\x1b[0m Month-Day:04-22";
    // Besides the gap, this guards the subtraction below: with a shorter banner the unsigned
    // difference would wrap.
    ASSERT_GT(banner.size(), head.size() + tail.size());  // a commit id stands between them
    EXPECT_EQ(banner.compare(0, head.size(), head), 0) << banner;
    EXPECT_EQ(banner.compare(banner.size() - tail.size(), tail.size(), tail), 0) << banner;

    // Made when the library was loaded, before any start-up call.
    ASSERT_NE(libraryMetricTracker(), nullptr);
    EXPECT_NE(qzdebug::processTracker(), nullptr);
    // Repeated calls must hand out the same tracker, not make a new one.
    EXPECT_EQ(libraryMetricTracker(), libraryMetricTracker());
}

}  // namespace
}  // namespace qzsdk
