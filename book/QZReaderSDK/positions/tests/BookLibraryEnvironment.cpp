// Starts the book library's shared tables (format and position symbols, property defaults)
// once for every test of this program.
#include <gtest/gtest.h>

#include "storage/BookFactory.h"

namespace {

class BookLibraryEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { qzsdk::BookFactory::initialize(); }
    void TearDown() override { qzsdk::BookFactory::terminate(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new BookLibraryEnvironment);

}  // namespace
