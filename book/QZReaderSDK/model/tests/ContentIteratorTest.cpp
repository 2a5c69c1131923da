// The content iterator walks a whole book from the text storage in reading order, section
// by section, forwards and backwards, and seeks structures by element id.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <vector>

#include "EveryTypeContext.h"
#include "content/IContentIterator.h"
#include "model/ContentIterator.h"
#include "model/DigitalBook.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Structure.h"
#include "qzsdk/Condition.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"

namespace qzsdk {
namespace {

// c1 shows story s1 (a text and a container holding a text); c2 shows story s2; c3 has a
// template with structures of its own, the second naming s1 again.
char const* const kBook =
    "QuorinDigitalBook\n"
    "document_data::{max_id: 900, reading_orders: ["
    "{reading_order_name: default, sections: [c1, c2, c3]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: s1}]}\n"
    "section::{section_name: c2, page_templates: [{id: 20, type: text, story_name: s2}]}\n"
    "section::{section_name: c3, page_templates: [{id: 30, type: container, content_list: ["
    "{id: 31, type: text, content: \"x\"}, {id: 32, type: container, story_name: s1}]}]}\n"
    "storyline::{story_name: s1, content_list: [{id: 11, type: text, content: \"one\"}, "
    "{id: 12, type: container, content_list: [{id: 13, type: text, content: \"nested\"}]}]}\n"
    "storyline::{story_name: s2, content_list: [{id: 21, type: text, content: \"two\"}]}\n"
    "section::{section_name: c4, page_templates: [{id: 40, type: container, content_list: ["
    "{id: 41, type: container, include: (== 1 2), story_name: s2, content_list: ["
    "{id: 42, type: text, content: \"hidden\"}]}, {id: 43, type: text, content: \"shown\"}]}]}\n"
    "section::{section_name: c5, page_templates: ["
    "{id: 50, type: text, content: \"first\", include: (== 1 2)}, "
    "{id: 51, type: container, exclude: (== 1 1), content_list: ["
    "{id: 52, type: text, content: \"inner\", exclude: (== 1 1)}, "
    "{id: 53, type: text, content: \"kept\"}]}]}\n";

using modeltest::EveryTypeContext;

class ContentIteration : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
        boost::filesystem::create_directories(dir_);
        std::string path = (dir_ / "book.txt").string();
        std::ofstream(path, std::ios::binary) << kBook;
        ASSERT_EQ(openBook(book_, path.c_str()), 0);
        ASSERT_EQ(book_->getBookContent(content_), 0);
    }
    void TearDown() override {
        content_.reset();
        book_.reset();
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
        BookFactory::terminate();
    }
    SymbolID symbol(char const* text) { return book_->getSymbolTable()->stringToSymbol(text, -1); }

    boost::filesystem::path dir_;
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<IBookContent> content_;
};

std::vector<ElementID> const kWalk{10, 11, 12, 13, 20, 21, 30, 31, 32, 11, 12, 13};

TEST_F(ContentIteration, WalksTheWholeBookBothWays) {
    std::shared_ptr<IReadingOrder> order;
    ASSERT_EQ(content_->getReadingOrder(symbol("default"), order), 0);
    std::shared_ptr<IContentIterator> iterator;
    ASSERT_EQ(content_->createContentIterator(order, iterator, nullptr, false), 0);
    ASSERT_TRUE(iterator);
    std::vector<ElementID> forwards;
    for (auto structure = iterator->current(); structure; structure = iterator->next()) {
        forwards.push_back(structure->getElementID());
    }
    EXPECT_EQ(forwards, kWalk);
    EXPECT_FALSE(iterator->hasNext());

    ASSERT_EQ(iterator->seekEnd(), 0);
    EXPECT_FALSE(iterator->hasNext());
    std::vector<ElementID> backwards;
    for (auto structure = iterator->current(); structure; structure = iterator->previous()) {
        backwards.push_back(structure->getElementID());
    }
    EXPECT_EQ(backwards, std::vector<ElementID>(kWalk.rbegin(), kWalk.rend()));
    EXPECT_FALSE(iterator->hasPrevious());

    // Fresh objects give the same walk.
    std::shared_ptr<IContentIterator> fresh;
    ASSERT_EQ(content_->createContentIterator(order->getSections(), fresh, nullptr, true), 0);
    std::vector<ElementID> again;
    for (auto structure = fresh->current(); structure; structure = fresh->next()) {
        again.push_back(structure->getElementID());
    }
    EXPECT_EQ(again, kWalk);
}

TEST_F(ContentIteration, SeeksAndRefusesWhatItCannotWalk) {
    std::shared_ptr<IContentIterator> iterator;
    ASSERT_EQ(ContentIterator::getInstance(book_.get(), {symbol("c1"), symbol("c2")}, nullptr,
                                           iterator, false, false),
              0);
    // Within the loaded section, and into a section not loaded yet (found through the
    // book's positions: this book has none, so that seek fails).
    ASSERT_EQ(iterator->seek(13), 0);
    EXPECT_EQ(iterator->current()->getElementID(), 13u);
    EXPECT_EQ(iterator->next()->getElementID(), 20u);
    ASSERT_EQ(iterator->seek(21), 0);
    EXPECT_EQ(iterator->previous()->getElementID(), 20u);
    EXPECT_EQ(iterator->previous()->getElementID(), 13u);
    EXPECT_NE(iterator->seek(999), 0);

    std::shared_ptr<IContentIterator> none;
    EXPECT_EQ(ContentIterator::getInstance(book_.get(), std::vector<SymbolID>{}, nullptr, none,
                                           false, false),
              17);
    EXPECT_FALSE(none);
    EXPECT_EQ(ContentIterator::getInstance(nullptr, {symbol("c1")}, nullptr, none, false, false),
              17);
    EXPECT_EQ(ContentIterator::getInstance(book_.get(), std::shared_ptr<IReadingOrder>(), nullptr,
                                           none, false, false),
              17);
    // A list whose only section the book lacks: made, but with nothing to walk.
    EXPECT_EQ(
        ContentIterator::getInstance(book_.get(), {symbol("missing")}, nullptr, none, false, false),
        17);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->current());
    EXPECT_FALSE(none->hasNext());
    EXPECT_FALSE(none->next());
    EXPECT_FALSE(none->hasPrevious());
}

TEST_F(ContentIteration, WithoutInlineStructuresMeetsEachTextOnce) {
    std::shared_ptr<IContentIterator> iterator;
    ASSERT_EQ(ContentIterator::getInstance(book_.get(), {symbol("c1"), symbol("c2"), symbol("c3")},
                                           nullptr, iterator, true, false),
              0);
    std::vector<ElementID> walked;
    for (auto structure = iterator->current(); structure; structure = iterator->next()) {
        walked.push_back(structure->getElementID());
    }
    // This book has no structure inside a text-bearing one: the walk is the whole one.
    EXPECT_EQ(walked, kWalk);
}

TEST_F(ContentIteration, ExcludedStructuresTakeTheirWholeSubtreeAlong) {
    auto context = std::make_shared<EveryTypeContext>(book_.get());
    auto walk = [&](char const* section) {
        std::shared_ptr<IContentIterator> iterator;
        EXPECT_EQ(ContentIterator::getInstance(book_.get(), {symbol(section)}, context, iterator,
                                               false, false),
                  0);
        std::vector<ElementID> out;
        for (auto s = iterator ? iterator->current() : nullptr; s; s = iterator->next()) {
            out.push_back(s->getElementID());
        }
        return out;
    };
    // 41 goes with its child and the story it names.
    EXPECT_EQ(walk("c4"), (std::vector<ElementID>{40, 43}));
    // Every template excluded: the last one is shown, its own conditions set aside, those
    // below it still applying.
    EXPECT_EQ(walk("c5"), (std::vector<ElementID>{51, 53}));
}

}  // namespace
}  // namespace qzsdk
