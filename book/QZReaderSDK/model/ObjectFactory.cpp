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

#include "model/VZTIdBase.h"
#include "model/VZTObject.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/IBookStorage.h"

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
    (void)out;
    if (!id) return 38;
    // Objects are recreated by id only from a database-backed storage, which this
    // library does not open.
    return 19;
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
