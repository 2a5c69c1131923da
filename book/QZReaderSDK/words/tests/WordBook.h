// A small text book for the word tests, opened with the library started, with its
// structures found by element id and its words read as plain strings.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/IContentIterator.h"
#include "content/IWordIterator.h"
#include "model/DigitalBook.h"
#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"

namespace wordtest {

// Writes the given fragments to a text book in a fresh temporary directory, opens it and indexes
// the structures it can reach. The constructor walks the default reading order and passes each
// structure to collect, which descends through child lists and the targets of paragraph events and
// fills the map that structure() searches. The library is started before the book is opened and
// ended only after the book's objects are released. The free functions below turn words and
// positions into strings that tests can compare.
class WordBook {
  public:
    explicit WordBook(std::string const& fragments) {
        qzsdk::BookFactory::initialize();
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
        boost::filesystem::create_directories(dir_);
        std::string path = (dir_ / "book.txt").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before openBook reads it.
        std::ofstream(path, std::ios::binary) << "QuorinDigitalBook\n" << fragments;
        EXPECT_EQ(qzsdk::openBook(book_, path.c_str()), 0);
        // A failed open is recorded above without stopping the test, so book(), content() and
        // positionInfo() may return null and the map stays empty.
        if (!book_) return;
        book_->getBookContent(content_);
        book_->getBookPositionInfo(positionInfo_);
        std::shared_ptr<qzsdk::IReadingOrder> order;
        std::shared_ptr<qzsdk::IContentIterator> walk;
        // The order of the conditions matters: the reading order must be filled in before it is
        // passed to createContentIterator.
        if (content_->getDefaultReadingOrder(order) != 0 ||
            content_->createContentIterator(order, walk, nullptr, false) != 0 || !walk) {
            ADD_FAILURE() << "no content iterator";
            return;
        }
        while (walk->hasNext()) collect(walk->next());
    }
    ~WordBook() {
        // Members would otherwise be released after this body, and so after terminate(); the
        // resets drop them while the library is still up.
        structures_.clear();
        content_.reset();
        positionInfo_.reset();
        book_.reset();
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
        qzsdk::BookFactory::terminate();
    }

    std::shared_ptr<qzsdk::IStructure> structure(qzsdk::ElementID id) const {
        auto found = structures_.find(id);
        return found == structures_.end() ? nullptr : found->second;
    }

    qzsdk::IDigitalBook* book() const { return book_.get(); }
    std::shared_ptr<qzsdk::IBookContent> const& content() const { return content_; }
    qzsdk::IBookPositionInfo* positionInfo() const { return positionInfo_.get(); }

  private:
    void collect(std::shared_ptr<qzsdk::IStructure> const& structure) {
        if (!structure) return;
        // An id met twice keeps the structure found last.
        structures_[structure->getElementID()] = structure;
        for (auto const& child : structure->getChildList()) collect(child);
        for (auto const& paragraph : structure->getParagraphs()) {
            for (auto const& event : paragraph->getEvents()) collect(event.getTarget());
        }
    }

    boost::filesystem::path dir_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<qzsdk::IBookContent> content_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::map<qzsdk::ElementID, std::shared_ptr<qzsdk::IStructure>> structures_;
};

inline std::string textOf(qzds::SharedUnicodeBuf const& text) {
    if (text.getRawData() == nullptr) return {};
    // The length comes from the buffer, so no terminating zero is needed and embedded zeros are
    // kept.
    return std::string(reinterpret_cast<char const*>(text.getRawData()), text.byteLength());
}

inline std::string textOf(qzsdk::IWord const& word) {
    std::shared_ptr<qzds::SharedUnicodeBuf> text;
    word.getText(text);
    return text ? textOf(*text) : std::string();
}

// Element 12 at offset 3 gives "12:3".
inline std::string describe(qzsdk::Position const& position) {
    return std::to_string(position.getElementID()) + ":" +
           std::to_string(position.getElementOffset().value());
}

// "text@element:first-element:last" of a word.
inline std::string describe(qzsdk::IWord const& word) {
    // The word "cat" from 5:0 to 5:2 gives "cat@5:0-5:2".
    qzsdk::Position start;
    qzsdk::Position end;
    word.getStartPosition(start);
    word.getEndPosition(end);
    return textOf(word) + "@" + describe(start) + "-" + describe(end);
}

// Every word from the cursor on.
inline std::vector<std::string> remainingWords(qzsdk::IWordIterator& words) {
    // The loop stops at the first nonzero code from next, and the caller's iterator stays where
    // that left it.
    std::vector<std::string> out;
    std::shared_ptr<qzsdk::IWord> word;
    while (words.next(word) == 0) out.push_back(describe(*word));
    return out;
}

}  // namespace wordtest
