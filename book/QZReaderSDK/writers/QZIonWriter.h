// The writer of a storage's fragments: field names, annotations and vocabulary symbols in the
// storage's numbering, object names as the storage's symbols or as annotated id texts.
#pragma once

#include <memory>
#include <set>

#include "content/VZTIDToEIDMap.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/SymbolManager.h"
#include "writers/IonWriter.h"

namespace qzsdk {

class QZIonWriter : public IonWriter {
  public:
    // Opens a writer over the storage's local symbol table; 20 (out untouched) when the
    // stream cannot be opened.
    static int createQZIonWriter(std::shared_ptr<QZIonWriter>& out, SymbolManager* manager,
                                 qzds::IStringTable const* strings,
                                 std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> const& stream,
                                 _ion_writer_options options,
                                 std::shared_ptr<VZTIDToEIDMap> const& idMap,
                                 std::shared_ptr<IdTranslationContext> context);

    ~QZIonWriter() override;

    int addAnnotation(ionsdk::SymbolID annotation) override;
    using IonWriter::addAnnotation;
    int writeFieldName(ionsdk::SymbolID field) override;
    using IonWriter::writeFieldName;
    // Element ids in reference fields become the object names the id map gives them.
    int writeInt64(ionsdk::SymbolID field, long long value) override;
    int writeSharedSymbol(SymbolID const& field, SymbolID const& value) override;
    int writeSymbolField(SymbolID const& field, SymbolID const& value) override;

  private:
    QZIonWriter(SymbolManager* manager, qzds::IStringTable const* strings,
                _ion_writer_options options, std::shared_ptr<VZTIDToEIDMap> idMap,
                std::shared_ptr<IdTranslationContext> context);
    ISymbolTable* mainTable() const;
    int writeAnnotatedText(SymbolID const& field, char const* text, int length);

    std::set<SymbolID> specialFields_;
    std::shared_ptr<VZTIDToEIDMap> idMap_;
    SymbolManager* symbolManager_;  // not owned
};

}  // namespace qzsdk
