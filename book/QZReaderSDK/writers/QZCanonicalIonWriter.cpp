// The writer of a book's canonical export stream: object ids on every identified object,
// references written as integers, and a closing record of the names and references.
#include "writers/QZCanonicalIonWriter.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cstring>
#include <mutex>

namespace qzsdk {

namespace {

constexpr SymbolID kVztId = qzSymbol("vzt_id");
constexpr SymbolID kId = qzSymbol("id");
constexpr SymbolID kAuxiliaryData = qzSymbol("auxiliary_data");
constexpr SymbolID kStoryline = qzSymbol("storyline");
constexpr SymbolID kStructure = qzSymbol("structure");
constexpr SymbolID kNavUnit = qzSymbol("nav_unit");
constexpr SymbolID kFont = qzSymbol("font");
constexpr SymbolID kDocumentData = qzSymbol("document_data");
constexpr SymbolID kReadingOrderName = qzSymbol("reading_order_name");
constexpr SymbolID kMetadata = qzSymbol("metadata");

// Ids of 22 bytes or more are generated ids that get a UUID.
constexpr unsigned kLongIdLength = 22;

// An annotation of one of these types makes addAnnotation mark the next container at that depth as
// needing an object id.
bool isIdentifiedType(SymbolID type) {
    static constexpr SymbolID kTypes[] = {qzSymbol("book_metadata"),
                                          qzSymbol("structure"),
                                          qzSymbol("nav_unit"),
                                          qzSymbol("nav_container"),
                                          qzSymbol("section"),
                                          qzSymbol("storyline"),
                                          qzSymbol("external_resource"),
                                          qzSymbol("style"),
                                          qzSymbol("anchor"),
                                          qzSymbol("font")};
    for (SymbolID t : kTypes) {
        if (t == type) return true;
    }
    return false;
}

// The field that names an object of the type; 0 when the type has none.
SymbolID nameFieldOf(SymbolID type) {
    // Identified types such as structure, nav_unit and font fall to the default: they have no name
    // field from which writeSymbolField could derive an object id.
    switch (type) {
        case qzSymbol("nav_container"):
            return qzSymbol("nav_container_name");
        case qzSymbol("section"):
            return qzSymbol("section_name");
        case qzSymbol("storyline"):
            return qzSymbol("story_name");
        case qzSymbol("external_resource"):
            return qzSymbol("resource_name");
        case qzSymbol("style"):
            return qzSymbol("style_name");
        case qzSymbol("anchor"):
            return qzSymbol("anchor_name");
        default:
            return 0;
    }
}

// Values of these fields are written as plain integers and collected in referenceIds_ for the
// closing record.
bool isReferenceField(SymbolID field) {
    return field == qzSymbol("id") || field == qzSymbol("source") || field == qzSymbol("target") ||
           field == qzSymbol("main_content_id");
}

// The containers directly inside such a list each need an object id, although they carry no
// annotation of their own. A metadata list qualifies except inside auxiliary_data.
bool isIdentifiedListField(SymbolID field, SymbolID fragmentType) {
    switch (field) {
        case qzSymbol("reading_orders"):
        case qzSymbol("features"):
        case qzSymbol("shape_list"):
        case qzSymbol("clip_path_list"):
        case qzSymbol("categorised_metadata"):
        case qzSymbol("style_events"):
            return true;
        case kMetadata:
            return fragmentType != kAuxiliaryData;
        default:
            return false;
    }
}

std::mutex gUuidMutex;

}  // namespace

std::string generateUuidText() {
    // The generator is shared by all writers in the process and keeps state between calls, so both
    // its construction and its use stay under the lock.
    std::lock_guard<std::mutex> lock(gUuidMutex);
    static boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

QZCanonicalIonWriter::QZCanonicalIonWriter(ISymbolTable* table, qzds::IStringTable const* strings,
                                           _ion_writer_options options, unsigned propertyIdLimit)
    : IonWriter(table, strings, options, nullptr), propertyIdLimit_(propertyIdLimit) {}

int QZCanonicalIonWriter::createQZCanonicalIonWriter(
    std::shared_ptr<QZCanonicalIonWriter>& out, ISymbolTable* table,
    qzds::IStringTable const* strings, std::shared_ptr<qzio::__ISimpleOStream> const& stream,
    _ion_writer_options options, unsigned propertyIdLimit) {
    // The table cannot be null: new UUIDs are registered in it while writing.
    if (table == nullptr) return kWriteFailed;
    std::shared_ptr<QZCanonicalIonWriter> writer(
        new QZCanonicalIonWriter(table, strings, options, propertyIdLimit));
    if (writer->open(stream) != 0) return kWriteFailed;
    out = std::move(writer);
    return 0;
}

// Results are remembered per id, so an object and later references to it end up with the same
// UUID. A text of 21 bytes gives 19, one of 22 bytes is replaced.
int QZCanonicalIonWriter::canonicalObjectId(SymbolID id, SymbolID& out) {
    _ion_string* text = symbolText(id);
    if (text == nullptr) return 13;
    if (static_cast<unsigned>(text->length) < kLongIdLength) return kKeepsId;
    if (auto found = canonicalIds_.find(id); found != canonicalIds_.end()) {
        out = found->second;
        return 0;
    }
    std::string uuid = generateUuidText();
    // The UUID has to become a symbol of the table before it can be written by number like any
    // other id.
    SymbolID fresh =
        formatSymbolTable_->registerSymbol(uuid.c_str(), static_cast<int>(uuid.size()));
    if (fresh == 0) return 2;
    canonicalIds_[id] = fresh;
    out = fresh;
    return 0;
}

// Has to run before the startContainer it applies to. It records the current nesting depth, which
// startContainer then finds in idDepths_; for a top-level annotation that is depth 0.
int QZCanonicalIonWriter::addAnnotation(ionsdk::SymbolID annotation) {
    pendingStructureId_ = false;
    if (isIdentifiedType(annotation)) {
        idDepths_.insert(static_cast<unsigned>(containerFlags_.size()));
        if (annotation == kStoryline || annotation == kStructure) pendingStructureId_ = true;
    }
    // Holds the latest annotation at whatever depth, so a nested one replaces the outer type for
    // the decisions of writeSymbolField and startContainer.
    currentFragmentType_ = annotation;
    // These two types steer the bookkeeping above, but their annotation is not written to the
    // stream.
    if (annotation == kNavUnit || annotation == kStructure) return 0;
    return IonWriter::addAnnotation(annotation);
}

int QZCanonicalIonWriter::startContainer(ionsdk::SymbolID field, ION_TYPE type) {
    auto depth = static_cast<unsigned>(containerFlags_.size());
    // True means no id is owed. A container at a marked depth starts as false and is settled when
    // writeSymbolField writes its mvzt_id.
    containerFlags_.push_back(idDepths_.count(depth) == 0);
    if (type == tid_LIST && isIdentifiedListField(field, currentFragmentType_)) {
        // Marks the elements, not the list. A list opened at depth 1 marks depth 2, the stack size
        // at which each of its elements starts.
        idDepths_.insert(depth + 1);
    }
    // One slot per open container, in step with containerFlags_; 0 means no name has been seen
    // yet.
    nameStack_.push_back(0);
    return IonWriter::startContainer(field, type);
}

int QZCanonicalIonWriter::finishContainer() {
    // A container that still owes an id gets one here, while it is open in the Ion writer and its
    // entries are on both stacks, since writeSymbolField uses the top of each.
    if (!containerFlags_.empty() && !containerFlags_.back()) {
        std::string uuid = generateUuidText();
        SymbolID fresh =
            formatSymbolTable_->registerSymbol(uuid.c_str(), static_cast<int>(uuid.size()));
        if (fresh == 0) return 2;
        writeSymbolField(kVztId, fresh);
    }
    if (!containerFlags_.empty()) containerFlags_.pop_back();
    if (!nameStack_.empty()) nameStack_.pop_back();
    if (containerFlags_.empty()) {
        // Back at top level all marks go, so the next value owes an id only if its own annotation
        // asks for one.
        idDepths_.clear();
    } else {
        // Drops the mark made for the children of the container just closed. Closing a list opened
        // at depth 1 shrinks the stack to 1 and erases 2; closing one of its elements leaves 2 in
        // place for the next.
        idDepths_.erase(static_cast<unsigned>(containerFlags_.size()) + 1);
    }
    return IonWriter::finishContainer();
}

int QZCanonicalIonWriter::writeTextFieldName(char const* text) {
    _ion_string name;
    ion_string_assign_cstr(&name, const_cast<char*>(text), static_cast<int32_t>(std::strlen(text)));
    return ionsdk::IonWriter::writeFieldName(&name);
}

// Object ids, references and names take separate paths here, and the name and id paths call this
// method again to write extra fields. Anything else goes out as an ordinary symbol.
int QZCanonicalIonWriter::writeSymbolField(SymbolID const& field, SymbolID const& value) {
    SymbolID const type = currentFragmentType_;
    if (field == kVztId && type != kAuxiliaryData) {
        // The first object id of a storyline or structure is also written as an "id" field, which
        // takes the reference path below and so is an integer. The flag is cleared first so that
        // this happens once per annotation.
        if (pendingStructureId_) {
            pendingStructureId_ = false;
            writeSymbolField(kId, value);
        }
        writeTextFieldName("mvzt_id");
        if (!containerFlags_.empty()) containerFlags_.back() = true;
        SymbolID object = value;
        // A short id, or one that cannot be replaced, keeps its original symbol.
        if (SymbolID canonical = 0; canonicalObjectId(value, canonical) == 0) object = canonical;
        // Works only if the name was stored before the id is written.
        if (!nameStack_.empty() && nameStack_.back() != 0) objectNames_[object] = nameStack_.back();
        if (type == kFont) attachedObjects_.push_back(object);
        // Field 0, because the text name written above already labels this value.
        return writeSymbolValue(0, object);
    }
    if (isReferenceField(field)) {
        referenceIds_.insert(value);
        return writeInt64(field, static_cast<long long>(value)) == 0 ? 0 : kWriteFailed;
    }
    SymbolID nameField = nameFieldOf(type);
    if (nameField != 0 && field == nameField) {
        // Stored before the recursive call, which reads it. A section_name therefore produces an
        // mvzt_id first and then the name itself, the latter unchanged even when the id became a
        // UUID.
        if (!nameStack_.empty()) nameStack_.back() = value;
        writeSymbolField(kVztId, value);
    } else if (type == kDocumentData && field == kReadingOrderName) {
        // Only remembered here; the id written later in the same container is paired with it.
        if (!nameStack_.empty()) nameStack_.back() = value;
    }
    return writeSymbolValue(field, value);
}

int QZCanonicalIonWriter::writePropertyValue(SymbolID const& field, PropertyValue const& value) {
    // Properties above the limit are dropped and reported as success; one equal to the limit is
    // still written.
    if (field > propertyIdLimit_) return 0;
    return IonWriter::writePropertyValue(field, value);
}

int QZCanonicalIonWriter::close(bool withSymbolTable) {
    // The record is a top-level value of its own, so it must precede the close and all containers
    // must be finished by then.
    writeEditingData();
    return IonWriter::close(withSymbolTable);
}

// Calls the base classes explicitly, so that the containers of this record bypass the depth and
// name bookkeeping and receive no ids themselves.
int QZCanonicalIonWriter::writeEditingData() {
    ionsdk::IonWriter::addAnnotation("mvzt_editing_data", 17);
    ionsdk::IonWriter::startContainer(0, tid_STRUCT);
    if (!attachedObjects_.empty()) {
        writeTextFieldName("attached_objects");
        ionsdk::IonWriter::startContainer(0, tid_LIST);
        for (SymbolID id : attachedObjects_) IonWriter::writeSymbolValue(0, id);
        ionsdk::IonWriter::finishContainer();
    }
    writeTextFieldName("name_mvzt_id_map");
    ionsdk::IonWriter::startContainer(0, tid_STRUCT);
    for (auto const& [object, name] : objectNames_) {
        _ion_string* nameText = symbolText(name);
        // Checked before the field name goes out, so a skipped entry leaves no name without a
        // value.
        if (nameText == nullptr) continue;
        ionsdk::IonWriter::writeFieldName(nameText);
        IonWriter::writeSymbolValue(0, object);
    }
    ionsdk::IonWriter::finishContainer();
    writeTextFieldName("position_id_mvzt_id_map");
    ionsdk::IonWriter::startContainer(0, tid_STRUCT);
    for (SymbolID reference : referenceIds_) {
        // The Ion writer keeps the field name until the value is written.
        std::string name = std::to_string(reference);
        writeTextFieldName(name.c_str());
        SymbolID object = reference;
        // Goes through the same cache as the object ids, so a long id already replaced resolves to
        // the UUID it was given.
        if (SymbolID canonical = 0; canonicalObjectId(reference, canonical) == 0) {
            object = canonical;
        }
        IonWriter::writeSymbolValue(0, object);
    }
    ionsdk::IonWriter::finishContainer();
    // The set is ordered, so its last entry is the largest: references 5, 12 and 9 give 12. An
    // empty set has no last entry to read.
    if (!referenceIds_.empty()) {
        writeTextFieldName("last_element_id");
        ionsdk::IonWriter::writeInt64(0, static_cast<long long>(*referenceIds_.rbegin()));
    }
    ionsdk::IonWriter::finishContainer();
    return 0;
}

}  // namespace qzsdk
