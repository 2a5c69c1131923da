// What every format writer of one storage shares: the Ion writer options, the book's
// symbol and string tables, the storage's symbol manager and the storage's context.
#pragma once

#include <memory>

#include "ion_writer.h"
#include "qzds/StringTable.h"
#include "qzio/OutputStreams.h"

namespace qzsdk {

class ISymbolTable;
class SymbolManager;
// The storage's id-translation context; empty when the book exporter writes the storage.
class IdTranslationContext;
class QZCanonicalIonWriter;
class QZIonWriter;
class TextQZWriter;
class VZTIDToEIDMap;

class IonWriterPool {
  public:
    IonWriterPool(_ion_writer_options const& options, ISymbolTable* symbolTable,
                  qzds::IStringTable const* stringTable, SymbolManager* symbolManager,
                  std::shared_ptr<IdTranslationContext> context)
        : options_(options),
          symbolTable_(symbolTable),
          stringTable_(stringTable),
          symbolManager_(symbolManager),
          context_(std::move(context)) {}

    // Every writer gets its own copy of the options.
    _ion_writer_options getOptions() const { return options_; }
    ISymbolTable* getSymbolTable() const { return symbolTable_; }
    qzds::IStringTable const* getStringTable() const { return stringTable_; }
    SymbolManager* getSymbolManager() const { return symbolManager_; }
    std::shared_ptr<IdTranslationContext> const& getContext() const { return context_; }

    // A storage writer on the stream with the pool's options, tables and context, turning
    // element ids into object names through `idMap` (which may be empty). The code of the
    // writer's creation.
    int createQZIonWriter(std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> const& stream,
                          std::shared_ptr<QZIonWriter>& out,
                          std::shared_ptr<VZTIDToEIDMap> const& idMap) const;
    // A writer of the canonical export form on the stream, skipping no property. The code
    // of the writer's creation.
    int createQZCanonicalIonWriter(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                   std::shared_ptr<QZCanonicalIonWriter>& out) const;

    // A writer of the text storage form on the stream, giving object ids element ids of
    // `idMap` (not owned) and skipping no property. The code of the writer's creation.
    int createTextQZWriter(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                           std::shared_ptr<TextQZWriter>& out, VZTIDToEIDMap* idMap) const;

  private:
    _ion_writer_options const options_;
    ISymbolTable* const symbolTable_;
    qzds::IStringTable const* const stringTable_;
    SymbolManager* const symbolManager_;
    std::shared_ptr<IdTranslationContext> const context_;
};

}  // namespace qzsdk
