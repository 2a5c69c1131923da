// The writer of a book's canonical export stream: every identified object carries an object
// id, long generated ids become random UUIDs, references are written as integers, and a
// closing "mvzt_editing_data" value records the names and references collected.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "writers/IonWriter.h"

namespace qzsdk {

// A new random (version 4) UUID in its 36-character text form; serialised process-wide.
std::string generateUuidText();

class QZCanonicalIonWriter : public IonWriter {
  public:
    // Result of canonicalObjectId for an id short enough to stay as it is.
    static constexpr int kKeepsId = 19;

    static int createQZCanonicalIonWriter(std::shared_ptr<QZCanonicalIonWriter>& out,
                                          ISymbolTable* table, qzds::IStringTable const* strings,
                                          std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                          _ion_writer_options options, unsigned propertyIdLimit);

    ~QZCanonicalIonWriter() override = default;

    int addAnnotation(ionsdk::SymbolID annotation) override;
    using IonWriter::addAnnotation;
    int startContainer(ionsdk::SymbolID field, ION_TYPE type) override;
    int finishContainer() override;
    // Writes the editing data, then closes.
    int close(bool withSymbolTable) override;
    int writeSymbolField(SymbolID const& field, SymbolID const& value) override;
    int writePropertyValue(SymbolID const& field, PropertyValue const& value) override;

    // 0 with the UUID symbol that replaces a long id (the same one every time); 19 for an
    // id of 21 bytes or fewer; 13 for an id without text. `out` is set only on 0.
    int canonicalObjectId(SymbolID id, SymbolID& out);
    int writeEditingData();

  private:
    QZCanonicalIonWriter(ISymbolTable* table, qzds::IStringTable const* strings,
                         _ion_writer_options options, unsigned propertyIdLimit);
    int writeTextFieldName(char const* text);

    std::vector<bool> containerFlags_;
    std::set<unsigned> idDepths_;
    bool pendingStructureId_ = false;
    SymbolID currentFragmentType_ = 0;
    std::vector<SymbolID> nameStack_;
    std::map<SymbolID, SymbolID> canonicalIds_;
    std::unordered_map<SymbolID, SymbolID> objectNames_;
    std::set<SymbolID> referenceIds_;
    std::vector<SymbolID> attachedObjects_;
    unsigned propertyIdLimit_;
};

}  // namespace qzsdk
