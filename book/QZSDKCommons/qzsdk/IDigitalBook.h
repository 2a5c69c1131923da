// The book as its clients and its model objects reach it: the digital book, its typed
// content access and the styles that property lists consult. The document model
// implements these interfaces; operations a book does not offer answer 15.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qzds/StringTable.h"
#include "qzio/FileUtils.h"
#include "qzsdk/Condition.h"
#include "qzsdk/SymbolIDs.h"

namespace ionsdk {
class IonReaderPool;
}

namespace qzsdk {

class __PropertyList;
class __GradientDefinition;
class __TextBlock;
class AnchorRecord;
class BookNotifier;
class ComponentLayoutImpl;
class EmbeddedFontRecord;
class IAuxiliaryData;
class IBookNavigationInfo;
class IBookPositionInfo;
class IBookStorage;
class ICategorisedMetadata;
class IComponent;
class IContentFeatures;
class IContentIterator;
class IDBStorage;
class IDocSection;
class IDocumentData;
class IEContent;
class IEmbeddedFont;
class IMetadata;
class IPathBundle;
class IReadingOrder;
class IResource;
class IRubyContent;
class ISearchManager;
class ISectionMetadata;
class IStoryLine;
class IStructure;
class ISymbolTable;
class IVersionInfoProvider;
class IVZTObject;
class IWordIterator;
class ObjectCache;
class ObjectFactory;
class Position;
class PreviewImages;
class ReadingOrderWrapper;
class SymbolManager;
class VZTIdBase;
class VZTObjectInfo;

class IStyle {
  public:
    virtual ~IStyle() = default;
    virtual std::shared_ptr<IStyle> duplicate() const { return nullptr; }
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
};

using ConditionContextPtr = std::shared_ptr<ICondition::IConditionContext>;

// Typed access to the model objects of one open book. Results: 0, 2 for a null id, 13
// when nothing is found, 15 when the content does not offer the operation; out-parameters
// are set only on success.
class IBookContent {
  public:
    virtual ~IBookContent() = default;

    virtual int getDocumentData(std::shared_ptr<IDocumentData>& out) { return unsupported(out); }
    virtual int getDefaultReadingOrder(std::shared_ptr<IReadingOrder>& out) { return unsupported(out); }
    virtual unsigned getReadingOrderCount() { return 0; }
    virtual int getReadingOrderAt(unsigned index, std::shared_ptr<IReadingOrder>& out) {
        (void)index;
        return unsupported(out);
    }
    virtual int getReadingOrder(SymbolID name, std::shared_ptr<IReadingOrder>& out) {
        (void)name;
        return unsupported(out);
    }
    virtual int addReadingOrder(int index, std::shared_ptr<ReadingOrderWrapper> const& order) {
        (void)index;
        return unsupported(order);
    }
    virtual int removeReadingOrder(SymbolID name) {
        (void)name;
        return 15;
    }
    virtual int getDocSection(std::shared_ptr<IDocSection>& out, SymbolID id) {
        return getDocSection(out, id, false);
    }
    virtual int getStoryLine(std::shared_ptr<IStoryLine>& out, SymbolID id) {
        return getStoryLine(out, id, false);
    }
    virtual int getRubyContent(std::shared_ptr<IRubyContent>& out, SymbolID id, bool* fromCache) {
        return getRubyContent(out, id, fromCache, false);
    }
    virtual int getStyle(std::shared_ptr<IStyle>& out, SymbolID id) { return getStyle(id, out); }
    virtual int getEmbeddedFont(std::shared_ptr<IEmbeddedFont>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getStyleProperties(std::shared_ptr<__PropertyList>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getComponentLayout(std::shared_ptr<ComponentLayoutImpl>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getComponent(std::shared_ptr<IComponent>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getResource(std::shared_ptr<IResource>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int findResourceByLocation(SymbolID& out, char const* location) {
        (void)out, (void)location;
        return 15;
    }
    virtual int lookupSymbol(SymbolID& out, char const* text) {
        (void)out, (void)text;
        return 15;
    }
    virtual int getGradient(std::shared_ptr<__GradientDefinition>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getEmbeddedFontRecords(std::vector<EmbeddedFontRecord> const*& out) {
        (void)out;
        return 15;
    }
    virtual int getObjectIdsOfType(SymbolID type, std::vector<std::string>& out) {
        (void)type, (void)out;
        return 15;
    }
    virtual int getResourceIds(std::vector<SymbolID>& out) {
        (void)out;
        return 15;
    }
    virtual int getAnchorRecord(SymbolID anchor, AnchorRecord& out) {
        (void)anchor, (void)out;
        return 15;
    }
    virtual int getSectionForPosition(Position const& position, SymbolID& section) {
        (void)position, (void)section;
        return 15;
    }
    virtual int getSectionMetadata(SymbolID id, std::shared_ptr<ISectionMetadata>& out) {
        (void)id;
        return unsupported(out);
    }
    virtual int getAuxiliaryDataFor(SymbolID object, std::shared_ptr<IAuxiliaryData>& out) {
        (void)object;
        return unsupported(out);
    }
    virtual int getOrCreateAuxiliaryDataFor(SymbolID object, std::shared_ptr<IAuxiliaryData>& out) {
        (void)object;
        return unsupported(out);
    }
    virtual int getAuxiliaryData(std::shared_ptr<IAuxiliaryData>& out, SymbolID id, SymbolID owner) {
        (void)id, (void)owner;
        return unsupported(out);
    }
    virtual int getStructure(std::shared_ptr<IStructure>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getPreviewImages(SymbolID section, SymbolID orientation,
                                 std::shared_ptr<PreviewImages>& out) {
        (void)section, (void)orientation;
        return unsupported(out);
    }
    virtual int createDocumentWordIterator(std::shared_ptr<IReadingOrder> order,
                                           std::shared_ptr<IWordIterator>& out, int option,
                                           ConditionContextPtr context) {
        (void)order, (void)option, (void)context;
        return unsupported(out);
    }
    virtual int createICUWordIterator(std::shared_ptr<IStructure> structure, int option,
                                      std::shared_ptr<IWordIterator>& out) {
        (void)structure, (void)option;
        return unsupported(out);
    }
    virtual int createContentIterator(std::shared_ptr<IReadingOrder> order,
                                      std::shared_ptr<IContentIterator>& out,
                                      ConditionContextPtr context, bool option) {
        (void)order, (void)context, (void)option;
        return unsupported(out);
    }
    virtual int createContentIterator(std::vector<SymbolID> const& sections,
                                      std::shared_ptr<IContentIterator>& out,
                                      ConditionContextPtr context, bool option) {
        (void)sections, (void)context, (void)option;
        return unsupported(out);
    }
    virtual SymbolID registerSymbol(char const* text, int length) {
        (void)text, (void)length;
        return 0;
    }
    virtual int getPathBundle(SymbolID id, std::shared_ptr<IPathBundle>& out) {
        (void)id;
        return unsupported(out);
    }
    // The index of the first reading order that lists the section; 13 when none does.
    virtual int findReadingOrderOfSection(SymbolID section, unsigned& index) {
        (void)section, (void)index;
        return 15;
    }
    // -1 when no reading order has the name.
    virtual int indexOfReadingOrder(SymbolID name) {
        (void)name;
        return -1;
    }
    virtual int getAllSectionIds(std::vector<SymbolID>& out) {
        (void)out;
        return 15;
    }
    virtual int getTextBlock(std::shared_ptr<__TextBlock>& out, SymbolID id) {
        (void)id;
        return unsupported(out);
    }
    virtual int getDocSection(std::shared_ptr<IDocSection>& out, SymbolID id, bool noCache) {
        (void)id, (void)noCache;
        return unsupported(out);
    }
    virtual int getStoryLine(std::shared_ptr<IStoryLine>& out, SymbolID id, bool noCache) {
        (void)id, (void)noCache;
        return unsupported(out);
    }
    virtual int getRubyContent(std::shared_ptr<IRubyContent>& out, SymbolID id, bool* fromCache,
                               bool noCache) {
        (void)id, (void)fromCache, (void)noCache;
        return unsupported(out);
    }

    // The style of that id with the arguments in their earlier order; new code calls
    // getStyle(out, id).
    virtual int getStyle(SymbolID id, std::shared_ptr<IStyle>& out) {
        (void)id;
        return unsupported(out);
    }

  private:
    template <class T>
    static int unsupported(T const&) {
        return 15;
    }
};

// The one object through which clients and model objects reach an open book.
class IDigitalBook {
  public:
    virtual ~IDigitalBook() = default;
    virtual int getBookMetadata(std::shared_ptr<IMetadata>& out) = 0;
    virtual int getCategorisedMetadata(char const* category,
                                       std::shared_ptr<ICategorisedMetadata>& out) = 0;
    // 1 when the book has no storage.
    virtual int getBookStorage(std::shared_ptr<IBookStorage>& out) = 0;
    virtual int getBookContent(std::shared_ptr<IBookContent>& out) = 0;
    // 1 when the book has none.
    virtual int getBookPositionInfo(std::shared_ptr<IBookPositionInfo>& out) = 0;
    virtual int getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>& out) = 0;
    virtual ISymbolTable* getSymbolTable() = 0;
    virtual qzds::IStringTable* getStringTable() = 0;
    virtual char const* getBookDirectory() { return ""; }
    virtual char const* getBookFileName() { return ""; }
    // Joins the book's directory and the name into `out` (2048 bytes).
    virtual void makeCompleteFileName(char* out, char const* name) {
        qzio::FileSystemUtils::makeCompleteFileName(out, getBookDirectory(), name);
    }
    virtual int attachContainer(char const* path) {
        (void)path;
        return 15;
    }
    virtual int isNewContainerId(char const* containerId) {
        (void)containerId;
        return 15;
    }
    virtual int getContainerEntities(std::vector<qzds::ImmutableString>& out, SymbolID id,
                                     int selector) {
        (void)out, (void)id, (void)selector;
        return 15;
    }
    // 1 while the named resource is not available yet (and for a null name), 0 once it is;
    // a book that holds all its resources has every one available.
    virtual int getResourceState(char const* name) { return name == nullptr ? 1 : 0; }
    virtual int getResourceLocation(qzds::ImmutableString& out, SymbolID resource) {
        (void)out, (void)resource;
        return 15;
    }
    virtual int getObjectFactory(std::shared_ptr<ObjectFactory>& out) {
        (void)out;
        return 15;
    }
    virtual int getBookNotifier(std::shared_ptr<BookNotifier>& out) {
        (void)out;
        return 15;
    }
    virtual int setSupportedFeatures(std::shared_ptr<IContentFeatures> const& features,
                                     std::vector<qzds::ImmutableString> const& namespaces,
                                     std::shared_ptr<IVersionInfoProvider> const& provider) {
        (void)features, (void)namespaces, (void)provider;
        return 15;
    }
    virtual int getContentFeatures(std::shared_ptr<IContentFeatures>& out) {
        (void)out;
        return 15;
    }
    virtual int save(int binary) {
        (void)binary;
        return 15;
    }
    virtual int exportToDatabase(std::shared_ptr<IDBStorage> const& target, bool copyResources,
                                 bool binary) {
        (void)target, (void)copyResources, (void)binary;
        return 15;
    }
    virtual int exportCanonical(char const* path, int copyResources) {
        (void)path, (void)copyResources;
        return 15;
    }
    virtual int exportWithIntegerIds(char const* path, int copyResources) {
        (void)path, (void)copyResources;
        return 15;
    }
    virtual int countUnreferencedFragments(int& count) {
        (void)count;
        return 15;
    }
    virtual int collectGarbage(std::vector<std::string> const& keep) {
        (void)keep;
        return 15;
    }
    virtual int markDeleted(std::shared_ptr<IVZTObject> const& object, bool withDependencies) {
        (void)object, (void)withDependencies;
        return 15;
    }
    virtual int purgeObjectCache(int mode) {
        (void)mode;
        return 15;
    }
    virtual void visitObjectCache() {}
    virtual int saveAs(std::shared_ptr<IDBStorage> const& target) {
        (void)target;
        return 15;
    }
    virtual int copyTo(std::shared_ptr<IDBStorage> const& target, bool adopt, int mode) {
        (void)target, (void)adopt, (void)mode;
        return 15;
    }
    virtual bool isSaved() { return false; }
    virtual int beginStaging() { return 15; }
    virtual int saveKeepingCache(int binary) {
        (void)binary;
        return 15;
    }
    virtual int discardStaging() { return 15; }
    virtual bool isLocalDatabaseBook() { return false; }
    virtual int validate(unsigned flags) {
        (void)flags;
        return 15;
    }
    virtual int getInteractiveContent(std::shared_ptr<IEContent>& out) {
        (void)out;
        return 15;
    }
    virtual int checkpoint() { return 15; }
    virtual int getObjectById(std::shared_ptr<VZTIdBase> const& id, std::shared_ptr<IVZTObject>& out) {
        (void)id, (void)out;
        return 15;
    }
    virtual int getSearchManager(std::shared_ptr<ISearchManager>& out) {
        (void)out;
        return 15;
    }
    virtual int getDatabaseStorage(std::shared_ptr<IDBStorage>& out) {
        (void)out;
        return 15;
    }
    virtual ConditionContextPtr getConditionContext() { return nullptr; }
    virtual int setConditionContext(ConditionContextPtr const& context) {
        (void)context;
        return 15;
    }
    virtual int saveObjects(std::vector<SymbolID> const& ids, int binary) {
        (void)ids, (void)binary;
        return 15;
    }
    virtual int saveObjects(std::vector<SymbolID> const& ids, std::vector<std::string> const& names,
                            int binary) {
        (void)ids, (void)names, (void)binary;
        return 15;
    }
    virtual int findFragmentsOfType(SymbolID type) {
        (void)type;
        return 15;
    }
    // The reader pool every stream parser of the book takes; null when there is none.
    virtual ionsdk::IonReaderPool* getIonReaderPool() { return nullptr; }
    virtual std::string getName() { return {}; }

    // Reached through the interface by the model objects and the fragment readers.
    // The object cache of an editable book; 1 when the book has none.
    virtual int getObjectCache(std::shared_ptr<ObjectCache>& out) {
        (void)out;
        return 1;
    }
    // The next element id of the book's counter; 0 with the id.
    virtual int nextElementId(unsigned& out) {
        (void)out;
        return 15;
    }
    virtual SymbolManager* getSymbolManager() { return nullptr; }
    // The client's registry of supported fragment versions; may be empty.
    virtual std::shared_ptr<IVersionInfoProvider> getVersionInfoProvider() { return nullptr; }
    // Adds a reading order (name, title, section ids) to the book's content.
    virtual void addReadingOrder(SymbolID name, qzds::ImmutableString const& title,
                                 std::vector<SymbolID> const& sections) {
        (void)name, (void)title, (void)sections;
    }
    // Records that resources named `resource` are found under `location`.
    virtual int addResourceLocation(SymbolID resource, char const* location) {
        (void)resource, (void)location;
        return 15;
    }
    // The model object of a key; 13 when the book has none.
    virtual int getObject(std::shared_ptr<VZTObjectInfo> const& info,
                          std::shared_ptr<IVZTObject>& out) {
        (void)info, (void)out;
        return 15;
    }
    // The name of the container that holds a resource's data; non-zero when the resource or
    // its container cannot be found.
    virtual int getResourceContainerName(qzds::ImmutableString& out, SymbolID resource) {
        (void)out, (void)resource;
        return 15;
    }
    // 1 when the book's storage has no container of that name, or for a null name; else 0.
    virtual int isContainerMissing(char const* name) { return name == nullptr ? 1 : 0; }
};

}  // namespace qzsdk
