// The Ion writer of core objects: property values of every kind, condition trees,
// measures, nested core property lists and lists, and symbols of a local table written as
// annotated strings.
#pragma once

#include <memory>
#include <vector>

#include "ionsdk/IonWriter.h"
#include "qzsdk/Condition.h"
#include "qzsdk/CorePropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

// Results of the core writers.
inline constexpr int kCoreIonFailed = 20;
inline constexpr int kCoreNoListVector = 21;

// Adds property-value operations to the Ion writer. Every Ion call that fails makes an
// operation return 20; a field of 0 writes no field name.
class CoreBaseIonWriter : public ionsdk::IonWriter {
  public:
    // A condition tree: a leaf as its value, any other node as an s-expression of its
    // children. 1 for a null condition.
    virtual int writeCondition(ICondition const* condition);
    // A number with a unit as a struct of `value` and `unit`; 1 for a kind without a unit.
    virtual int writeMeasure(PropertyName field, PropertyValue const& value);
    // A value of any kind under the field name.
    virtual int writeValue(PropertyName field, PropertyValue const& value);
    // Every entry of the list, as a struct under the field name or (asStruct clear) into
    // the current container. An empty list writes nothing.
    virtual int writeCoreProperties(PropertyName field,
                                    std::shared_ptr<CorePropertyList> const& properties,
                                    bool asStruct);
    // The values as an Ion list under the field name; an empty vector writes nothing.
    virtual int writeList(PropertyName field, std::vector<PropertyValue> const& values);

  protected:
    CoreBaseIonWriter(_ion_symbol_table* table, qzds::IStringTable const* strings,
                      _ion_writer_options options)
        : ionsdk::IonWriter(table, strings, options) {}

  private:
    int writeStringValue(PropertyName field, PropertyValue const& value);
};

// The core writer: symbol ids from the first local id on are written as strings of their
// text annotated `vzt_id`, so that a reader without the writer's local symbols gets them.
class CoreIonWriter : public CoreBaseIonWriter {
  public:
    // Makes the writer and opens it on the stream; 20 when it cannot be opened.
    static int create(std::shared_ptr<CoreIonWriter>& out, _ion_symbol_table* table,
                      qzds::IStringTable const* strings,
                      std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                      _ion_writer_options options, unsigned firstLocalSymbol);

    // 0, 20 when Ion fails, 2 (nothing written) when a local id or the annotation has no
    // text in the writer's symbol table.
    int writeSymbol(ionsdk::SymbolID field, ionsdk::SymbolID value) override;

  private:
    CoreIonWriter(_ion_symbol_table* table, qzds::IStringTable const* strings,
                  _ion_writer_options options, unsigned firstLocalSymbol)
        : CoreBaseIonWriter(table, strings, options), firstLocalSymbol_(firstLocalSymbol) {}

    unsigned const firstLocalSymbol_;
};

}  // namespace qzsdk
