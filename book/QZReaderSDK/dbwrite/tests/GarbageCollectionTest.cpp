// Unreferenced fragments of a database book: counted, then removed with what only they
// reach, while the roots, what they reach, further named roots and the store's own records
// stay.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

class GarbageCollection : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source, folder().string()), 0);
        ASSERT_EQ(reopen(), 0);
        ASSERT_EQ(book_->save(0), 0);
    }
    void TearDown() override {
        book_.reset();
        BookFactory::terminate();
    }
    fs::path folder() const { return fs::path(storeDir_.path()) / "book"; }
    fs::path file() const { return folder() / "book.vzb"; }
    int reopen() {
        book_.reset();
        return BookFactory::getBook(folder().string().c_str(), book_);
    }
    std::string sql(std::string const& statement) { return dbtest::cli(file(), statement); }
    // A fragment that nothing names, naming `child` when given.
    void addOrphan(std::string const& id, std::string const& child = {}) {
        sql("insert into fragments(id, payload_type, payload_value) values('" + id +
            "', 'blob', x'00')");
        if (!child.empty()) {
            sql("insert into fragment_properties(id, key, value) values('" + id + "', 'child', '" +
                child + "')");
        }
    }
    int count() {
        int n = -1;
        EXPECT_EQ(book_->countUnreferencedFragments(n), 0);
        return n;
    }
    bool stored(std::string const& id) {
        return sql("select count(*) from fragments where id = '" + id + "'") == "1\n";
    }

    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<IDigitalBook> book_;
};

TEST_F(GarbageCollection, OrphansAreCountedAndRemovedWhileRootsStay) {
    std::string const schema = sql(".schema fragments");
    ASSERT_NE(schema.find("payload_value"), std::string::npos) << schema;
    int const base = count();
    addOrphan("orphan_a", "orphan_b");
    addOrphan("orphan_b");
    addOrphan("orphan_c");
    addOrphan("max_eid_in_sections");  // the store's own record: never counted, always kept
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(count(), base + 3);

    // A further root keeps itself and what it reaches.
    ASSERT_EQ(book_->collectGarbage({"orphan_a"}), 0);
    EXPECT_TRUE(stored("orphan_a"));
    EXPECT_TRUE(stored("orphan_b"));
    EXPECT_FALSE(stored("orphan_c"));
    for (char const* id :
         {"max_id", "$ion_symbol_table", "max_eid_in_sections", "document_data", "metadata",
          "book_metadata", "book_navigation", "section_navigation", "c1", "c2", "c3", "main",
          "second", "aside", "base", "heading", "cover", "pic"}) {
        EXPECT_TRUE(stored(id)) << id;
    }
    ASSERT_EQ(book_->collectGarbage({}), 0);
    EXPECT_FALSE(stored("orphan_a"));
    EXPECT_FALSE(stored("orphan_b"));
    EXPECT_EQ(count(), base);
    EXPECT_TRUE(stored("max_eid_in_sections"));
    EXPECT_TRUE(stored("section_navigation"));

    // What is left opens as the same book.
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(sql("pragma integrity_check"), "ok\n");
    EXPECT_TRUE(stored("main"));
}

TEST_F(GarbageCollection, AStoryLineNoSectionNamesGoesWithItsOwnObjects) {
    // The side reading order's only section stops naming its story line.
    sql("update fragment_properties set value = 'main' where id = 'c3' and key = 'child' and "
        "value = 'aside'");
    ASSERT_EQ(reopen(), 0);
    int const before = count();
    EXPECT_GE(before, 1);
    ASSERT_EQ(book_->collectGarbage({}), 0);
    EXPECT_FALSE(stored("aside"));
    EXPECT_TRUE(stored("main"));
    EXPECT_TRUE(stored("max_id"));
    EXPECT_TRUE(stored("$ion_symbol_table"));
}

}  // namespace
