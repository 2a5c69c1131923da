// Creates new, empty model objects of a book with fresh ids, auxiliary data for owners and
// stored resources. The digital book owns one factory and hands it out.
#include "model/ObjectFactory.h"

#include "model/Anchor.h"
#include "model/AuxiliaryData.h"
#include "model/CategorisedMetadata.h"
#include "model/ConditionalNavigationGroupUnit.h"
#include "model/DocSection.h"
#include "model/EmbeddedFont.h"
#include "model/EmbeddedFontRecord.h"
#include "model/LayoutImpl.h"
#include "model/PathBundle.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/Style.h"
#include "model/NavigationContainer.h"
#include "model/NavigationUnit.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/PropertyList.h"

#include "fragments/AnchorCreator.h"
#include "fragments/AuxiliaryDataCreator.h"
#include "fragments/FontCreator.h"
#include "fragments/PathBundleCreator.h"
#include "fragments/ResourceCreator.h"
#include "fragments/SectionCreator.h"
#include "fragments/StructureCreator.h"
#include "fragments/StyleCreator.h"
#include "model/VZTIdBase.h"
#include "model/VZTObject.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

ObjectFactory::ObjectFactory(IDigitalBook* book) : book_(book), generator_(book) {}

int ObjectFactory::newId(char const* prefix, std::shared_ptr<IVZTId>& out) {
    std::string text;
    int rc = generator_.generateID(prefix, text);
    if (rc != 0) return rc;
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    if (!table) return 50;
    SymbolID symbol = table->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    if (symbol == 0) return 50;
    out = std::make_shared<VZTIdBase>(symbol, book_);
    return 0;
}

SymbolID ObjectFactory::newIdSymbol(char const* prefix) {
    std::shared_ptr<IVZTId> id;
    SymbolID symbol = 0;
    if (newId(prefix, id) == 0) id->getSymbol(symbol);
    return symbol;
}

qzds::IStringTable* ObjectFactory::createStringTable() {
    return qzds::IStringTable::createNewStringTable();
}

int ObjectFactory::storeNewResource(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                    std::string& name) {
    std::shared_ptr<IVZTId> id;
    int rc = newId("rsrc", id);
    if (rc != 0) return rc;
    std::string text;
    id->toString(text);
    rc = storeResource(stream, text.c_str());
    if (rc == 0) name = text;
    return rc;
}

int ObjectFactory::storeResource(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                 char const* name) {
    std::shared_ptr<IBookStorage> storage;
    int rc = book_ ? book_->getBookStorage(storage) : 1;
    if (rc != 0) return rc;
    if (!storage) return 1;
    return storage->putResourceStream(stream, name);
}

int ObjectFactory::createObjectById(std::shared_ptr<IVZTId> const& id,
                                    std::shared_ptr<IVZTObject>& out) {
    std::string text;
    if (id) id->toString(text);
    if (!book_ || text.empty()) return 38;
    std::shared_ptr<IDBStorage> database;
    if (int rc = book_->getDatabaseStorage(database); rc != 0) return rc;
    std::vector<std::string> types;
    if (int rc = database->getPropertyValues(text.c_str(), 1, types); rc != 0) {
        return dbStorageResultToError(rc);
    }
    if (types.size() != 1) return 25;
    ISymbolTable* table = book_->getSymbolTable();
    if (!table) return 1;
    SymbolID type =
        table->registerSymbol(types.front().c_str(), static_cast<int>(types.front().size()));
    return createObjectOfType(type, text, out);
}

int ObjectFactory::createObjectOfType(SymbolID type, std::string const& text,
                                      std::shared_ptr<IVZTObject>& out) {
    std::shared_ptr<IBookContent> content;
    if (int rc = book_->getBookContent(content); rc != 0) return rc;
    std::shared_ptr<IBookStorage> storage;
    if (int rc = book_->getBookStorage(storage); rc != 0) return rc;
    if (!storage) return 1;
    std::shared_ptr<IObjectStream> object;
    if (int rc = storage->getObjectStreamByName(object, text.c_str()); rc != 0) return rc;
    if (!object) return 13;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (int rc = object->getStream(stream); rc != 0) return rc;
    ISymbolTable* table = book_->getSymbolTable();
    int const length = static_cast<int>(text.size());
    SymbolID const id = table->stringToSymbol(text.c_str(), length);
    std::shared_ptr<IVZTObject> built;
    if (type == qzSymbol("style")) {
        auto list = createNewPropertyList(book_);
        if (int rc = StyleCreator(book_).readStyle(stream, list, nullptr); rc != 0) return rc;
        built = std::make_shared<Style>(table->registerSymbol(text.c_str(), length), list, book_);
    } else if (type == qzSymbol("external_resource")) {
        std::shared_ptr<IResource> resource;
        ResourceCreator(book_).createResource(resource, stream, nullptr);
        built = resource;
    } else if (type == qzSymbol("storyline")) {
        std::shared_ptr<IStoryLine> story;
        StoryLineCreator(book_).createStoryLine(stream, story, VZTObjectInfo(id, type), nullptr);
        built = story;
    } else if (type == qzSymbol("section")) {
        std::shared_ptr<IDocSection> section;
        SectionCreator(book_).createDocSection(section, stream, VZTObjectInfo(id, type), nullptr);
        built = section;
    } else if (type == qzSymbol("font")) {
        EmbeddedFontRecord record;
        FontCreator(book_).createEmbeddedFont(record, stream);
        built = std::make_shared<EmbeddedFont>(table->registerSymbol(text.c_str(), length),
                                               createNewPropertyList(book_), record, book_);
    } else if (type == qzSymbol("anchor")) {
        std::shared_ptr<IAnchor> anchor;
        AnchorCreator(book_).createAnchor(stream, anchor, nullptr);
        built = std::dynamic_pointer_cast<IVZTObject>(anchor);
    } else if (type == qzSymbol("auxiliary_data")) {
        std::shared_ptr<IAuxiliaryData> data;
        AuxiliaryDataCreator(book_).createAuxiliaryData(0, stream, data);
        built = data;
    } else if (type == qzSymbol("structure")) {
        std::shared_ptr<IStructure> structure;
        StructureCreator(book_).createStructure(stream, structure, VZTObjectInfo(id, type),
                                                nullptr);
        built = structure;
    } else if (type == qzSymbol("path_bundle")) {
        std::shared_ptr<IPathBundle> bundle;
        PathBundleCreator(book_).createPathBundle(stream, bundle, nullptr);
        built = bundle;
    }
    if (!built) return 13;
    out = built;
    return 0;
}

std::shared_ptr<IStructure> ObjectFactory::createStructure() {
    return std::make_shared<Structure>(book_, newIdSymbol("i"));
}

int ObjectFactory::createStoryLine(std::shared_ptr<IStoryLine>& out, bool inlineStructures) {
    out = std::make_shared<StoryLine>(book_, newIdSymbol("l"), inlineStructures);
    return 0;
}

int ObjectFactory::createRubyContent(std::shared_ptr<IRubyContent>& out, bool inlineStructures) {
    out = std::make_shared<RubyContent>(book_, newIdSymbol("b"), inlineStructures);
    return 0;
}

int ObjectFactory::createAnchor(std::shared_ptr<IAnchor>& out) {
    out = std::make_shared<Anchor>(newIdSymbol("a"), createNewPropertyList(book_), book_);
    return 0;
}

int ObjectFactory::createAuxiliaryDataFor(std::shared_ptr<IVZTObject> const& owner,
                                          std::shared_ptr<IAuxiliaryData>& out) {
    if (!owner) return 17;
    std::shared_ptr<IVZTId> ownerId;
    SymbolID ownerSymbol = 0;
    if (owner->getVZTId(ownerId) == 0 && ownerId) ownerId->getSymbol(ownerSymbol);
    int rc = createAuxiliaryData(ownerSymbol, out, true);
    if (rc != 0) return rc;
    SymbolID dataSymbol = 0;
    auxiliaryDataSymbol(out, dataSymbol);
    // The owner names only the new data, whatever it named before.
    owner->setProperty(qzSymbol("auxiliary_data"), PropertyValue::fromBookSymbol(dataSymbol));
    return rc;
}

int ObjectFactory::createLayout(std::shared_ptr<LayoutImpl>& out) {
    out = std::make_shared<LayoutImpl>(book_, newIdSymbol("t"));
    return 0;
}

int ObjectFactory::createDocSection(std::shared_ptr<IDocSection>& out) {
    out = std::make_shared<DocSection>(book_, newIdSymbol("c"));
    return 0;
}

int ObjectFactory::createReadingOrder(qzds::ImmutableString const& name,
                                      std::shared_ptr<ReadingOrderWrapper>& out) {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    SymbolID symbol = 0;
    if (name.length() > 0 && name.cstring() && table) {
        symbol = table->registerSymbol(name.cstring(), static_cast<int>(name.length()));
    } else {
        symbol = newIdSymbol("r");
    }
    out = std::make_shared<ReadingOrderWrapper>(symbol, qzds::ImmutableString(),
                                                std::vector<SymbolID>{});
    return 0;
}

int ObjectFactory::createResource(std::shared_ptr<IResource>& out, char const* name) {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    SymbolID symbol = name && *name && table ? table->registerSymbol(name, -1) : newIdSymbol("e");
    out = std::make_shared<Resource>(symbol, createNewPropertyList(book_), book_);
    return 0;
}

int ObjectFactory::createEmbeddedFont(std::shared_ptr<IEmbeddedFont>& out) {
    out = std::make_shared<EmbeddedFont>(newIdSymbol("f"), createNewPropertyList(book_), book_);
    return 0;
}

int ObjectFactory::createEmbeddedFont(EmbeddedFontRecord const& record,
                                      std::shared_ptr<IEmbeddedFont>& out) {
    out = std::make_shared<EmbeddedFont>(newIdSymbol("f"), createNewPropertyList(book_), record,
                                         book_);
    return 0;
}

int ObjectFactory::createStyle(std::shared_ptr<IStyle>& out) {
    out = std::make_shared<Style>(newIdSymbol("s"), createNewPropertyList(book_), book_);
    return 0;
}

int ObjectFactory::createCategorisedMetadatum(std::shared_ptr<ICategorisedMetadatum>& out,
                                              char const* key, PropertyValue const& value) {
    qzds::IStringTable* strings = book_ ? book_->getStringTable() : nullptr;
    if (!key || !strings) return 17;
    auto metadatum = std::make_shared<__Metadatum>();
    metadatum->key = strings->registerString(key, -1);
    metadatum->value = value;
    out = std::make_shared<CategorisedMetadatum>(metadatum);
    return 0;
}
int ObjectFactory::createAuxiliaryData(std::shared_ptr<IAuxiliaryData>& out) {
    return createAuxiliaryData(SymbolID{0}, out, true);
}
int ObjectFactory::createAuxiliaryData(SymbolID const& owner, std::shared_ptr<IAuxiliaryData>& out,
                                       bool fresh) {
    SymbolID id = fresh ? newIdSymbol("d") : derivedAuxiliaryDataId(book_, owner);
    if (id == 0) return 1;
    return createAuxiliaryData(id, owner, out);
}
int ObjectFactory::createAuxiliaryData(SymbolID const& id, SymbolID const& owner,
                                       std::shared_ptr<IAuxiliaryData>& out) {
    if (id == 0) return 1;
    auto data = std::make_shared<AuxiliaryData>(book_, owner);
    data->setVZTId(std::make_shared<VZTIdBase>(id, book_));
    out = data;
    return 0;
}
int ObjectFactory::createNavigationContainer(std::shared_ptr<INavigationContainer>& out,
                                             SymbolID type) {
    auto container = std::make_shared<__NavigationContainer>(book_, newIdSymbol("n"));
    container->setProperty(qzSymbol("nav_type"), PropertyValue::fromSymbol(type));
    out = container;
    return 0;
}
int ObjectFactory::createNavigationUnit(std::shared_ptr<INavigationUnit>& out,
                                        Position const& target) {
    auto unit = std::make_shared<__NavigationUnit>(book_);
    unit->setTargetPosition(target);
    out = unit;
    return 0;
}
int ObjectFactory::createConditionalNavigationGroupUnit(
    std::shared_ptr<IConditionalNavigationGroupUnit>& out) {
    out = std::make_shared<__ConditionalNavigationGroupUnit>();
    return 0;
}
int ObjectFactory::createConditionalNavigationGroupUnitEntry(
    std::shared_ptr<IConditionalNavigationGroupUnitEntry>& out) {
    out = std::make_shared<__ConditionalNavigationGroupUnitEntry>();
    return 0;
}
int ObjectFactory::createPathBundle(std::shared_ptr<IPathBundle>& out) {
    out = std::make_shared<PathBundle>(book_, newIdSymbol("p"));
    return 0;
}

}  // namespace qzsdk
