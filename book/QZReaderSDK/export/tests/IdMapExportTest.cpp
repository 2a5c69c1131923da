// The object-id map of a book from the text storage goes into the store with the book:
// in binary, after the section navigation, holding the mappings the book uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "InMemoryDBStorage.h"
#include "content/IntegerVZTIDMapCreator.h"
#include "export/BookExporter.h"
#include "qzio/InputStreams.h"

namespace qzsdk {
namespace {

using exporttest::ExportObject;
using exporttest::FakeSource;
using exporttest::InMemoryDBStorage;
using exporttest::TableBook;

// Runs exports from a fake source that carries a small id map and checks the fragment made of it.
// The fixture fills the source; the in-memory store records fragments, the order of puts, commits
// and rollbacks. One test reads the stored map back through its own reader, the other replaces the
// map's writer with a failing one. This name is both the fragment's id and its element type.
constexpr char kMapName[] = "qz.vztid_eid_map";

class IdMapExport : public ::testing::Test {
  protected:
    void SetUp() override {
        source_.addMetadataAndDocumentData();
        source_.sectionNavigation = std::make_shared<ExportObject>(
            &book_, qzSymbol("section_navigation"), qzSymbol("section_navigation"));
        // Together with the section navigation this gives the map a neighbour on each side, so its
        // place in the order can be checked.
        source_.addObject(qzSymbol("location_map"), qzSymbol("location_map"));
        source_.idMap = std::make_shared<VZTIDToEIDMap>();
        source_.idMap->add("c1", 12);
        source_.idMap->add("story", 30);
        // Added with false, unlike the two entries above, and expected to be absent from the
        // stored map.
        source_.idMap->addMapping("unused", 3, false);
    }
    // Index of an id in the order of puts. An id that was not stored gets the size of the order,
    // which lies past all real positions.
    std::size_t position(std::string const& id) {
        auto& order = db_->putOrder;
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
    }

    std::shared_ptr<InMemoryDBStorage> db_ = std::make_shared<InMemoryDBStorage>();
    TableBook book_;
    // Holds on to the book above, so it has to be declared after it.
    FakeSource source_{book_};
};

TEST_F(IdMapExport, TextStorageBooksStoreTheirMapInBinary) {
    struct Case {
        int storageType;
        // Storage type 1 is the text storage, tried with both output forms; type 0 must store no
        // map.
        bool binaryOutput;
    } const cases[] = {{1, false}, {1, true}, {0, false}};
    for (auto const& c : cases) {
        // A new store for each case keeps the commit count at 1 and the put order free of earlier
        // runs.
        db_ = std::make_shared<InMemoryDBStorage>();
        source_.storageType = c.storageType;
        ASSERT_EQ(exportToDatabase(source_, db_, false, c.binaryOutput), 0);
        EXPECT_EQ(db_->commits, 1);
        if (c.storageType != 1) {
            EXPECT_EQ(db_->fragments.count(kMapName), 0u);
            continue;
        }
        ASSERT_EQ(db_->fragments.count(kMapName), 1u) << c.binaryOutput;
        auto const& stored = db_->fragments[kMapName];
        EXPECT_EQ(stored.values("element_type"), std::vector<std::string>{kMapName});
        // The version marker of binary Ion, whatever the other fragments use.
        ASSERT_GE(stored.bytes.size(), 4u);
        EXPECT_EQ(stored.bytes[0], 0xE0);
        // The two bytes in between hold the Ion version and are not compared.
        EXPECT_EQ(stored.bytes[3], 0xEA);
        EXPECT_LT(position("section_navigation"), position(kMapName));
        EXPECT_LT(position(kMapName), position("location_map"));

        // The stream reads from this copy, which has to stay alive until the map is read.
        auto bytes = std::make_shared<std::vector<unsigned char>>(stored.bytes);
        auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
            bytes->data(), static_cast<unsigned>(bytes->size()), true);
        VZTIDToEIDMap read;
        ASSERT_EQ(IntegerVZTIDMapCreator(&book_).read(read, stream), 0);
        std::vector<std::pair<std::string, std::int64_t>> entries;
        read.forEachEntry(
            [&](VZTIDToEIDMap::Entry const& e) { entries.emplace_back(e.text, e.id); });
        EXPECT_EQ(entries,
                  (std::vector<std::pair<std::string, std::int64_t>>{{"c1", 12}, {"story", 30}}));
    }
}

// The map's writer failing takes the whole export back out of the store.
class FailingMapWriterExporter : public BookExporter {
  public:
    explicit FailingMapWriterExporter(IExportSource& book) : BookExporter(book, false, false) {}

  protected:
    // Fails before any writer is made. The code 20 must come out of exportBook unchanged.
    int createIdMapWriter(std::shared_ptr<IonWriterPool> const&,
                          std::shared_ptr<QZIonWriter>&) override {
        return 20;
    }
};

TEST_F(IdMapExport, AMapThatCannotBeWrittenRollsTheExportBack) {
    // Without the text storage type no map is stored, and the failing writer would not matter.
    source_.storageType = 1;
    FailingMapWriterExporter exporter(source_);
    EXPECT_EQ(exporter.exportBook(db_), 20);
    EXPECT_EQ(db_->commits, 0);
    EXPECT_EQ(db_->rollbacks, 1);
    // The section navigation goes in before the map, so the rollback has earlier fragments to
    // remove.
    EXPECT_TRUE(db_->fragments.empty());
}

}  // namespace
}  // namespace qzsdk
