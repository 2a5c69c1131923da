// The object-id to element-id map: its mappings, its written form and the fragment reader
// that reads it back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/IntegerVZTIDMapCreator.h"
#include "content/VZTIDToEIDMap.h"
#include "model/DigitalBook.h"
#include "model/tests/support/FailingWriter.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "storage/BookFactory.h"
#include "writers/IonWriter.h"

namespace {

using namespace qzsdk;
using Entry = VZTIDToEIDMap::Entry;

std::vector<Entry> entriesOf(VZTIDToEIDMap const& map) {
    std::vector<Entry> out;
    map.forEachEntry([&](Entry const& entry) { out.push_back(entry); });
    return out;
}

std::string describe(std::vector<Entry> const& entries) {
    std::string out;
    for (auto const& e : entries) {
        out += e.text + "=" + std::to_string(e.id) + (e.referenced ? "*" : "") + " ";
    }
    return out;
}

TEST(IdMap, MappingsKeepBothDirectionsOneToOne) {
    struct Case {
        char const* name;
        void (*fill)(VZTIDToEIDMap&);
        char const* entries;
        std::uint32_t counter;
    } const cases[] = {
        {"a mapping raises the counter",
         [](VZTIDToEIDMap& m) {
             m.addMapping("a", 100, false);
             m.addMapping("b", 7, true);
         },
         "b=7* a=100 ", 100},
        {"a text mapped again leaves its old id",
         [](VZTIDToEIDMap& m) {
             m.addMapping("a", 5, false);
             m.addMapping("a", 9, true);
         },
         "a=9* ", 9},
        {"an id another text holds stays with it; the text loses its old one",
         [](VZTIDToEIDMap& m) {
             m.addMapping("a", 1, false);
             m.addMapping("b", 2, false);
             EXPECT_EQ(m.addMapping("b", 1, true), VZTIDToEIDMap::kHeldByAnother);
         },
         "a=1 ", 2},
        {"pairs the book uses keep their first partners",
         [](VZTIDToEIDMap& m) {
             m.add("a", 3);
             m.add("a", 4);
             m.add("b", 3);
         },
         "a=3* ", 0},
        {"element ids compare as 32-bit unsigned numbers",
         [](VZTIDToEIDMap& m) {
             m.addMapping("big", 0xFFFFFFF0LL, false);
             m.addMapping("small", 3, false);
         },
         "small=3 big=4294967280 ", 0xFFFFFFF0u},
        {"numbers that are no 32-bit element ids map nothing",
         [](VZTIDToEIDMap& m) {
             EXPECT_EQ(m.addMapping("over", 0x100000001LL, false), 22);
             EXPECT_EQ(m.addMapping("negative", -1, true), 22);
             EXPECT_EQ(m.add("used", 0x100000002LL), 22);
             m.addMapping("one", 1, false);
         },
         "one=1 ", 1},
    };
    for (auto const& c : cases) {
        VZTIDToEIDMap map;
        c.fill(map);
        EXPECT_EQ(describe(entriesOf(map)), c.entries) << c.name;
        EXPECT_EQ(map.getCounter(), c.counter) << c.name;
        // Both directions agree on every entry.
        for (auto const& entry : entriesOf(map)) {
            std::int64_t id = 0;
            std::string text;
            EXPECT_EQ(map.getEID(entry.text, id), 0) << c.name;
            EXPECT_EQ(id, entry.id) << c.name;
            EXPECT_EQ(map.getVZTID(entry.id, text), 0) << c.name;
            EXPECT_EQ(text, entry.text) << c.name;
            Entry found;
            EXPECT_EQ(map.find(entry.text, found), 0) << c.name;
            EXPECT_EQ(found.referenced, entry.referenced) << c.name;
        }
    }
    VZTIDToEIDMap empty;
    Entry none;
    EXPECT_EQ(empty.find("x", none), 13);
    // A number past 32 bits is not taken for the element id it would wrap to.
    VZTIDToEIDMap one;
    one.addMapping("one", 1, false);
    std::string text;
    EXPECT_EQ(one.getVZTID(0x100000001LL, text), 13);
}

class IdMapFragment : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        char pattern[] = "/tmp/idmapbookXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::string path = dir_ + "/book.txt";
        std::ofstream(path) << "QuorinDigitalBook\nsection::{section_name: s0}\n";
        ASSERT_EQ(openBook(book_, path.c_str()), 0);
    }
    void TearDown() override {
        book_.reset();
        BookFactory::terminate();
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
    }

    // The map written by its serialize in text or binary; empty when it failed.
    std::shared_ptr<qzio::__ISimpleIStream> written(VZTIDToEIDMap const& map, bool binary,
                                                    int* result = nullptr) {
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        auto out = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
        _ion_writer_options options{};
        options.binary_output = binary ? 1 : 0;
        std::shared_ptr<IonWriter> writer;
        EXPECT_EQ(IonWriter::createIonWriter(writer, book_->getSymbolTable(),
                                             book_->getStringTable(), out, options),
                  0);
        if (!writer) return nullptr;
        int rc = map.serialize(writer);
        if (result) *result = rc;
        EXPECT_EQ(writer->close(false), 0);
        text_ = std::string(bytes->begin(), bytes->end());
        if (rc != 0) return nullptr;
        return std::make_shared<qzio::__SimpleIStream_Buffer>(
            bytes->data(), static_cast<unsigned>(bytes->size()), true);
    }

    std::string dir_;
    std::shared_ptr<IDigitalBook> book_;
    std::string text_;
};

TEST_F(IdMapFragment, OnlyReferencedMappingsAreWrittenAndReadBack) {
    VZTIDToEIDMap map;
    map.addMapping("unused", 4, false);
    map.add("c1", 12);
    map.addMapping("p\"quoted\"", 7, true);
    map.add("vzt_id", 0xFFFFFFFFLL);
    for (bool binary : {false, true}) {
        auto stream = written(map, binary);
        ASSERT_TRUE(stream) << binary;
        if (!binary) {
            EXPECT_EQ(text_,
                      "'qz.vztid_eid_map'::{vzt_id:'qz.vztid_eid_map',entries:["
                      "{id:7,vzt_id:\"p\\\"quoted\\\"\"},{id:12,vzt_id:\"c1\"},"
                      "{id:4294967295,vzt_id:\"vzt_id\"}]}");
        }
        VZTIDToEIDMap read;
        ASSERT_EQ(IntegerVZTIDMapCreator(book_.get()).read(read, stream), 0) << text_;
        // Read mappings start unreferenced.
        EXPECT_EQ(describe(entriesOf(read)), "p\"quoted\"=7 c1=12 vzt_id=4294967295 ") << binary;
        EXPECT_EQ(read.getCounter(), 0xFFFFFFFFu);
    }
}

TEST_F(IdMapFragment, AMapWithNothingReferencedWritesNoEntries) {
    VZTIDToEIDMap map;
    map.addMapping("a", 1, false);
    ASSERT_TRUE(written(map, false));
    EXPECT_EQ(text_, "'qz.vztid_eid_map'::{vzt_id:'qz.vztid_eid_map',entries:[]}");
}

TEST_F(IdMapFragment, ReadingStoredForms) {
    struct Case {
        char const* name;
        char const* text;
        int result;
        char const* entries;
    } const cases[] = {
        {"entries lacking a field map nothing",
         "'qz.vztid_eid_map'::{vzt_id:'qz.vztid_eid_map',entries:[{id:3,vzt_id:\"a\"},{id:5},"
         "{vzt_id:b},{vzt_id:c,id:9}]}",
         0, "a=3 c=9 "},
        {"float ids are truncated", "{entries:[{id:6.75e0,vzt_id:\"x\"}]}", 0, "x=6 "},
        {"other lists are skipped", "{other:[{id:1,vzt_id:\"no\"}],entries:[]}", 0, ""},
        {"not Ion", "{entries:[{id:", 4, ""},
        {"nothing", "", 4, ""},
    };
    for (auto const& c : cases) {
        std::string text = c.text;
        auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
            reinterpret_cast<unsigned char const*>(text.data()), static_cast<unsigned>(text.size()),
            true);
        VZTIDToEIDMap read;
        EXPECT_EQ(IntegerVZTIDMapCreator(book_.get()).read(read, stream), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(describe(entriesOf(read)), c.entries) << c.name;
        }
    }
}

TEST_F(IdMapFragment, WriterFailuresGive20) {
    VZTIDToEIDMap map;
    map.add("a", 1);
    map.add("b", 2);
    std::vector<int> results = modeltest::resultsOfEachFailure(
        *book_, [&](std::shared_ptr<IonWriter>& writer) { return map.serialize(writer); });
    ASSERT_GT(results.size(), 10u);
    EXPECT_EQ(results, std::vector<int>(results.size(), 20));
}

}  // namespace

namespace {

TEST(IdMap, AssignGivesFreshIdsAndFindIdStringReadsThemBack) {
    qzsdk::VZTIDToEIDMap map;
    qzsdk::VZTIDToEIDMap::Entry entry;
    ASSERT_EQ(map.assign("a", entry), 0);
    EXPECT_EQ(entry.id, 1);
    EXPECT_TRUE(entry.referenced);
    ASSERT_EQ(map.assign("b", entry), 0);
    EXPECT_EQ(entry.id, 2);
    ASSERT_EQ(map.addMapping("c", 100, false), 0);
    ASSERT_EQ(map.assign("d", entry), 0);
    EXPECT_EQ(entry.id, 101);

    // Assigning again replaces the text's mapping; the old id is free of it.
    ASSERT_EQ(map.assign("a", entry), 0);
    EXPECT_EQ(entry.id, 102);
    ASSERT_EQ(map.find("a", entry), 0);
    EXPECT_EQ(entry.id, 102);
    EXPECT_TRUE(entry.referenced);
    std::string text;
    EXPECT_EQ(map.findIdString(text, 1), 13);
    ASSERT_EQ(map.findIdString(text, 102), 0);
    EXPECT_EQ(text, "a");

    // An id recorded without raising the counter is skipped, not taken over.
    ASSERT_EQ(map.add("e", 103), 0);
    ASSERT_EQ(map.assign("f", entry), 0);
    EXPECT_EQ(entry.id, 104);
    ASSERT_EQ(map.findIdString(text, 103), 0);
    EXPECT_EQ(text, "e");

    qzsdk::VZTIDToEIDMap table(65536);
    ASSERT_EQ(table.assign("x", entry), 0);
    EXPECT_EQ(entry.id, 65537);
}

}  // namespace
