// The book exporter over a small book: what is stored and in which order, resources under
// safe names, and the store rolled back on every failure.
#include "export/BookExporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <functional>

#include "ExportFixtures.h"
#include "InMemoryDBStorage.h"
#include "qzio/FileUtils.h"

namespace qzsdk {
namespace {

using exporttest::ExportObject;
using exporttest::FailingWriterExporter;
using exporttest::FakeSource;
using exporttest::InMemoryDBStorage;
using exporttest::TableBook;

// Runs the exporter over a small graph of fake objects and checks the fragments, files and object
// changes it leaves behind. SetUp makes a fresh directory and store, and buildBook then links the
// objects by name and type. A test alters that graph or the store, calls run, and reads the
// outcome from db_, from the directory and from the objects themselves, since the export rewrites
// their ids and locations. Several tests call TearDown and SetUp by hand to start again within one
// test.
constexpr SymbolID kSection = qzSymbol("section");
constexpr SymbolID kStoryline = qzSymbol("storyline");
constexpr SymbolID kStructure = qzSymbol("structure");
constexpr SymbolID kStyle = qzSymbol("style");
constexpr SymbolID kResource = qzSymbol("external_resource");
constexpr SymbolID kAnchor = qzSymbol("anchor");
constexpr SymbolID kLocation = qzSymbol("location");

// Members are public because the failure cases below are lambdas that reach them through an
// Exporter reference, which protected access would not allow from a derived test class.
class Exporter : public ::testing::Test {
  public:
    // Replaces the directory and the store and fills the source again. book_ and source_
    // themselves are not remade, so a source setting that buildBook does not assign carries over
    // when a test calls this a second time.
    void SetUp() override {
        std::string dir;
        ASSERT_EQ(qzio::FileSystemUtils::getUniqueTempDirectory(dir), 0);
        directory_ = dir;
        db_ = std::make_shared<InMemoryDBStorage>(directory_);
        buildBook();
    }
    void TearDown() override { boost::filesystem::remove_all(directory_); }

    SymbolID sym(char const* text) { return book_.symbol(text); }
    // The string goes into the book's string table, so a value must be read back with asRawString
    // and that same table.
    PropertyValue text(char const* s) {
        return PropertyValue::fromString(book_.getStringTable(), s, -1);
    }

    // Two sections sharing a story line of two structures, a style, a resource, a font,
    // navigation with one unit, an anchor and a location map.
    void buildBook() {
        source_.contentFeatures = std::make_shared<ExportObject>(
            &book_, qzSymbol("content_features"), qzSymbol("content_features"));
        source_.addMetadataAndDocumentData();
        source_.categorised = {{"title_length", 12}};
        // A dependency is a name and a type, not a pointer, so it can be declared before the
        // object is added, as here with s1 and below with st1, img1 and n1.
        source_.documentData->dependOn(sym("s1"), kStyle);
        source_.add("s1", kStyle)
            ->properties->setProperty(qzSymbol("width"), PropertyValue(0x400, 7));
        source_.readingOrders = {{sym("sec1"), sym("sec2")}};
        auto sec1 = source_.add("sec1", kSection);
        // sec2 names st1 as well, which lets the tests check that a shared object is written once.
        sec1->dependOn(sym("st1"), kStoryline);
        sec1->dependOn(sym("img1"), kResource);
        auto sec2 = source_.add("sec2", kSection);
        sec2->dependOn(sym("st1"), kStoryline);
        sec2->dependOn(sym("a1"), kAnchor);
        storyLine_ = source_.add("st1", kStoryline);
        auto root = std::make_shared<ExportObject>(&book_, sym("root1"), kStructure);
        unnamed_ = std::make_shared<ExportObject>(&book_, 0, kStructure);
        // Without an object id this structure has to be given one during the export, while p2
        // below keeps its own. Both carry element ids, 17 and 18, so the tests can tell what
        // happens to each.
        unnamed_->setVZTId(nullptr);
        unnamed_->properties->setProperty(qzSymbol("id"), PropertyValue(0x400, 17));
        named_ = std::make_shared<ExportObject>(&book_, sym("p2"), kStructure);
        named_->properties->setProperty(qzSymbol("id"), PropertyValue(0x400, 18));
        // Both maps are keyed by the object's address. An object made anew is a different key,
        // even under the same name.
        source_.ownStructure[storyLine_.get()] = root;
        source_.children[root.get()] = {unnamed_, named_};
        // p2 is not added to the source under its name; it can be found just as a child of the
        // root. The export still has to accept this dependency, unlike one on a name found
        // nowhere.
        storyLine_->dependOn(sym("p2"), kStructure);
        auto image = source_.add("img1", kResource);
        image->properties->setProperty(kLocation, text("images/cover.jpg"));
        // The key has to be the same text as the location property above, since the bytes are
        // registered under that location.
        source_.resourceBytes["images/cover.jpg"] = "jpeg bytes";
        auto font = std::make_shared<ExportObject>(&book_, sym("f1"), qzSymbol("font"));
        font->properties->setProperty(kLocation, text("fonts/serif.ttf"));
        source_.resourceBytes["fonts/serif.ttf"] = "font bytes";
        source_.fonts = {font};
        source_.bookNavigation = std::make_shared<ExportObject>(&book_, qzSymbol("book_navigation"),
                                                                qzSymbol("book_navigation"));
        source_.bookNavigation->dependOn(sym("n1"), qzSymbol("nav_unit"));
        source_.add("n1", qzSymbol("nav_unit"));
        source_.sectionNavigation = std::make_shared<ExportObject>(
            &book_, qzSymbol("section_navigation"), qzSymbol("section_navigation"));
        source_.add("a1", kAnchor);
        // No object here names the location map as a dependency, yet it is expected in the store.
        source_.addObject(qzSymbol("location_map"), qzSymbol("location_map"));
    }

    // Exports with the current graph and store and returns the exporter's result. The defaults
    // copy resources and write binary fragments.
    int run(bool copyResources = true, bool binary = true) {
        return exportToDatabase(source_, db_, copyResources, binary);
    }
    // Index of the fragment in the order of writing. An id that was never written gives the size
    // of the list, which is above every real index, so a comparison means something just when both
    // ids are known to be stored.
    std::size_t position(std::string const& id) {
        auto& order = db_->putOrder;
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
    }

    boost::filesystem::path directory_;
    std::shared_ptr<InMemoryDBStorage> db_;
    TableBook book_;
    // The source is constructed from book_, so book_ has to be declared before it.
    FakeSource source_{book_};
    std::shared_ptr<ExportObject> storyLine_, unnamed_, named_;
};

TEST_F(Exporter, StoresEveryObjectReachedFromTheRoots) {
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(db_->commits, 1);
    EXPECT_EQ(db_->rollbacks, 0);
    // y1 is the id made for the unnamed structure. Resources take two fragments: img1 and f1 are
    // the objects, cover.jpg and serif.ttf their files.
    for (char const* id : {"content_features",
                           "metadata",
                           "book_metadata",
                           "document_data",
                           "sec1",
                           "sec2",
                           "st1",
                           "p2",
                           "y1",
                           "s1",
                           "img1",
                           "cover.jpg",
                           "f1",
                           "serif.ttf",
                           "book_navigation",
                           "n1",
                           "a1",
                           "section_navigation",
                           "location_map",
                           "$ion_symbol_table",
                           "max_id"}) {
        EXPECT_EQ(db_->fragments.count(id), 1u) << id;
    }
    EXPECT_EQ(db_->fragments.count("qz.vztid_eid_map"), 0u);
    EXPECT_EQ(db_->capabilities, (std::vector<std::pair<std::string, int>>{{"db.schema", 1}}));
    // A story line of two sections is written once; anchors come after everything else.
    EXPECT_EQ(storyLine_->serializations, 1);
    // a1 is named by sec2 but still has to wait until n1, reached through the book navigation, has
    // been written. Section navigation follows even the anchors.
    EXPECT_LT(position("n1"), position("a1"));
    EXPECT_LT(position("a1"), position("section_navigation"));
    EXPECT_EQ(db_->fragments["document_data"].values("child"), std::vector<std::string>{"s1"});
    EXPECT_EQ(db_->fragments["sec2"].values("child"), (std::vector<std::string>{"st1", "a1"}));
    EXPECT_EQ(db_->fragments["sec1"].values("element_type"), std::vector<std::string>{"section"});
    EXPECT_EQ(db_->fragments["book_navigation"].values("child"), std::vector<std::string>{"n1"});
}

TEST_F(Exporter, StructuresGetObjectIdsAndLoseElementIds) {
    ASSERT_EQ(run(), 0);
    std::shared_ptr<IVZTId> id;
    // The new id is set on the object and also stored as its vzt_id property; both are checked, as
    // they have to agree.
    unnamed_->getVZTId(id);
    ASSERT_TRUE(id);
    std::string name;
    id->toString(name);
    EXPECT_EQ(name, "y1");
    PropertyValue vzt;
    unnamed_->getProperty(qzSymbol("vzt_id"), vzt);
    EXPECT_EQ(vzt, PropertyValue::fromBookSymbol(sym("y1")));
    named_->getVZTId(id);
    id->toString(name);
    EXPECT_EQ(name, "p2");
    for (auto const& s : {unnamed_, named_}) {
        // The element id goes from both structures, whether the object id is new or was there
        // before.
        EXPECT_FALSE(s->properties->hasProperty(qzSymbol("id"), false));
    }
}

TEST_F(Exporter, TextStorageBooksRecordNewStructureIds) {
    source_.storageType = 1;
    source_.idMap = std::make_shared<VZTIDToEIDMap>();
    ASSERT_EQ(run(), 0);
    std::int64_t element = 0;
    // The element id 17 has to be recorded under y1, because the export takes it off the structure
    // and the map is then what links the two.
    EXPECT_EQ(source_.idMap->getEID("y1", element), 0);
    EXPECT_EQ(element, 17);
    EXPECT_NE(source_.idMap->getEID("p2", element), 0);  // had its id already
}

TEST_F(Exporter, InlineStructuresMakeOneFragment) {
    // Marks the story line as one that holds its structures itself, so they get no fragments of
    // their own.
    source_.inlineStructures.insert(storyLine_.get());
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(db_->fragments.count("st1"), 1u);
    EXPECT_EQ(db_->fragments.count("y1"), 0u);
    EXPECT_EQ(db_->fragments.count("p2"), 0u);
    // Written inside the story line, they keep the element ids that stored positions name.
    PropertyValue element;
    EXPECT_EQ(unnamed_->getProperty(qzSymbol("id"), element), 0);
    EXPECT_EQ(element.asInt(), 17);
    EXPECT_EQ(named_->getProperty(qzSymbol("id"), element), 0);
    EXPECT_EQ(element.asInt(), 18);
}

TEST_F(Exporter, ResourcesAreCopiedOnceUnderTheirFileName) {
    auto second = source_.add("img2", kResource);
    // Two resource objects now share one location, so the file should be opened and copied once
    // while both objects are pointed at the copy.
    second->properties->setProperty(kLocation, text("images/cover.jpg"));
    source_.objects[{kSection, sym("sec2")}]->dependOn(sym("img2"), kResource);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(std::count(source_.opened.begin(), source_.opened.end(), "images/cover.jpg"), 1);
    EXPECT_TRUE(boost::filesystem::exists(directory_ / "res" / "cover.jpg"));
    // The fragment of a copied file holds its path relative to the store's directory, not its
    // bytes.
    EXPECT_EQ(db_->fragments["cover.jpg"].text(), "res/cover.jpg");
    for (char const* name : {"img1", "img2"}) {
        PropertyValue location;
        source_.objects[{kResource, sym(name)}]->getProperty(kLocation, location);
        EXPECT_STREQ(location.asRawString(book_.getStringTable()), "cover.jpg") << name;
    }
}

TEST_F(Exporter, ResourceNamesNeverLeaveTheResourceFolder) {
    struct Case {
        char const* location;
        char const* stored;
    };
    // An unsafe file name goes straight to a numbered one: "images/.." gives resource-1, although
    // the dashed "images-.." would pass isSafeResourceName. The dashed form is tried when the file
    // name is usable but taken, as with sec1. For "../up/r6" the name r6 is taken and the dashed
    // "..-up-r6" starts with a dot, so it gets a number too. Cases that need no number use none
    // up, hence 1 to 4 without gaps.
    Case const cases[] = {
        {"images/..", "resource-1"},       // the file name part is ".."
        {"../../.profile", "resource-2"},  // a hidden name
        {"a/sec1", "a-sec1"},              // names a fragment of the store: the dashed location
        {"/", "resource-3"},               // the root itself
        {"plain.png", "plain.png"},
        {"../up/r6", "resource-4"},  // the object's own name, dashed it starts with '.'
    };
    // Puts sec1 in the store before the export, so that the name counts as taken whichever object
    // is written first.
    db_->fragments["sec1"].bytes = {1};
    int n = 0;
    for (Case const& c : cases) {
        // Objects are named r1 to r6 by their place in the table. The last case relies on being
        // the sixth, since its location ends in its own object's name.
        std::string name = "r" + std::to_string(++n);
        auto resource = source_.add(name.c_str(), kResource);
        resource->properties->setProperty(kLocation, text(c.location));
        source_.resourceBytes[c.location] = c.location;
        // The dependencies are added in table order, and the numbers in the expected names follow
        // that order.
        source_.objects[{kSection, sym("sec2")}]->dependOn(sym(name.c_str()), kResource);
    }
    ASSERT_EQ(run(), 0);
    n = 0;
    for (Case const& c : cases) {
        std::string name = "r" + std::to_string(++n);
        PropertyValue location;
        source_.objects[{kResource, sym(name.c_str())}]->getProperty(kLocation, location);
        EXPECT_STREQ(location.asRawString(book_.getStringTable()), c.stored) << c.location;
        // Asking for a regular file and not mere existence matters for names such as "..", which
        // would exist as a directory.
        EXPECT_TRUE(boost::filesystem::is_regular_file(directory_ / "res" / c.stored))
            << c.location;
    }
    // Nothing was written beside or above the store's resource folder.
    EXPECT_FALSE(boost::filesystem::exists(directory_ / ".profile"));
    EXPECT_FALSE(boost::filesystem::exists(directory_ / "res" / ".profile"));
    EXPECT_FALSE(boost::filesystem::exists(directory_.parent_path() / "up"));
}

TEST_F(Exporter, WithoutCopyingResourcesKeepTheirLocations) {
    ASSERT_EQ(run(false), 0);
    // Without copying, no resource is even opened.
    EXPECT_TRUE(source_.opened.empty());
    EXPECT_EQ(db_->fragments.count("cover.jpg"), 0u);
    PropertyValue location;
    source_.objects[{kResource, sym("img1")}]->getProperty(kLocation, location);
    EXPECT_STREQ(location.asRawString(book_.getStringTable()), "images/cover.jpg");
}

TEST_F(Exporter, TilesAreCopiedUnderTheirNames) {
    auto image = source_.objects[{kResource, sym("img1")}];
    image->properties->setProperty(
        qzSymbol("qz.tiles"),
        PropertyValue::fromList({PropertyValue::fromList({text("t/a.png"), text("t/b.png")})}));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(boost::filesystem::exists(directory_ / "res" / "a.png"));
    EXPECT_TRUE(boost::filesystem::exists(directory_ / "res" / "b.png"));
    PropertyValue tiles;
    image->getProperty(qzSymbol("qz.tiles"), tiles);
    std::vector<PropertyValue> rows, columns;
    ASSERT_TRUE(tiles.asListCopy(rows));
    ASSERT_TRUE(rows[0].asListCopy(columns));
    EXPECT_STREQ(columns[1].asRawString(book_.getStringTable()), "b.png");
}

TEST_F(Exporter, MissingAuxiliaryDataIsSkipped) {
    // s1-ad is never added to the source. Auxiliary data may be absent, whereas a missing style
    // makes the whole export fail with 13.
    source_.objects[{kStyle, sym("s1")}]->dependOn(sym("s1-ad"), qzSymbol("auxiliary_data"));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(db_->commits, 1);
}

TEST_F(Exporter, TextOutputCarriesNamesAsAnnotatedText) {
    ASSERT_EQ(run(true, false), 0);
    // The whole fragment is compared, so the order of the fields, the type annotation and the lack
    // of spaces are fixed as well. The width is the 7 set in buildBook.
    EXPECT_EQ(db_->fragments["s1"].text(), "style::{vzt_id:vzt_id::\"s1\",width:7}");
}

TEST_F(Exporter, FailuresRollTheStoreBack) {
    struct Case {
        char const* name;
        // Takes the fixture as a parameter because each case changes something different before it
        // runs the export.
        std::function<int(Exporter&)> act;
        int result;
    };
    Case const cases[] = {
        {"a missing style",
         [](Exporter& t) {
             t.source_.objects[{kSection, t.sym("sec1")}]->dependOn(t.sym("ghost"), kStyle);
             return t.run();
         },
         13},
        {"the store refuses a fragment",
         [](Exporter& t) {
             // The store accepts some fragments before it refuses one, so there is something to
             // roll back.
             t.db_->failPutAfter = 4;
             return t.run();
         },
         28},
        {"an object fails to serialise",
         [](Exporter& t) {
             t.storyLine_->serializeResult = 20;
             return t.run();
         },
         20},
        {"a writer cannot be made",
         [](Exporter& t) {
             // The number tells which writer fails: the fifth here, after others have been made,
             // and the first in the next case.
             FailingWriterExporter exporter(t.source_, 5, true, true);
             return exporter.exportBook(t.db_);
         },
         20},
        {"the first writer cannot be made",
         [](Exporter& t) {
             FailingWriterExporter exporter(t.source_, 1, true, true);
             return exporter.exportBook(t.db_);
         },
         20},
    };
    for (Case const& c : cases) {
        TearDown();
        SetUp();
        // This has to come after SetUp, which replaces the store. The fragment was there before
        // the export, so finding it alone afterwards shows that the rollback undid the export's
        // writes and nothing else.
        db_->fragments["kept"].bytes = {1};
        EXPECT_EQ(c.act(*this), c.result) << c.name;
        EXPECT_EQ(db_->rollbacks, 1) << c.name;
        EXPECT_EQ(db_->commits, 0) << c.name;
        EXPECT_EQ(db_->fragments.size(), 1u) << c.name;
        EXPECT_EQ(db_->fragments.count("kept"), 1u) << c.name;
        // Capabilities are set within the same transaction, so they have to be undone with the
        // fragments.
        EXPECT_TRUE(db_->capabilities.empty()) << c.name;
    }
}

TEST_F(Exporter, TransactionsThatCannotBeCommittedOrBegun) {
    // With 10 the export goes ahead but leaves committing to whoever opened the transaction, so
    // the fragments are stored and the commit count stays at 0.
    db_->beginResult = 10;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(db_->commits, 0);
    EXPECT_EQ(db_->fragments.count("sec1"), 1u);

    TearDown();
    // The first half left fragments in the store; a new one is needed for the check that nothing
    // was written. Here 8 means that no transaction could begin, and the export gives up with 30.
    SetUp();
    db_->beginResult = 8;
    EXPECT_EQ(run(), 30);
    EXPECT_TRUE(db_->fragments.empty());
}

// A failure inside a transaction that the caller opened leaves that transaction, and what was
// written in it, to the caller.
TEST_F(Exporter, AFailureLeavesTheCallersTransactionOpen) {
    db_->beginResult = 10;
    // beginResult sets just what the call returns, so the flag is set by hand to stand for the
    // transaction the caller already has open.
    db_->inTransaction = true;
    source_.objects[{kSection, sym("sec1")}]->dependOn(sym("ghost"), kStyle);
    EXPECT_EQ(run(), 13);
    EXPECT_EQ(db_->rollbacks, 0);
    EXPECT_EQ(db_->commits, 0);
    EXPECT_TRUE(db_->inTransaction);
    // What was written before the failure is still there, which shows that the export did not undo
    // it behind the caller's back.
    EXPECT_FALSE(db_->capabilities.empty());
}

TEST_F(Exporter, OnlyDatabaseStoresOrTextStorageBooks) {
    db_->type = kLocalFileStorage;
    EXPECT_EQ(run(), BookExporter::kUnsupportedStorage);
    EXPECT_TRUE(db_->fragments.empty());
    // The store is still a local file store: the same call succeeds once the book comes from text
    // storage, so either condition is enough.
    source_.storageType = 1;
    EXPECT_EQ(run(), 0);
}

}  // namespace
}  // namespace qzsdk
