// The writer through which model objects serialise themselves: property values of every
// kind, property lists, value lists and condition expressions, over the Ion object wrapper.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ionsdk/IonWriter.h"
#include "qzsdk/Condition.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

class IdTranslationContext;

// Results: 0; 1 nothing to write (null condition); 2 an inherited Ion wrapper call failed;
// 20 an Ion write of this class failed; 21 a list value that holds no list.
class IonWriter : public ionsdk::IonWriter {
  public:
    static constexpr int kWriteFailed = result::kWriterFailed;
    static constexpr int kNoList = result::kNothingToWrite;

    // Opens a writer on the stream; 20 (out untouched) when it cannot be opened.
    static int createIonWriter(std::shared_ptr<IonWriter>& out, ISymbolTable* table,
                               qzds::IStringTable const* strings,
                               std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                               _ion_writer_options options);

    ~IonWriter() override;

    // With the flag clear the values go out without a symbol table; with it set the writer's
    // table settings are left as they are.
    int close(bool withSymbolTable) override;

    virtual int writeSymbolValue(SymbolID const& field, SymbolID const& value);
    // A symbol of the shared vocabulary; derived writers translate it.
    virtual int writeSharedSymbol(SymbolID const& field, SymbolID const& value);
    // A book symbol (an object name); derived writers decide its form.
    virtual int writeSymbolField(SymbolID const& field, SymbolID const& value);
    virtual int writeMeasure(SymbolID const& field, PropertyValue const& value);
    virtual int writePropertyValue(SymbolID const& field, PropertyValue const& value);
    virtual int writePropertyList(SymbolID const& field,
                                  std::shared_ptr<__PropertyList> const& list, bool asStruct);
    virtual int writeList(SymbolID const& field, std::vector<PropertyValue> const& values);
    virtual int writeCondition(SymbolID const& field, ICondition const* condition);
    virtual int writeFloatFlags(SymbolID const& field, PropertyValue const& value);
    virtual int writeKeepTogether(SymbolID const& field, PropertyValue const& value);

    // The text of an id in the table's Ion symbol table (the writer's format table when
    // null); null for 0 and for ids without text.
    _ion_string* findSymbolText(SymbolID id, ISymbolTable* table = nullptr);

    ISymbolTable* getFormatSymbolTable() const { return formatSymbolTable_; }

    using Properties = std::vector<std::pair<PropertyName, PropertyValue>>;
    // Replaces four equal sides of a box property by its shorthand, appended at the end.
    static void compactShorthandProperties(Properties& properties);

  protected:
    IonWriter(ISymbolTable* table, qzds::IStringTable const* strings, _ion_writer_options options,
              std::shared_ptr<IdTranslationContext> context);

    ISymbolTable* formatSymbolTable_;  // not owned
    std::shared_ptr<IdTranslationContext> context_;

  private:
    int writeIntegerProperty(SymbolID const& field, PropertyValue const& value);
};

}  // namespace qzsdk
