// The writer of a book converted into the text storage form: object ids met in id-bearing
// fields get element ids from an id map (marked as used), element-id fields are written as
// integers, structures lose their annotation and gain an `id` field.
#pragma once

#include <memory>

#include "content/VZTIDToEIDMap.h"
#include "writers/IonWriter.h"

namespace qzsdk {

class TextQZWriter : public IonWriter {
  public:
    // Opens the writer on the stream; 20 (out untouched) when it cannot be opened. Properties
    // whose id is above `propertyLimit` are left out.
    static int create(std::shared_ptr<TextQZWriter>& out, ISymbolTable* table,
                      qzds::IStringTable const* strings,
                      std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                      _ion_writer_options options, VZTIDToEIDMap* idMap, unsigned propertyLimit);

    int addAnnotation(ionsdk::SymbolID annotation) override;
    using IonWriter::addAnnotation;
    int close(bool withSymbolTable) override;
    int writeSymbolField(SymbolID const& field, SymbolID const& value) override;
    int writePropertyValue(SymbolID const& field, PropertyValue const& value) override;
    virtual bool skipFinish() { return false; }

  private:
    TextQZWriter(ISymbolTable* table, qzds::IStringTable const* strings,
                 _ion_writer_options options, VZTIDToEIDMap* idMap, unsigned propertyLimit);

    VZTIDToEIDMap* idMap_;  // not owned
    SymbolID currentAnnotation_ = 0;
    unsigned propertyLimit_;
};

}  // namespace qzsdk
