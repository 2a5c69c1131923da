// Writes the data-structure values of a reading position (values, property maps, lists) as
// Ion, with the position symbol table.
#pragma once

#include <memory>
#include <vector>

#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "qzds/PropertyValue.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

// Results: 0; 20 an Ion write failed; 21 a list value that holds no list.
class PositionIonWriter : public ionsdk::IonWriter {
  public:
    static constexpr int kWriteFailed = result::kWriterFailed;
    static constexpr int kNoList = result::kNothingToWrite;

    // Opens a writer on the stream; 20 (out untouched) when it cannot be opened.
    static int createPositionIonWriter(std::shared_ptr<PositionIonWriter>& out,
                                       ionsdk::SymbolTable* table,
                                       qzds::IStringTable const* strings,
                                       std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                       _ion_writer_options options);

    virtual int writePropertyValue(SymbolID const& field, qzds::PropertyValue const& value);
    // With asStruct false the entries go into the struct that is already open.
    virtual int writePropertyList(SymbolID const& field,
                                  std::shared_ptr<qzds::IPropertyList> const& list, bool asStruct);
    virtual int writeList(SymbolID const& field, std::vector<qzds::PropertyValue> const& values);

  private:
    using ionsdk::IonWriter::IonWriter;
};

}  // namespace qzsdk
