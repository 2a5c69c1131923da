// A book for tests that answers only its content; every other part of it is missing.
#pragma once

#include <memory>

#include "qzsdk/IDigitalBook.h"

namespace qztest {

// Implements the book interface with one working part, a content object of the given type. The
// other getters that return a code give a nonzero one and leave their argument alone, and the
// table getters give null. The content is shared with callers and stays public, so a test can read
// what the code did to it.
template <class ContentT>
class ContentOnlyBook : public qzsdk::IDigitalBook {
  public:
    std::shared_ptr<ContentT> content = std::make_shared<ContentT>();
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        out = content;
        return 0;
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 15; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

}  // namespace qztest
