// Books written as text storage files in a temporary directory, opened as digital books.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "model/DigitalBook.h"
#include "qzio/InputStreams.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {
class IonWriter;
}

namespace modeltest {

class TextBookDir {
  public:
    TextBookDir();
    ~TextBookDir();
    TextBookDir(TextBookDir const&) = delete;
    TextBookDir& operator=(TextBookDir const&) = delete;

    // Writes the file and returns its path.
    std::string write(std::string const& name, std::string const& text);
    // Writes "book.txt" with the storage's header line before `fragments` and opens it.
    int open(std::string const& fragments, std::shared_ptr<qzsdk::IDigitalBook>& book);
    std::string const& path() const { return dir_; }

  private:
    std::string dir_;
};

// A test over the text book made of the given fragments, loaded with the library started,
// and its book content.
class LoadedTextBookTest : public ::testing::Test {
  protected:
    explicit LoadedTextBookTest(std::string fragments) : fragments_(std::move(fragments)) {}
    void SetUp() override {
        qzsdk::BookFactory::initialize();
        ASSERT_EQ(dir_.open(fragments_, book_), 0);
        ASSERT_EQ(book_->getBookContent(content_), 0);
    }
    void TearDown() override {
        content_.reset();
        book_.reset();
        qzsdk::BookFactory::terminate();
    }
    qzsdk::SymbolID id(char const* text) {
        return book_->getSymbolTable()->registerSymbol(text, -1);
    }

    // The object written by its serialize (with `writeInline`) as text Ion over the book's
    // tables, kept in text_, and a stream over those bytes for the fragment readers. An
    // empty pointer when writing failed (the failure is reported).
    std::shared_ptr<qzio::__ISimpleIStream> written(qzsdk::IVZTObject& object,
                                                    bool writeInline = false);
    // The same for whatever `write` writes with the writer it is given.
    std::shared_ptr<qzio::__ISimpleIStream> writtenBy(
        std::function<int(std::shared_ptr<qzsdk::IonWriter>&)> const& write);

    TextBookDir dir_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<qzsdk::IBookContent> content_;
    std::string text_;

  private:
    std::string fragments_;
};

}  // namespace modeltest
