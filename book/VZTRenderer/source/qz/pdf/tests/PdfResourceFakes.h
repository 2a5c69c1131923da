// Book-side fakes for the PDF checks: a book with only a string table, a counting memory
// stream and a PDF resource of such a book served from memory.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "model/Resource.h"
#include "qzio/InputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace pdftesting {

// A book with only a string table.
class StringsOnlyBook : public qzsdk::IDigitalBook {
  public:
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 1; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 1;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 1; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 1; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return strings.get(); }

    std::shared_ptr<qzds::IStringTable> strings = qzds::IStringTable::create();
};

// A memory stream that counts its reads.
class CountingStream : public qzio::__SimpleIStream_Buffer {
  public:
    explicit CountingStream(const std::vector<unsigned char>& bytes)
        : __SimpleIStream_Buffer(bytes.data(), static_cast<unsigned>(bytes.size()), true) {}
    using __SimpleIStream_Buffer::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override {
        ++reads;
        return __SimpleIStream_Buffer::readBytes(buffer, count);
    }
    mutable std::atomic<int> reads{0};
};

// A PDF resource of a book at a location, served from memory.
class MemoryPdfResource : public qzsdk::Resource {
  public:
    MemoryPdfResource(StringsOnlyBook* book, const char* location,
                      const std::vector<unsigned char>& bytes)
        : Resource(std::make_shared<qzsdk::__PropertyList>(book), book),
          location_(location),
          stream_(std::make_shared<CountingStream>(bytes)) {
        book->strings->findStringIndex(location, static_cast<int>(std::strlen(location)), true);
    }
    char const* getLocation() const override { return location_; }
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out) override {
        out = stream_;
        return 0;
    }
    void setPageIndex(const qzsdk::PropertyValue& value) {
        getPropertyList()->setProperty(qzsdk::qzSymbol("page_index"), value);
    }
    int reads() const { return stream_->reads; }

  private:
    const char* location_;
    std::shared_ptr<CountingStream> stream_;
};

}  // namespace pdftesting
}  // namespace qz
