// Reads auxiliary-data fragments: the object's id and its key/value datums.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/AuxiliaryData.h"

namespace qzsdk {

// The fragment's struct: `vzt_id` names the object, every struct (also inside lists, at
// any depth) is one datum, everything else is ignored.
class handler_AuxiliaryDataStruct : public AbstractParserHandler {
  public:
    handler_AuxiliaryDataStruct(IDigitalBook* book, AuxiliaryData* data)
        : AbstractParserHandler(book), data_(data) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    AuxiliaryData* data_;
};

// One datum: `key` (a string) and `value` (any value).
class AuxiliaryDatumHandler : public AbstractParserHandler {
  public:
    AuxiliaryDatumHandler(IDigitalBook* book, AuxiliaryData* data)
        : AbstractParserHandler(book), data_(data) {}
    int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                          SymbolID field) override;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int finished(StreamParser& parser) override;

  private:
    AuxiliaryData* data_;
    qzstl::StringID key_ = 0;
    PropertyValue value_;
};

class AuxiliaryDataCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // `owner` is the object the data was asked for; 0 with the new object, or 4 (`out`
    // unchanged).
    int createAuxiliaryData(SymbolID owner, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                            std::shared_ptr<IAuxiliaryData>& out);
};

}  // namespace qzsdk
