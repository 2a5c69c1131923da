// The text storage writer that names content by element ids.
#include "writers/TextQZWriter.h"

#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Turns symbol fields that name objects into numeric element ids on their way to IonWriter. The
// fields tested here are replaced by the integer, while vzt_id keeps its symbol. An annotation
// must be added before the fields of its value, since the last one remembered decides how
// writeSymbolField treats them. The id map is a raw pointer and has to outlive the writer.
bool isElementIdField(SymbolID field) {
    return field == qzSymbol("id") || field == qzSymbol("target") || field == qzSymbol("source") ||
           field == qzSymbol("main_content_id");
}

}  // namespace

TextQZWriter::TextQZWriter(ISymbolTable* table, qzds::IStringTable const* strings,
                           _ion_writer_options options, VZTIDToEIDMap* idMap,
                           unsigned propertyLimit)
    : IonWriter(table, strings, options, nullptr), idMap_(idMap), propertyLimit_(propertyLimit) {}

int TextQZWriter::create(std::shared_ptr<TextQZWriter>& out, ISymbolTable* table,
                         qzds::IStringTable const* strings,
                         std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                         _ion_writer_options options, VZTIDToEIDMap* idMap,
                         unsigned propertyLimit) {
    std::shared_ptr<TextQZWriter> writer(
        new TextQZWriter(table, strings, options, idMap, propertyLimit));
    if (writer->open(stream) != 0) return kWriteFailed;
    out = std::move(writer);
    return 0;
}

int TextQZWriter::addAnnotation(ionsdk::SymbolID annotation) {
    // Remembered before the early return, so a structure annotation that is left out of the output
    // still steers writeSymbolField.
    currentAnnotation_ = annotation;
    if (annotation == qzSymbol("nav_unit") || annotation == qzSymbol("structure")) return 0;
    return IonWriter::addAnnotation(annotation);
}

int TextQZWriter::close(bool withSymbolTable) {
    if (skipFinish()) return 0;
    return IonWriter::close(withSymbolTable);
}

int TextQZWriter::writePropertyValue(SymbolID const& field, PropertyValue const& value) {
    // The limit itself is still written: with 700, property 700 passes and 701 is dropped.
    // Dropping reports success so that the caller goes on.
    if (field > propertyLimit_) return 0;
    return IonWriter::writePropertyValue(field, value);
}

int TextQZWriter::writeSymbolField(SymbolID const& field, SymbolID const& value) {
    bool const elementField = isElementIdField(field);
    if ((field == qzSymbol("vzt_id") || elementField) &&
        currentAnnotation_ != qzSymbol("auxiliary_data") && idMap_ != nullptr) {
        std::string const text =
            formatSymbolTable_ ? formatSymbolTable_->getSymbolString(value) : std::string();
        if (text.empty()) return result::kFailed;
        VZTIDToEIDMap::Entry entry;
        int rc = idMap_->find(text, entry);
        if (rc == result::kNotFound) {
            // A name new to the map gets its id here; a known one keeps its id and is mapped again
            // with the flag set.
            if ((rc = idMap_->assign(text, entry)) != 0) return rc;
        } else if (rc != 0) {
            return rc;
        } else {
            idMap_->addMapping(text, entry.id, true);
        }
        if (elementField) return writeInt64(field, entry.id) == 0 ? 0 : kWriteFailed;
        // For a structure whose name has element id 12, this writes id:12 ahead of the vzt_id
        // field.
        if (currentAnnotation_ == qzSymbol("structure") &&
            writeInt64(qzSymbol("id"), entry.id) != 0) {
            return kWriteFailed;
        }
    }
    return IonWriter::writeSymbolField(field, value);
}

}  // namespace qzsdk
