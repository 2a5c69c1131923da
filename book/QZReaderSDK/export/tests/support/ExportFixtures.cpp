// A small book for export tests: model objects over property lists with their own
// dependencies and failures, and the export view of a book made of them.
#include "ExportFixtures.h"

#include "model/ObjectFactory.h"
#include "qzio/InputStreams.h"
#include "qzsdk/ElementNameTable.h"
#include "writers/IonWriter.h"

namespace exporttest {

using namespace qzsdk;

TableBook::TableBook() : strings_(qzds::IStringTable::create()) {
    auto* names = dynamic_cast<ElementNameTable*>(IElementNameTable::qzElementNameTable());
    if (names) table_ = names->clone(&chain_);
}

TableBook::~TableBook() {
    table_.reset();
}

ExportObject::ExportObject(IDigitalBook* book, SymbolID id, SymbolID type)
    : VZTObject(book, std::make_shared<VZTIdBase>(id, book)),
      properties(createNewPropertyList(nullptr)),
      type_(type) {}

int ExportObject::getDependencies(VZTObjectInfoList& out) {
    for (auto const& d : dependencies) out.push_back(std::make_shared<VZTObjectInfo>(*d));
    return 0;
}

int ExportObject::serialize(std::shared_ptr<IonWriter>& writer, bool flag) {
    ++serializations;
    lastFlag = flag;
    if (serializeResult != 0) return serializeResult;
    if (int rc = writer->addAnnotation(type_); rc != 0) return rc;
    if (writer->startContainer(0, tid_STRUCT) != 0) return 20;
    std::shared_ptr<IVZTId> id;
    getVZTId(id);
    SymbolID symbol = 0;
    if (id && id->getSymbol(symbol) == 0 && symbol != 0 &&
        !properties->hasProperty(qzSymbol("vzt_id"), false)) {
        if (int rc = writer->writeSymbolField(qzSymbol("vzt_id"), symbol); rc != 0) return rc;
    }
    if (int rc = writer->writePropertyList(0, properties, false); rc != 0) return rc;
    return writer->finishContainer() == 0 ? 0 : 20;
}

int ExportObject::setProperty(PropertyName name, PropertyValue const& value) {
    if (value.isUnset()) {
        properties->unsetProperty(static_cast<ElementTypeExt>(name), false);
    } else {
        properties->setProperty(static_cast<ElementTypeExt>(name), value);
    }
    return 0;
}

int ExportObject::getProperty(PropertyName name, PropertyValue& out) {
    out = properties->getProperty(static_cast<ElementTypeExt>(name));
    return 0;
}

std::shared_ptr<ExportObject> FakeSource::add(char const* name, SymbolID type) {
    return addObject(book_.symbol(name), type);
}

std::shared_ptr<ExportObject> FakeSource::addObject(SymbolID id, SymbolID type) {
    auto object = std::make_shared<ExportObject>(&book_, id, type);
    objects[{type, id}] = object;
    return object;
}

void FakeSource::addMetadataAndDocumentData() {
    metadata = std::make_shared<ExportObject>(&book_, qzSymbol("metadata"), qzSymbol("metadata"));
    documentData = std::make_shared<ExportObject>(&book_, qzSymbol("document_data"),
                                                  qzSymbol("document_data"));
}

int FakeSource::getObject(std::shared_ptr<VZTObjectInfo> const& key,
                          std::shared_ptr<IVZTObject>& out) {
    auto found = objects.find({key->type, key->id});
    if (found == objects.end()) return 13;
    out = found->second;
    return 0;
}

int FakeSource::getContentFeatures(std::shared_ptr<IVZTObject>& out) {
    out = contentFeatures;
    return 0;
}

int FakeSource::getMetadata(std::shared_ptr<IVZTObject>& out) {
    out = metadata;
    return 0;
}

int FakeSource::writeCategorisedMetadata(std::shared_ptr<IonWriter>& writer) {
    if (categorised.empty()) return 0;
    writer->addAnnotation(qzSymbol("book_metadata"));
    writer->startContainer(0, tid_STRUCT);
    for (auto const& [key, value] : categorised) {
        writer->writeInt64(book_.symbol(key.c_str()), value);
    }
    return writer->finishContainer() == 0 ? 0 : 20;
}

int FakeSource::getCoverImage(SymbolID& out) {
    if (coverImage == 0) return 13;
    out = coverImage;
    return 0;
}

int FakeSource::getDocumentData(std::shared_ptr<IVZTObject>& out) {
    out = documentData;
    return 0;
}

int FakeSource::getReadingOrderSections(std::vector<std::vector<SymbolID>>& out) {
    out = readingOrders;
    return 0;
}

int FakeSource::getEmbeddedFonts(std::vector<std::shared_ptr<IVZTObject>>& out) {
    out.assign(fonts.begin(), fonts.end());
    return 0;
}

int FakeSource::getBookNavigation(std::shared_ptr<IVZTObject>& out) {
    if (!bookNavigation) return 13;
    out = bookNavigation;
    return 0;
}

int FakeSource::getSectionNavigation(std::shared_ptr<IVZTObject>& out) {
    if (!sectionNavigation) return 13;
    out = sectionNavigation;
    return 0;
}

int FakeSource::generateID(char const* prefix, std::shared_ptr<IVZTId>& out) {
    std::string text = std::string(prefix) + std::to_string(++nextId_);
    out = std::make_shared<VZTIdBase>(book_.symbol(text.c_str()), &book_);
    return 0;
}

int FakeSource::getTemplateStructures(IVZTObject& section,
                                      std::vector<std::shared_ptr<IVZTObject>>& out) {
    auto& list = templates[&section];
    out.assign(list.begin(), list.end());
    return 0;
}

int FakeSource::getOwnStructure(IVZTObject& owner, std::shared_ptr<IVZTObject>& out) {
    auto found = ownStructure.find(&owner);
    if (found == ownStructure.end()) return 1;
    out = found->second;
    return 0;
}

int FakeSource::getDescendants(IVZTObject& structure,
                               std::vector<std::shared_ptr<IVZTObject>>& out) {
    std::vector<IVZTObject*> stack{&structure};
    while (!stack.empty()) {
        IVZTObject* at = stack.back();
        stack.pop_back();
        for (auto const& child : children[at]) {
            out.push_back(child);
            stack.push_back(child.get());
        }
    }
    return 0;
}

bool FakeSource::keepsStructuresInline(IVZTObject& storyLine) {
    return inlineStructures.count(&storyLine) != 0;
}

int FakeSource::openResource(qzds::ImmutableString const& location,
                             std::shared_ptr<qzio::__ISimpleIStream>& out) {
    std::string where(location.cstring() ? location.cstring() : "");
    auto found = resourceBytes.find(where);
    if (found == resourceBytes.end()) return 13;
    opened.push_back(where);
    out = std::make_shared<qzio::__SimpleIStream_Buffer>(
        reinterpret_cast<unsigned char const*>(found->second.data()),
        static_cast<unsigned>(found->second.size()), true);
    return 0;
}

int FakeSource::openTile(IVZTObject&, int row, int column,
                         std::shared_ptr<qzio::__ISimpleIStream>& out) {
    std::string bytes = "tile" + std::to_string(row) + std::to_string(column);
    out = std::make_shared<qzio::__SimpleIStream_Buffer>(
        reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()),
        true);
    return 0;
}

}  // namespace exporttest
