// A test fixture holding the whole test book exported into a database book and reopened from
// its folder through the book factory.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <memory>

#include "../../../export/tests/support/WholeBook.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace dbwritetest {

class ExportedDatabaseBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qzsdk::BookFactory::initialize();
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source_), 0);
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source_, folder().string()), 0);
        ASSERT_EQ(reopen(), 0);
    }
    void TearDown() override {
        book_.reset();
        source_.reset();
        qzsdk::BookFactory::terminate();
    }
    // The database book's folder.
    boost::filesystem::path folder() const {
        return boost::filesystem::path(storeDir_.path()) / "book";
    }
    // Opens the database book again into book_; the factory's result.
    int reopen() {
        book_.reset();
        return qzsdk::BookFactory::getBook(folder().string().c_str(), book_);
    }

    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<qzsdk::IDigitalBook> source_, book_;
};

}  // namespace dbwritetest
