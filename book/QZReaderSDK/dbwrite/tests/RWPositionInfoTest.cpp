// Positions of a database book: sections rebuilt through the generator, book-wide PIDs over
// the sections in reading order, the stored maps written by a save and read back after a
// reopen; and the readers of the stored maps over hand-written fragments.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../export/tests/support/WholeBook.h"
#include "../../fragments/tests/support/TestBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "dbwrite/RWBookPositionInfo.h"
#include "dbwrite/RWBookPositionInfoCreator.h"
#include "model/DocSection.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// The whole book's stories keep their structures inline: exported, those keep the element
// ids that positions stored against the source book name.
constexpr ElementID kSecondImage = 151;  // section c2
// Five characters take offsets 0 to 4, so the tests ask for offset 4 as the last letter and let a
// location start at offset 2, in the middle of the text.
constexpr ElementID kAsideText = 201;    // section c3, five characters

// Fixture that exports the whole source book into a database book in a temporary directory and
// works on that copy. Tests change the positions through positions(), save the book, call reopen()
// and ask again, so one set of expectations can be held against both the computed state and the
// stored one.
class RWPositions : public ::testing::Test {
  protected:
    // The factory is initialized before a book is opened. The source book is needed only for the
    // export, so it is a local and is released here, while the database book stays open in book_
    // for the test.
    void SetUp() override {
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source, folder().string()), 0);
        ASSERT_EQ(reopen(), 0);
    }
    // The book is let go before the factory is terminated, the reverse of the order in SetUp.
    void TearDown() override {
        book_.reset();
        BookFactory::terminate();
    }
    fs::path folder() const { return fs::path(storeDir_.path()) / "book"; }
    // Drops this fixture's hold on the open book before asking the factory for the same folder
    // again. A reference taken from positions() earlier belongs to the previous book, so call
    // positions() again after a reopen.
    int reopen() {
        book_.reset();
        return BookFactory::getBook(folder().string().c_str(), book_);
    }
    // Gives the concrete position info of the open book, because the tests need members such as
    // setSectionGenerator that they reach through the class and not through the interface.
    RWBookPositionInfo& positions() {
        std::shared_ptr<IBookPositionInfo> info;
        EXPECT_EQ(book_->getBookPositionInfo(info), 0);
        auto* own = dynamic_cast<RWBookPositionInfo*>(info.get());
        EXPECT_NE(own, nullptr);
        // The caller gets a bare reference, so the shared pointer is kept in a member to hold the
        // object alive. The next call replaces it.
        held_ = info;
        return *own;
    }
    // Registers the text in the open book's symbol table, so even a name used by no section, such
    // as "nowhere", gets an id that can be put into a Position.
    SymbolID symbol(char const* text) { return book_->getSymbolTable()->registerSymbol(text, -1); }
    // Each section gets `count` PIDs over elements named "<section>_e<n>", four PIDs each.
    void generate(std::map<std::string, unsigned> const& counts) {
        RWBookPositionInfo& info = positions();
        // The generator stays with the info after this function returns, so it holds its own copy
        // of the counts. Calling generate again installs a new generator with the new counts.
        info.setSectionGenerator(
            [this, counts](SymbolID section, auto const& add, unsigned& counter) {
                std::string const name = book_->getSymbolTable()->getSymbolString(section);
                // A section the map doesn't name is treated like one with a count of 0: it adds no
                // entries and leaves the counter at 1.
                unsigned const count = counts.count(name) ? counts.at(name) : 0;
                // PIDs within a section start at 1 and an entry stands for the PIDs up to the next
                // one. A count of 10 in c1 gives entries at 1, 5 and 9, so c1_e1 and c1_e5 have
                // offsets 0 to 3 and c1_e9 has only 0 and 1.
                for (unsigned pid = 1; pid <= count; pid += 4) {
                    std::string const element = name + "_e" + std::to_string(pid);
                    add(PIDMapEntry{pid, symbol(element.c_str()), 0});
                }
                // The counter is one past the section's last PID, so 10 PIDs leave 11 and an empty
                // section leaves 1.
                counter = count + 1;
                return 0;
            });
        // Only the sections named in the map are counted again. The others keep the positions they
        // had, which lets a test rebuild c1 alone after all three were generated.
        for (auto const& [section, count] : counts) {
            ASSERT_EQ(info.resetSectionPositions(symbol(section.c_str())), 0);
        }
    }
    // Holds for counts of 10, 0 and 5 in c1, c2 and c3. Book-wide PIDs start at 0 while those
    // within a section start at 1, so c1 takes 0 to 9, c2 takes none and c3 takes 10 to 14. It
    // asks only through positions(), so it can run before a save and again after a reopen.
    void expectBookWidePids() {
        RWBookPositionInfo& info = positions();
        unsigned max = 0;
        ASSERT_EQ(info.getMaxPID(max), 0);
        EXPECT_EQ(max, 14u);
        Position position;
        // PID 10 is the first one after the ten of c1, and the empty c2 is passed over, so it
        // falls on the start of c3.
        ASSERT_EQ(info.getPositionForPID(10, position), 0);
        EXPECT_EQ(position.getElementID(), symbol("c3_e1"));
        EXPECT_EQ(position.getElementOffset().value(), 0u);
        // Book-wide PID 7 is PID 8 within c1. The last entry at or before it is c1_e5 at 5, which
        // leaves offset 3.
        ASSERT_EQ(info.getPositionForPID(7, position), 0);
        EXPECT_EQ(position.getElementID(), symbol("c1_e5"));
        EXPECT_EQ(position.getElementOffset().value(), 3u);
        // The largest PID is 14, so 15 is the first one past the end and is answered with code 10.
        EXPECT_EQ(info.getPositionForPID(15, position), 10);
        unsigned pid = 0;
        // The way back: c3_e5 starts at PID 5 within c3, and 10 PIDs come before that section, so
        // it is 10 + 5 - 1 = 14.
        ASSERT_EQ(info.getPIDForPosition(Position(symbol("c3_e5"), ElementOffset::scalar(0)), pid),
                  0);
        EXPECT_EQ(pid, 14u);
        SymbolID section = 0;
        ASSERT_EQ(info.getSectionForPosition(Position(symbol("c1_e9"), ElementOffset::scalar(1)),
                                             section),
                  0);
        EXPECT_EQ(section, symbol("c1"));
        EXPECT_EQ(info.getSectionForPosition(Position(symbol("nowhere"), ElementOffset::scalar(0)),
                                             section),
                  10);
        __PositionSet ranges;
        // The start, c1_e5 at offset 2, is PID 6 and the end, c3_e1 at offset 1, is PID 11. Both
        // ends belong to the range, so the nearest positions outside it are c1_e5 at offset 1 (PID
        // 5) and c3_e1 at offset 2 (PID 12).
        ASSERT_EQ(
            info.getPositionRanges(Position(symbol("c1_e5"), ElementOffset::scalar(2)),
                                   Position(symbol("c3_e1"), ElementOffset::scalar(1)), ranges),
            0);
        // PIDs 6 to 11: the rest of c1_e5, c1_e9 whole, the first two of c3_e1.
        EXPECT_TRUE(ranges.contains(Position(symbol("c1_e5"), ElementOffset::scalar(3))));
        EXPECT_TRUE(ranges.contains(Position(symbol("c1_e9"), ElementOffset::scalar(1))));
        EXPECT_TRUE(ranges.contains(Position(symbol("c3_e1"), ElementOffset::scalar(1))));
        EXPECT_FALSE(ranges.contains(Position(symbol("c3_e1"), ElementOffset::scalar(2))));
        EXPECT_FALSE(ranges.contains(Position(symbol("c1_e5"), ElementOffset::scalar(1))));
        // A range whose start lies after its end, here PID 10 to PID 0, is refused with code 10
        // and not turned round.
        EXPECT_EQ(
            info.getPositionRanges(Position(symbol("c3_e1"), ElementOffset::scalar(0)),
                                   Position(symbol("c1_e1"), ElementOffset::scalar(0)), ranges),
            10);
        // The tenth PID of c1 lies one past the start of c1_e9 at PID 9, hence offset 1.
        ASSERT_EQ(info.getLastPositionForSection(symbol("c1"), position), 0);
        EXPECT_EQ(position.getElementID(), symbol("c1_e9"));
        EXPECT_EQ(position.getElementOffset().value(), 1u);
    }

    // Members are destroyed in reverse order, so the directories, declared first, outlast the
    // pointers to the book stored in them.
    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<IBookPositionInfo> held_;
};

// Exported books are stored without positions: the first question counts every section.
TEST_F(RWPositions, ABookWithoutStoredPositionsCountsThemWhenFirstAsked) {
    unsigned max = 0;
    EXPECT_EQ(positions().getMaxPID(max), 0);
    EXPECT_GT(max, 0u);
    // Positions counted on demand are not stored yet, so the info reports itself modified after a
    // mere question.
    EXPECT_TRUE(positions().isModified());
}

TEST_F(RWPositions, RebuiltSectionsGiveBookWidePidsAndSurviveASave) {
    generate({{"c1", 10}, {"c2", 0}, {"c3", 5}});
    expectBookWidePids();
    EXPECT_TRUE(positions().isModified());
    ASSERT_EQ(book_->save(0), 0);
    // Saving the book also clears the modified mark of its position info.
    EXPECT_FALSE(positions().isModified());
    // Looks into the database file itself, so the stored pieces are checked by fragment id and not
    // only through the code that reads them back.
    std::string const stored = dbtest::cli(folder() / "book.vzb",
                                           "select id from fragments where id like '%-spm' or id "
                                           "like 'eidbucket_%' or id like 'qz.%' order by id");
    EXPECT_NE(stored.find("c1-spm\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("c3-spm\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("qz.section_pid_count_map\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("eidbucket_"), std::string::npos) << stored;
    // QZ_SEED_DIR: where the stored maps are copied as seeds for the readers' fuzzer.
    char const* seeds = std::getenv("QZ_SEED_DIR");
    // The directory is pasted between single quotes in the SQL text, where a quote in the path
    // would end the literal early, so such a path is passed over and no seeds are written. The
    // files are named after the fragment ids.
    if (seeds && std::string(seeds).find('\'') == std::string::npos) {
        dbtest::cli(folder() / "book.vzb",
                    std::string("select writefile('") + seeds +
                        "/' || id, payload_value) from fragments where id in ('c1-spm', "
                        "'qz.section_pid_count_map') or id like 'eidbucket_%'");
    }

    ASSERT_EQ(reopen(), 0);
    expectBookWidePids();
    // Answering from the stored maps leaves the info unmodified, unlike the first question to a
    // book that has none.
    EXPECT_FALSE(positions().isModified());
}

// Positions asked for together, runs of one element among them, get each the PID and code
// the one-at-a-time question gives: found, past the section's end, an unknown element, and
// elements of other sections in between.
TEST_F(RWPositions, PositionsAskedTogetherAnswerAsOneAtATime) {
    generate({{"c1", 10}, {"c2", 0}, {"c3", 5}});
    auto at = [this](char const* element, std::uint32_t offset) {
        return Position(symbol(element), ElementOffset::scalar(offset));
    };
    // With ten PIDs in c1, c1_e5 at offset 9 would be PID 14 of the section and c1_e9 at offset 2
    // would be PID 11, both past its end. The last question goes back to c1_e1 after elements of
    // c3, so an answer kept from an earlier run of one element must not leak into a later one.
    std::vector<Position> const asked = {
        at("c1_e1", 0), at("c1_e1", 3), at("c1_e5", 1),   at("c1_e5", 9),   at("c1_e9", 0),
        at("c1_e9", 1), at("c1_e9", 2), at("nowhere", 0), at("nowhere", 1), at("c3_e5", 0),
        at("c3_e1", 2), at("c3_e5", 0), at("c3_e5", 70),  at("c1_e1", 2)};
    RWBookPositionInfo& info = positions();
    // The outputs here and the single one below start from the same 99, so the comparison also
    // covers what a failed question leaves in its output. Codes start at -1 to make an entry that
    // was never written stand out.
    std::vector<unsigned> together(asked.size(), 99);
    std::vector<int> codes(asked.size(), -1);
    info.getPIDsForPositions(asked.data(), asked.size(), together.data(), codes.data());
    bool someFailed = false;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        unsigned alone = 99;
        int const code = info.getPIDForPosition(asked[i], alone);
        EXPECT_EQ(codes[i], code) << "position " << i;
        EXPECT_EQ(together[i], alone) << "position " << i;
        someFailed = someFailed || code != 0;
    }
    // Makes sure the list still holds failing questions. Without one, the loop would compare
    // nothing but successes.
    EXPECT_TRUE(someFailed);
    EXPECT_EQ(codes[0], 0);
    // Offsets 3 and 0 of c1_e1 fall in the same entry, so their PIDs differ by exactly 3.
    EXPECT_EQ(together[1], together[0] + 3);
    // The interface's own answer, one question per position, gives the same.
    std::vector<unsigned> looped(asked.size(), 99);
    std::vector<int> loopedCodes(asked.size(), -1);
    // The qualified name calls the base class implementation directly and bypasses the override
    // used above.
    info.IBookPositionInfo::getPIDsForPositions(asked.data(), asked.size(), looped.data(),
                                                loopedCodes.data());
    EXPECT_EQ(looped, together);
    EXPECT_EQ(loopedCodes, codes);
}

TEST_F(RWPositions, ARebuildReplacesTheSectionAndItsLargestPid) {
    generate({{"c1", 10}, {"c2", 0}, {"c3", 5}});
    unsigned max = 0;
    ASSERT_EQ(positions().getMaxPID(max), 0);
    // Only c1 is rebuilt, from ten PIDs to two, and c3 keeps its five. That makes seven PIDs, 0 to
    // 6, so the section behind the change has to move down as well.
    generate({{"c1", 2}});
    ASSERT_EQ(positions().getMaxPID(max), 0);
    EXPECT_EQ(max, 6u);
    SymbolID section = 0;
    // Elements the section no longer has are gone from the buckets.
    EXPECT_EQ(positions().getSectionForPosition(Position(symbol("c1_e9"), ElementOffset::scalar(0)),
                                                section),
              10);
    // The removed element must be missing from the stored buckets too, so the same question is
    // asked again after a save and reopen, along with one for an element that stayed.
    ASSERT_EQ(book_->save(0), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(positions().getSectionForPosition(Position(symbol("c1_e9"), ElementOffset::scalar(0)),
                                                section),
              10);
    ASSERT_EQ(positions().getSectionForPosition(Position(symbol("c1_e1"), ElementOffset::scalar(0)),
                                                section),
              0);
    EXPECT_EQ(section, symbol("c1"));
}

// Without a generator of the caller's, a section is counted from its content: every PID
// of "c2" and "c3" names a position that gives that PID back, the letters of "aside" in "c3"
// are five positions in a row, a section counted before by other means is replaced, and all
// of it comes back from a save.
TEST_F(RWPositions, SectionsAreCountedFromTheirContent) {
    generate({{"c3", 40}});
    RWBookPositionInfo& info = positions();
    // A null generator puts the info back to counting sections from their content. The 40 PIDs
    // generated for c3 stay until that section is reset below.
    info.setSectionGenerator(nullptr);
    ASSERT_EQ(info.resetSectionPositions(symbol("c2")), 0);
    ASSERT_EQ(info.resetSectionPositions(symbol("c3")), 0);
    std::vector<std::pair<std::string, unsigned>> before;
    // The first pass checks the fresh count, keeps what it walked, saves and reopens. The second
    // checks what was read back against the first.
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened);
        RWBookPositionInfo& now = positions();
        ISymbolTable* table = book_->getSymbolTable();
        ElementID const text = kAsideText;
        unsigned max = 0;
        ASSERT_EQ(now.getMaxPID(max), 0);
        EXPECT_GE(max, 5u);
        EXPECT_LT(max, 40u);
        // Elements are kept by name, so the comparison across the reopen doesn't depend on their
        // symbol ids having the same numbers.
        std::vector<std::pair<std::string, unsigned>> walked;
        // Goes from 0 to the largest PID inclusive, so a gap in the numbering or two PIDs sharing
        // one position would fail the way there or the way back.
        for (unsigned pid = 0; pid <= max; ++pid) {
            Position position;
            ASSERT_EQ(now.getPositionForPID(pid, position), 0) << pid;
            unsigned back = 0;
            ASSERT_EQ(now.getPIDForPosition(position, back), 0) << pid;
            EXPECT_EQ(back, pid);
            walked.emplace_back(table->getSymbolString(position.getElementID()),
                                position.getElementOffset().value());
        }
        unsigned first = 0, last = 0;
        ASSERT_EQ(now.getPIDForPosition(Position(text, ElementOffset::scalar(0)), first), 0);
        ASSERT_EQ(now.getPIDForPosition(Position(text, ElementOffset::scalar(4)), last), 0);
        EXPECT_EQ(last, first + 4);
        SymbolID section = 0;
        ASSERT_EQ(now.getSectionForPosition(Position(text, ElementOffset::scalar(0)), section), 0);
        EXPECT_EQ(section, symbol("c3"));
        // The element the old count named is gone.
        EXPECT_EQ(
            now.getSectionForPosition(Position(symbol("c3_e1"), ElementOffset::scalar(0)), section),
            10);
        if (reopened) {
            EXPECT_EQ(walked, before);
        } else {
            // The reference taken at the top of this pass belongs to the book that is closed here,
            // so nothing uses it after the reopen.
            before = walked;
            ASSERT_EQ(book_->save(0), 0);
            ASSERT_EQ(reopen(), 0);
        }
    }
}

// Locations of a database book: generated from the positions while none are stored; a list
// that is set is saved, reopens, goes out through serializeLocationMap and comes back in
// through deserializeLocationMap; a removed list leaves the generated locations again.
TEST_F(RWPositions, LocationsAreSetSavedMovedAndRemoved) {
    RWBookPositionInfo& info = positions();
    info.setSectionGenerator(nullptr);
    ASSERT_EQ(info.resetSectionPositions(symbol("c2")), 0);
    ASSERT_EQ(info.resetSectionPositions(symbol("c3")), 0);
    unsigned count = 0;
    ASSERT_EQ(info.getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 1u);  // fewer PIDs than one location holds
    // An empty list is refused with code 1. Going back to generated locations is done with
    // removeLocationMap.
    EXPECT_EQ(info.setLocations({}), 1);
    ASSERT_EQ(info.setLocations({Position(kSecondImage, ElementOffset::scalar(0)),
                                 Position(kAsideText, ElementOffset::scalar(2))}),
              0);
    // Reading an empty stream succeeds and leaves the two locations just set in place, as
    // expectSet finds after the save.
    EXPECT_EQ(info.deserializeLocationMap(
                  std::make_shared<qzio::__SimpleIStream_Buffer>(nullptr, 0, false)),
              0);
    ASSERT_EQ(book_->save(0), 0);
    // Fetches the position info itself, so it can be used after a reopen. Locations count from 1:
    // location 2 is the second position set, at offset 2 of the text, so offset 4 still lies in
    // it, and location 3 is past the end with code 13.
    auto expectSet = [this](char const* step) {
        SCOPED_TRACE(step);
        RWBookPositionInfo& now = positions();
        unsigned count = 0, location = 0;
        ASSERT_EQ(now.getNumberOfLocations(count), 0);
        EXPECT_EQ(count, 2u);
        Position position;
        ASSERT_EQ(now.getPositionForLocation(2, position), 0);
        EXPECT_EQ(position.getElementID(), kAsideText);
        EXPECT_EQ(position.getElementOffset().value(), 2u);
        ASSERT_EQ(
            now.getLocationForPosition(Position(kAsideText, ElementOffset::scalar(4)), location),
            0);
        EXPECT_EQ(location, 2u);
        EXPECT_EQ(now.getPositionForLocation(3, position), 13);
        std::shared_ptr<std::vector<Position>> list;
        ASSERT_EQ(now.getLocations(list), 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), 2u);
    };
    ASSERT_EQ(reopen(), 0);
    expectSet("reopened");
    EXPECT_EQ(dbtest::cli(folder() / "book.vzb",
                          "select count(*) from fragments where id = 'location_map'"),
              "1\n");

    // Out through one book's position info and in through another's.
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    ASSERT_EQ(positions().serializeLocationMap(
                  std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), false),
              0);
    ASSERT_FALSE(bytes->empty());
    // Removing the list takes effect in the database with the next save, which deletes the
    // fragment instead of storing an empty one.
    ASSERT_EQ(positions().removeLocationMap(), 0);
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_EQ(dbtest::cli(folder() / "book.vzb",
                          "select count(*) from fragments where id = 'location_map'"),
              "0\n");
    ASSERT_EQ(reopen(), 0);
    ASSERT_EQ(positions().getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 1u);
    // The bytes written before the removal are read into the reopened book, which by now has only
    // generated locations. They have to be saved again to last.
    ASSERT_EQ(positions().deserializeLocationMap(std::make_shared<qzio::__SimpleIStream_Buffer>(
                  bytes->data(), static_cast<unsigned>(bytes->size()), true)),
              0);
    ASSERT_EQ(book_->save(0), 0);
    ASSERT_EQ(reopen(), 0);
    expectSet("read back");

    // Only a database book writes its locations this way.
    std::shared_ptr<IDigitalBook> file;
    ASSERT_EQ(exporttest::openWholeBook(sourceDir_, file), 0);
    RWBookPositionInfo other(file.get(), 0);
    EXPECT_EQ(other.serializeLocationMap(
                  std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), false),
              38);
}

// Object ids are symbol ids of the book, and a position has its equivalent in another
// reading order through its section's switch map, as in a file book.
TEST_F(RWPositions, ObjectIdsAndOtherReadingOrdersAreAnswered) {
    // The switch pairs of section c1 towards the reading order "side", as the book holds them.
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book_->getBookContent(content), 0);
    std::shared_ptr<IDocSection> found;
    ASSERT_EQ(content->getDocSection(found, symbol("c1")), 0);
    auto* section = dynamic_cast<DocSection*>(found.get());
    ASSERT_NE(section, nullptr);
    // The pairs are taken from the book and not written out here, so the test follows whatever
    // elements the exported switches name. The test relies on there being exactly two.
    auto pairs = section->getReadingOrderSwitchMapWrapper()->getSwitchMaps()[symbol("side")];
    ASSERT_TRUE(pairs && pairs->size() == 2u);
    ElementID const first = (*pairs)[0]->first.getElementID();
    ElementID const second = (*pairs)[1]->first.getElementID();
    ElementID const firstTarget = (*pairs)[0]->second.getElementID();
    ElementID const secondTarget = (*pairs)[1]->second.getElementID();
    // If both switches led to the same element, the cases below couldn't tell which pair had been
    // chosen.
    ASSERT_NE(firstTarget, secondTarget);

    RWBookPositionInfo& info = positions();
    // Section c1 holds the elements its switches start from: the first at PID 1, the second
    // at PID 5.
    info.setSectionGenerator([&](SymbolID id, auto const& add, unsigned& counter) {
        counter = 1;
        if (id == symbol("c1")) {
            add(PIDMapEntry{1, first, 0});
            add(PIDMapEntry{5, second, 0});
            counter = 9;
        }
        return 0;
    });
    for (char const* name : {"c1", "c2", "c3"}) {
        ASSERT_EQ(info.resetSectionPositions(symbol(name)), 0);
    }
    IBookPositionInfo const& general = info;
    struct Case {
        ElementID element;
        unsigned offset;
        // A position takes the target of the last switch starting at or before it. The first
        // element at offset 3 is PID 4, just before the second switch at PID 5, and so still gives
        // the first target.
        ElementID expected;
    } const cases[] = {{first, 0, firstTarget},
                       {first, 3, firstTarget},
                       {second, 0, secondTarget},
                       {second, 3, secondTarget}};
    for (Case const& c : cases) {
        Position out;
        ASSERT_EQ(general.getEquivalentPositionInTargetReadingOrder(
                      symbol("side"), Position(c.element, ElementOffset::scalar(c.offset)), out),
                  0)
            << c.element << "+" << c.offset;
        EXPECT_EQ(out.getElementID(), c.expected) << c.element << "+" << c.offset;
    }
    Position out;
    EXPECT_EQ(general.getEquivalentPositionInTargetReadingOrder(
                  symbol("main"), Position(first, ElementOffset::scalar(0)), out),
              13);

    ElementID element = 0;
    ASSERT_EQ(info.getEIDForVZTIDString("main", element), 0);
    EXPECT_EQ(element, symbol("main"));
    std::string text;
    ASSERT_EQ(info.getVZTIDStringForEID(element, text), 0);
    EXPECT_EQ(text, "main");
    // Asking for an unknown name gives code 13 and, unlike symbol(), is not meant to create an id
    // for it.
    EXPECT_EQ(info.getEIDForVZTIDString("no_object_is_named_so", element), 13);
    EXPECT_EQ(info.getVZTIDStringForEID(0x0FFFFFF0u, text), 13);
}

TEST_F(RWPositions, DependenciesNameEveryStoredPiece) {
    VZTObjectInfoList dependencies;
    // Asked through the book's interface, as a saver that does not know the class would ask.
    IBookPositionInfo const& general = positions();
    // Nothing was counted or saved in this test, so the list names the pieces of the position info
    // whether or not they are in the database yet.
    ASSERT_EQ(general.getDependencies(dependencies), 0);
    // The counts, three sections, 67 buckets and the location map.
    EXPECT_EQ(dependencies.size(), 1u + 3u + 67u + 1u);
    EXPECT_EQ(dependencies.front()->id, qzSymbol("qz.section_pid_count_map"));
}

// The readers over hand-written fragments of a test book.
class MapReaders : public ::testing::Test {
  protected:
    // The stream is given a pointer into text_, so the text is kept in a member to outlive this
    // call. The next call replaces it, so read one stream to its end before making another.
    std::shared_ptr<qzio::__ISimpleIStream> ion(std::string const& text) {
        text_ = text;
        return std::make_shared<qzio::__SimpleIStream_Buffer>(
            reinterpret_cast<unsigned char const*>(text_.data()),
            static_cast<unsigned>(text_.size()), false);
    }
    fragtest::TestBook book_{kDatabaseStorage};
    std::string text_;
};

// Runs the handler-based readers on loosely written text, with bare symbols and fields left out,
// and looks at the records they fill.
TEST_F(MapReaders, SectionMapsCountsAndBuckets) {
    RWBookPositionInfo info(&book_, 0);
    RWBookPositionInfoCreator creator(&book_);
    SymbolID const s1 = book_.symbol("s1"), e1 = book_.symbol("e1"), e2 = book_.symbol("e2");
    ASSERT_EQ(creator.readSectionPIDMap(
                  info, ion("{section_name: s1, contains: [[1, e1, 3], [5, e2], [9, e1]]}")),
              0);
    auto const& entries = info.sectionRecord(s1).entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].offset, 3u);
    // An entry of two values has offset 0; the previous offset is not carried over.
    EXPECT_EQ(entries[1].offset, 0u);
    EXPECT_EQ(entries[1].elementId, e2);
    // Reading a section's map also enters its elements into the buckets, so an element leads back
    // to its section without the bucket being read. The element e1 has two entries but counts once
    // among the section's elements.
    EXPECT_EQ(info.bucket(info.bucketOf(e2)).sections.at(e2), s1);
    EXPECT_EQ(info.sectionElements(s1).size(), 2u);

    ASSERT_EQ(creator.readSectionPIDCountMap(
                  info, ion("{contains: [{section_name: s1, length: 4}, {section_name: s1, "
                            "length: 12}, {section_name: s2}]}")),
              0);
    // When a section is listed twice the later length wins, here 12 over 4, and an entry without a
    // length doesn't make the read fail.
    EXPECT_EQ(info.sectionCounts().at(s1), 12u);

    RWBookPositionInfo buckets(&book_, 0);
    ASSERT_EQ(creator.readEIDSectionMap(
                  buckets,
                  ion("{block: 3, contains: [{eid: e1, section_name: s1}, {eid: e1, "
                      "section_name: s2}]}"),
                  3),
              0);
    // Buckets go the other way from the counts: the first section given for an element stays, so
    // e1 remains in s1.
    EXPECT_EQ(buckets.bucket(3).sections.at(e1), s1);

    // Both empty text and text that breaks off inside an entry give code 4.
    EXPECT_EQ(creator.readSectionPIDMap(info, ion("")), 4);
    EXPECT_EQ(creator.readSectionPIDMap(info, ion("{contains: [[1, e1")), 4);
}

// A bucket as the book writes it is read straight off the reader into what the handler would
// have made of it; any other bucket is declined with nothing kept, for the handler to read.
struct PlainBucketCase {
    const char* name;
    std::string ion;
    // Whether the quick reader is expected to take the text itself or to leave it to the handler.
    bool plain;
};

class PlainBuckets : public MapReaders, public ::testing::WithParamInterface<PlainBucketCase> {};

TEST_P(PlainBuckets, ReadAsTheHandlerReadsThemOrDeclined) {
    PlainBucketCase const& c = GetParam();
    // Only these two names are known beforehand. The other names in the accepted bucket are first
    // met while it is read, so both kinds pass through the quick reader.
    book_.symbol("e1");
    book_.symbol("s1");
    RWBookPositionInfoCreator creator(&book_);
    RWBookPositionInfo quick(&book_, 0);
    RWBookPositionInfo whole(&book_, 0);
    int const rc = creator.readPlainEIDSectionMap(quick, ion(c.ion), 3);
    int const wholeRc = creator.readEIDSectionMap(whole, ion(c.ion), 3);
    // For a declined text the handler's own result isn't compared, since the list holds both odd
    // but readable buckets and broken ones.
    if (!c.plain) {
        EXPECT_EQ(rc, RWBookPositionInfoCreator::kNotPlainBucket) << c.name;
        EXPECT_TRUE(quick.bucket(3).sections.empty()) << c.name;
        return;
    }
    ASSERT_EQ(rc, 0) << c.name;
    EXPECT_EQ(wholeRc, 0) << c.name;
    // Two empty buckets would compare equal, so the quick one must first be shown to hold
    // something.
    EXPECT_FALSE(quick.bucket(3).sections.empty()) << c.name;
    EXPECT_EQ(quick.bucket(3).sections, whole.bucket(3).sections) << c.name;
}

// The accepted text ends as e1 and e2 in s1 and e3 in s2, since the later s2 for e1 is ignored.
// The order of the two fields in a pair doesn't matter. Several declined texts contain a complete,
// well-formed pair, so they show that pairs already read are dropped when something unexpected
// follows.
INSTANTIATE_TEST_SUITE_P(
    Buckets, PlainBuckets,
    ::testing::Values(
        PlainBucketCase{"as written, the first section of an element staying",
                        R"(x::{block: 3, contains: [
                            {eid: vzt_id::"e1", section_name: vzt_id::"s1"},
                            {section_name: vzt_id::"s1", eid: vzt_id::"e2"},
                            {eid: vzt_id::"e1", section_name: vzt_id::"s2"},
                            {eid: vzt_id::"e3", section_name: vzt_id::"s2"}]})",
                        true},
        PlainBucketCase{"symbols", R"({contains: [{eid: e1, section_name: s1}]})", false},
        PlainBucketCase{"another field",
                        R"({contains: [{eid: vzt_id::"e1", section_name: vzt_id::"s1", x: 1}]})",
                        false},
        PlainBucketCase{"no section", R"({contains: [{eid: vzt_id::"e1"}]})", false},
        PlainBucketCase{"another mark",
                        R"({contains: [{eid: name::"e1", section_name: vzt_id::"s1"}]})", false},
        PlainBucketCase{"an empty name",
                        R"({contains: [{eid: vzt_id::"", section_name: vzt_id::"s1"}]})", false},
        PlainBucketCase{
            "a null pair",
            R"({contains: [null.struct, {eid: vzt_id::"e1", section_name: vzt_id::"s1"}]})", false},
        PlainBucketCase{"two lists",
                        R"({contains: [{eid: vzt_id::"e1", section_name: vzt_id::"s1"}],
                            contains: []})",
                        false},
        PlainBucketCase{"no list", R"({block: 3})", false},
        PlainBucketCase{"broken", R"({contains: [{eid: vzt_id::"e1", section_name: )", false},
        PlainBucketCase{"not a struct", R"([1, 2])", false}));

// A section map as the book writes it is read without naming its elements; lookups in it
// answer what lookups in the same map read through the handler answer, and any other map is
// declined with nothing kept.
struct PlainSectionMapCase {
    const char* name;
    std::string ion;
    // True where the quick reader must take the map, false where it must answer kNotPlainBucket,
    // the same code the bucket reader uses.
    bool plain;
};

class PlainSectionMaps : public MapReaders,
                         public ::testing::WithParamInterface<PlainSectionMapCase> {};

TEST_P(PlainSectionMaps, AnswerAsTheHandlersMapOrDeclined) {
    PlainSectionMapCase const& c = GetParam();
    // Ids named before the maps are read, and one element only a lookup names.
    std::vector<SymbolID> const elements = {book_.symbol("e1"), book_.symbol("e2"),
                                            book_.symbol("e3"), book_.symbol("nowhere")};
    SymbolID const s1 = book_.symbol("s1");
    RWBookPositionInfoCreator creator(&book_);
    RWBookPositionInfo quick(&book_, 0);
    RWBookPositionInfo whole(&book_, 0);
    int const rc = creator.readPlainSectionPIDMap(quick, ion(c.ion));
    int const wholeRc = creator.readSectionPIDMap(whole, ion(c.ion));
    if (!c.plain) {
        EXPECT_EQ(rc, RWBookPositionInfoCreator::kNotPlainBucket) << c.name;
        EXPECT_TRUE(quick.sectionRecord(s1).entries.empty()) << c.name;
        return;
    }
    ASSERT_EQ(rc, 0) << c.name;
    ASSERT_EQ(wholeRc, 0) << c.name;
    // The elements of this record are not all named yet, so go through the lookups or call
    // nameElements before using the ids in its entries.
    auto& lazy = quick.sectionRecord(s1);
    auto& full = whole.sectionRecord(s1);
    // This has to stop the test on a mismatch, because the last loop indexes both lists with the
    // size of one.
    ASSERT_EQ(lazy.entries.size(), full.entries.size()) << c.name;
    // The entries live in two different records, so they are compared by value and not by address.
    // Two missing entries agree, and one missing entry against a found one doesn't.
    auto same = [](PIDMapEntry const* a, PIDMapEntry const* b) {
        if (a == nullptr || b == nullptr) return a == b;
        return a->pid == b->pid && a->elementId == b->elementId && a->offset == b->offset;
    };
    // These lookups run before nameElements, so the entry a lookup returns must already carry its
    // element id. In the first map e1 has two entries at offset 2, and their PIDs 5 and 7 show
    // whether both sides choose the same one.
    for (SymbolID element : elements) {
        for (std::uint32_t offset : {0u, 1u, 2u, 3u, 7u, 100u}) {
            EXPECT_TRUE(same(quick.entryAtOffset(lazy, element, offset),
                             whole.entryAtOffset(full, element, offset)))
                << c.name << " element " << element << " offset " << offset;
        }
    }
    // Covers PID 0, before the first entry at 1, the gaps between entries, and 11, where the last
    // entry starts.
    for (std::uint32_t pid = 0; pid < 12; ++pid) {
        EXPECT_TRUE(same(quick.entryAtPid(lazy, pid), whole.entryAtPid(full, pid)))
            << c.name << " pid " << pid;
    }
    // From here the ids are filled in for the whole list, so the entries can be compared one by
    // one without a lookup.
    quick.nameElements(lazy);
    for (std::size_t i = 0; i < full.entries.size(); ++i) {
        EXPECT_TRUE(same(&lazy.entries[i], &full.entries[i])) << c.name << " entry " << i;
    }
}

// The accepted form is stricter than for buckets: the section name must come before the list and
// an additional field is declined, while an empty list is still accepted. An entry has a PID, a
// marked element and optionally an integer offset, and leaving the offset out means 0. The name
// "late" is not registered by the test, so it is first met in the map.
INSTANTIATE_TEST_SUITE_P(
    SectionMaps, PlainSectionMaps,
    ::testing::Values(
        PlainSectionMapCase{"as written, an element in several entries",
                            R"(section_position_id_map::{section_name: vzt_id::"s1", contains: [
                                [1, vzt_id::"e1"], [3, vzt_id::"e2", 0], [5, vzt_id::"e1", 2],
                                [7, vzt_id::"e1", 2], [9, vzt_id::"late", 4], [11, vzt_id::"e3"]]})",
                            true},
        PlainSectionMapCase{"no entries", R"({section_name: vzt_id::"s1", contains: []})", true},
        PlainSectionMapCase{"symbols", R"({section_name: s1, contains: [[1, e1]]})", false},
        PlainSectionMapCase{"an unmarked element",
                            R"({section_name: vzt_id::"s1", contains: [[1, "e1"]]})", false},
        PlainSectionMapCase{"a pid alone",
                            R"({section_name: vzt_id::"s1", contains: [[1, vzt_id::"e1"], [3]]})",
                            false},
        PlainSectionMapCase{"four values",
                            R"({section_name: vzt_id::"s1", contains: [[1, vzt_id::"e1", 0, 4]]})",
                            false},
        PlainSectionMapCase{"a negative pid",
                            R"({section_name: vzt_id::"s1", contains: [[-1, vzt_id::"e1"]]})",
                            false},
        PlainSectionMapCase{"a null entry",
                            R"({section_name: vzt_id::"s1", contains: [null.list]})", false},
        PlainSectionMapCase{"a float offset",
                            R"({section_name: vzt_id::"s1", contains: [[1, vzt_id::"e1", 2e0]]})",
                            false},
        PlainSectionMapCase{"the list first",
                            R"({contains: [[1, vzt_id::"e1"]], section_name: vzt_id::"s1"})",
                            false},
        PlainSectionMapCase{"another field", R"({section_name: vzt_id::"s1", x: 1, contains: []})",
                            false},
        PlainSectionMapCase{"broken", R"({section_name: vzt_id::"s1", contains: [[1, )", false},
        PlainSectionMapCase{"not a struct", R"([1, 2])", false}));

}  // namespace
