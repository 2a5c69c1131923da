// Book content for test books that give nothing but their document settings.
#pragma once

#include <memory>
#include <utility>

#include "model/DocumentData.h"
#include "qzsdk/IDigitalBook.h"

namespace qz::testing {

class DocumentDataContent : public qzsdk::IBookContent {
  public:
    explicit DocumentDataContent(std::shared_ptr<qzsdk::IDocumentData> data)
        : data_(std::move(data)) {}
    int getDocumentData(std::shared_ptr<qzsdk::IDocumentData>& out) override {
        out = data_;
        return 0;
    }

  private:
    std::shared_ptr<qzsdk::IDocumentData> data_;
};

}  // namespace qz::testing
