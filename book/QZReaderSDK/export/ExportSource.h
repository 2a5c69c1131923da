// What the book exporter asks of the book it copies: its tables, its roots (content
// features, metadata, document data, reading orders, fonts, navigation), its objects by
// key, and the structures and resource bytes behind sections, story lines, ruby content
// and resources. The open book answers through this view.
#pragma once

#include <memory>
#include <vector>

#include "content/VZTIDToEIDMap.h"
#include "model/IVZTObject.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {

class IonWriter;

class IExportSource {
  public:
    virtual ~IExportSource() = default;

    virtual ISymbolTable* getSymbolTable() = 0;
    virtual qzds::IStringTable* getStringTable() = 0;
    // The kind of the book's storage (1: text storage).
    virtual int getStorageType() = 0;
    // The text storage's object-id map; empty for other storages.
    virtual std::shared_ptr<VZTIDToEIDMap> getIdMap() = 0;

    // The object of a key; 13 when the book has none.
    virtual int getObject(std::shared_ptr<VZTObjectInfo> const& key,
                          std::shared_ptr<IVZTObject>& out) = 0;
    // The content features without the "CanonicalFormat" marker; `out` empty when the
    // book has none.
    virtual int getContentFeatures(std::shared_ptr<IVZTObject>& out) = 0;
    virtual int getMetadata(std::shared_ptr<IVZTObject>& out) = 0;
    // Writes the categorised metadata as the `book_metadata` value; nothing when none.
    virtual int writeCategorisedMetadata(std::shared_ptr<IonWriter>& writer) = 0;
    // 0 and the cover image's resource id when the book names one.
    virtual int getCoverImage(SymbolID& out) = 0;
    virtual int getDocumentData(std::shared_ptr<IVZTObject>& out) = 0;
    // The section ids of every reading order, in index order.
    virtual int getReadingOrderSections(std::vector<std::vector<SymbolID>>& out) = 0;
    // The embedded fonts, made from the content's font records.
    virtual int getEmbeddedFonts(std::vector<std::shared_ptr<IVZTObject>>& out) = 0;
    // 13 when the book has none.
    virtual int getBookNavigation(std::shared_ptr<IVZTObject>& out) = 0;
    virtual int getSectionNavigation(std::shared_ptr<IVZTObject>& out) = 0;

    // A new object id with the prefix, registered in the book's symbol table.
    virtual int generateID(char const* prefix, std::shared_ptr<IVZTId>& out) = 0;
    // The structures of a section's page templates, in order.
    virtual int getTemplateStructures(IVZTObject& section,
                                      std::vector<std::shared_ptr<IVZTObject>>& out) = 0;
    // The own structure of a story line or ruby content; 1 for another object.
    virtual int getOwnStructure(IVZTObject& owner, std::shared_ptr<IVZTObject>& out) = 0;
    // Every structure below a structure.
    virtual int getDescendants(IVZTObject& structure,
                               std::vector<std::shared_ptr<IVZTObject>>& out) = 0;
    // Whether a story line writes its structures inside its own fragment.
    virtual bool keepsStructuresInline(IVZTObject& storyLine) = 0;
    // The bytes of a resource location through the book's storage.
    virtual int openResource(qzds::ImmutableString const& location,
                             std::shared_ptr<qzio::__ISimpleIStream>& out) = 0;
    // The bytes of one tile of a resource.
    virtual int openTile(IVZTObject& resource, int row, int column,
                         std::shared_ptr<qzio::__ISimpleIStream>& out) = 0;
};

}  // namespace qzsdk
