// Reads the book metadata fragment (the book's metadata properties and its reading orders)
// and the categorised metadata fragment (metadata entries grouped by category).
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/BookMetadata.h"
#include "model/CategorisedMetadata.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

// The metadata struct: every field a property, `reading_orders` added to the book.
class MetadataParserHandler : public AbstractParserHandler {
  public:
    MetadataParserHandler(IDigitalBook* book, std::shared_ptr<__PropertyList> properties,
                          std::shared_ptr<BookMetadata> metadata)
        : AbstractParserHandler(book),
          properties_(std::move(properties)),
          metadata_(std::move(metadata)) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    int readReadingOrders(StreamParser& parser);

    std::shared_ptr<__PropertyList> properties_;
    std::shared_ptr<BookMetadata> metadata_;
};

// The categorised metadata struct: its `categorised_metadata` list.
class CategorisedMetadataWrapperHandler : public AbstractParserHandler {
  public:
    CategorisedMetadataWrapperHandler(IDigitalBook* book, CategorisedMetadataMap& categories)
        : AbstractParserHandler(book), categories_(categories) {}
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    CategorisedMetadataMap& categories_;
};

// The categories: each struct one category; nested lists are read alike.
class CategorisedMetadataHandler : public AbstractParserHandler {
  public:
    // Lists nested deeper than this inside the categories are refused.
    static constexpr int kMaxListNesting = 16;

    CategorisedMetadataHandler(IDigitalBook* book, CategorisedMetadataMap& categories)
        : AbstractParserHandler(book), categories_(categories) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    CategorisedMetadataMap& categories_;
    int depth_ = 0;
};

// One metadata entry.
class MetadatumHandler : public AbstractParserHandler {
  public:
    explicit MetadatumHandler(IDigitalBook* book) : AbstractParserHandler(book) {}
    void setTarget(__Metadatum* metadatum) { metadatum_ = metadatum; }
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    __Metadatum* metadatum_ = nullptr;
};

// One category: its name and its entries.
class GenericMetadataHandler : public AbstractParserHandler {
  public:
    GenericMetadataHandler(IDigitalBook* book, CategorisedMetadata& category)
        : AbstractParserHandler(book), metadatumHandler_(book), category_(category) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    MetadatumHandler metadatumHandler_;
    CategorisedMetadata& category_;
};

class MetadataCreator : public AbstractCreator {
  public:
    explicit MetadataCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new metadata, or 4 with `out` untouched.
    int createBookMetadata(std::shared_ptr<BookMetadata>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    // Adds the categories read to `out` (a name already there keeps its category); 0, or 4
    // with `out` untouched.
    int createCategorisedMetadata(CategorisedMetadataMap& out,
                                  std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
