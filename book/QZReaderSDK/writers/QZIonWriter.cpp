// The writer of a storage's fragments: field names, annotations and vocabulary symbols in the
// storage's numbering, object names as the storage's symbols or as annotated id texts.
#include "writers/QZIonWriter.h"

#include <cstring>
#include <string>

#include "writers/IdTranslationContext.h"

namespace qzsdk {

namespace {

constexpr SymbolID kQZIonWriterId = qzSymbol("id");
constexpr SymbolID kQZIonWriterVztId = qzSymbol("vzt_id");

// Fields whose integer value writeInt64 turns into an object name. The id field is not among them;
// writeSymbolField looks that one up itself.
bool qzIonWriterIsReferenceField(SymbolID field) {
    return field == qzSymbol("main_content_id") || field == qzSymbol("target") ||
           field == qzSymbol("source");
}

// Hands out a raw pointer that the base class does not own, so the table must live as long as the
// writer.
ISymbolTable* localTableOf(SymbolManager* manager) {
    return manager ? manager->getLocalSymbolTable().get() : nullptr;
}

}  // namespace

QZIonWriter::QZIonWriter(SymbolManager* manager, qzds::IStringTable const* strings,
                         _ion_writer_options options, std::shared_ptr<VZTIDToEIDMap> idMap,
                         std::shared_ptr<IdTranslationContext> context)
    : IonWriter(localTableOf(manager), strings, options, std::move(context)),
      idMap_(std::move(idMap)),
      symbolManager_(manager) {}

QZIonWriter::~QZIonWriter() {
    idMap_.reset();
    specialFields_.clear();
}

int QZIonWriter::createQZIonWriter(
    std::shared_ptr<QZIonWriter>& out, SymbolManager* manager, qzds::IStringTable const* strings,
    std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> const& stream, _ion_writer_options options,
    std::shared_ptr<VZTIDToEIDMap> const& idMap, std::shared_ptr<IdTranslationContext> context) {
    // Refused here because the methods below use the manager without testing it.
    if (manager == nullptr) return kWriteFailed;
    std::shared_ptr<QZIonWriter> writer(
        new QZIonWriter(manager, strings, options, idMap, std::move(context)));
    if (writer->open(stream) != 0) return kWriteFailed;
    out = std::move(writer);
    return 0;
}

ISymbolTable* QZIonWriter::mainTable() const {
    return symbolManager_->getSymbolTable().get();
}

int QZIonWriter::addAnnotation(ionsdk::SymbolID annotation) {
    return IonWriter::addAnnotation(symbolManager_->toStorageSymbol(annotation));
}

// Field 0 means the value has no name, so there is nothing to translate or write.
int QZIonWriter::writeFieldName(ionsdk::SymbolID field) {
    if (field == 0) return 0;
    return IonWriter::writeFieldName(symbolManager_->toStorageSymbol(field));
}

int QZIonWriter::writeSharedSymbol(SymbolID const& field, SymbolID const& value) {
    SymbolID translated = symbolManager_->toStorageSymbol(value);
    return writeSymbolValue(field, translated);
}

// Looks the element id up in the map, finds the resulting name in the main table and leaves its
// final form to writeSymbolField.
int QZIonWriter::writeInt64(ionsdk::SymbolID field, long long value) {
    // Without an id map there is no object name to give: the element id stays a number.
    if (!qzIonWriterIsReferenceField(field) || !idMap_) return IonWriter::writeInt64(field, value);
    std::string text;
    idMap_->getVZTID(static_cast<std::uint32_t>(value), text);
    ISymbolTable* main = mainTable();
    SymbolID id = main ? main->stringToSymbol(text.c_str(), -1) : 0;
    // An element id without a name becomes symbol 0, which has no text, so writeSymbolField fails
    // and the caller gets 2.
    if (text.empty()) id = 0;
    return writeSymbolField(field, id) == 0 ? 0 : 2;
}

int QZIonWriter::writeAnnotatedText(SymbolID const& field, char const* text, int length) {
    // The qualified call skips this class's override and with it the translation into storage
    // numbering. The annotation must come before the value it belongs to.
    if (IonWriter::addAnnotation(kQZIonWriterVztId) != 0) return kWriteFailed;
    return ionsdk::IonWriter::writeString(field, text, length) == 0 ? 0 : kWriteFailed;
}

// Prefers the most compact form: a symbol of the local table, then an assigned integer id if the
// context asks for it, then the annotated text.
int QZIonWriter::writeSymbolField(SymbolID const& field, SymbolID const& value) {
    ISymbolTable* main = mainTable();
    // Filled on the first call, since registering in the main table is what yields the ids to
    // compare with.
    if (specialFields_.empty() && main != nullptr) {
        specialFields_.insert(main->registerSymbol("mvzt_id", 7));
        specialFields_.insert(main->registerSymbol("interval_id", 11));
    }
    // These fields are left out of the fragment and reported as success.
    if (specialFields_.count(field) != 0) return 0;
    if (field == kQZIonWriterId && idMap_) {
        std::string text;
        if (idMap_->getVZTID(value, text) == 0 && !text.empty())
            return writeAnnotatedText(field, text.c_str(), static_cast<int>(text.size()));
        // Not an element id of the map: the value already names the object, and is written
        // by that name below rather than as an empty one.
    }
    _ion_string* text = findSymbolText(value, main);
    if (text == nullptr || text->length <= 0 || text->value == nullptr) return kWriteFailed;
    auto* chars = reinterpret_cast<char const*>(text->value);
    ISymbolTable* local = formatSymbolTable_;
    // The value is numbered in the main table, so it is matched with the local table by its text;
    // 0 means the local table does not have it.
    SymbolID localId = local ? local->stringToSymbol(chars, text->length) : 0;
    if (localId != 0) return writeSymbolValue(field, localId);
    if (context_) {
        std::pair<ElementID, bool> assigned{0, false};
        // An element id is assigned whichever form is written; the flag below only decides whether
        // the integer replaces the text.
        if (int rc = context_->assignElementID(std::string(chars, text->length), assigned);
            rc != 0) {
            return rc;
        }
        if ((context_->getFlags() & IdTranslationContext::kWriteAssignedIdsAsIntegers) != 0) {
            if (IonWriter::addAnnotation(kQZIonWriterVztId) != 0) return kWriteFailed;
            // The plain integer write: a reference field would look the new id up again.
            return IonWriter::writeInt64(field, assigned.first) == 0 ? 0 : kWriteFailed;
        }
    }
    // Reached without a context, or with one whose flag for integers is clear.
    return writeAnnotatedText(field, chars, text->length);
}

}  // namespace qzsdk
