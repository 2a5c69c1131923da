// Interactive elements of a database book (videos, audio clips, buttons, scrollable areas,
// slide shows, web views): created with new ids, found in the book's element cache or read
// from its database, and committed back as fragments holding each element's Ion text.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "content/CoreDeserializer.h"
#include "content/CoreSerializer.h"
#include "content/ICoreObjectFactory.h"
#include "model/CoreObject.h"
#include "model/IDGenerator.h"
#include "qzsdk/CorePropertyList.h"

namespace ionsdk {
class SymbolTable;
}

namespace qzsdk {

class ICoreStorage;
class IEContent;
class ObjectCache;

// The element vocabulary: one table for the process, ids 10 to 126 in a fixed order.
ionsdk::SymbolTable* interactiveElementSymbols();

// What a book that has a database shares with its elements: the storage and the cache.
class SDKCoordinator {
  public:
    // The cache is the book's own when given, else a new one.
    explicit SDKCoordinator(std::shared_ptr<ICoreStorage> storage,
                            std::shared_ptr<ObjectCache> cache = nullptr);
    virtual ~SDKCoordinator() = default;
    int getStorage(std::shared_ptr<ICoreStorage>& out);
    int setStorage(std::shared_ptr<ICoreStorage> const& storage);
    int getObjectCache(std::shared_ptr<ObjectCache>& out);

  private:
    std::mutex mutex_;
    std::shared_ptr<ICoreStorage> storage_;
    std::shared_ptr<ObjectCache> cache_;
};

class IInteractiveElement : public virtual ICoreObject {
  public:
    virtual int setProperty(PropertyName name, PropertyValue const& value) = 0;
    // 13 when absent.
    virtual int getProperty(PropertyName name, PropertyValue& out) = 0;
    virtual int getPropertyList(std::shared_ptr<CorePropertyList>& out) = 0;
    virtual IEContent* getContent() = 0;
};

class InteractiveElement : public IInteractiveElement,
                           public CoreObject,
                           public std::enable_shared_from_this<InteractiveElement> {
  public:
    InteractiveElement(IEContent* content, std::shared_ptr<ICoreObjectType> type,
                       std::shared_ptr<ICoreObjectID> id,
                       std::shared_ptr<CorePropertyList> properties);
    // Marks the element changed and caches it; 1 without a cache.
    int addToObjectCache() override;
    // Forgets pending changes; 13 when it was not cached.
    int removeFromObjectCache() override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    int getPropertyList(std::shared_ptr<CorePropertyList>& out) override;
    IEContent* getContent() override { return content_; }

  private:
    IEContent* content_;
};

class IESDKFactory : public ICoreObjectFactory {
  public:
    explicit IESDKFactory(IEContent* content) : content_(content) {}
    int createObject(std::shared_ptr<ICoreObjectType> const& type,
                     std::shared_ptr<ICoreObjectID> const& id,
                     std::shared_ptr<ICoreObject>& out) override;
    int createObject(std::shared_ptr<ICoreObjectType> const& type,
                     std::shared_ptr<ICoreObjectID> const& id,
                     std::shared_ptr<CorePropertyList> const& properties,
                     std::shared_ptr<ICoreObject>& out) override;

  private:
    IEContent* content_;
};

// Writes every element annotated with its kind's name.
class IESerializer : public CoreSerializer {
  public:
    using CoreSerializer::CoreSerializer;
    int serialize(std::shared_ptr<ICoreObject> const& object,
                  std::shared_ptr<qzio::__ISimpleOStream>& stream) override;
};

class IEDeserializer : public CoreDeserializer {
  public:
    using CoreDeserializer::CoreDeserializer;
};

// A content of core objects, as its users see it, in the order of its operations.
class ICoreDigitalContent {
  public:
    virtual ~ICoreDigitalContent() = default;
    virtual int getObjectTypes(std::vector<std::shared_ptr<ICoreObjectType>>& out) = 0;
    virtual int getFactory(std::shared_ptr<IESDKFactory>& out) = 0;
    virtual int getSerializer(std::shared_ptr<IESerializer>& out) = 0;
    virtual int getDeserializer(std::shared_ptr<IEDeserializer>& out) = 0;
    virtual int getNamespace(std::string& out) = 0;
    virtual int createObject(SymbolID kind, std::shared_ptr<IInteractiveElement>& out) = 0;
    virtual int getObject(std::shared_ptr<ICoreObjectID> const& id,
                          std::shared_ptr<IInteractiveElement>& out) = 0;
    virtual int commit(bool purge) = 0;
    virtual int getStringTable(std::shared_ptr<qzds::IStringTable>& out) = 0;
    virtual int getObjectCache(std::shared_ptr<ObjectCache>& out) = 0;
};

// The interactive-element content of a book.
class IIEContent : public ICoreDigitalContent {};

class IEContent : public IIEContent {
  public:
    static constexpr char kNamespace[] = "iesdk";

    // Builds a book's element content; `out` holds it from the kinds' registration on.
    static int create(std::shared_ptr<SDKCoordinator> const& coordinator,
                      std::shared_ptr<IEContent>& out);
    ~IEContent() override = default;

    int getObjectTypes(std::vector<std::shared_ptr<ICoreObjectType>>& out) override;
    int getFactory(std::shared_ptr<IESDKFactory>& out) override;
    int getSerializer(std::shared_ptr<IESerializer>& out) override;
    int getDeserializer(std::shared_ptr<IEDeserializer>& out) override;
    int getNamespace(std::string& out) override;
    // A new element of the kind (an id of the element vocabulary); 21 for an unknown id.
    int createObject(SymbolID kind, std::shared_ptr<IInteractiveElement>& out) override;
    // From the cache, else read from the database (not cached then).
    int getObject(std::shared_ptr<ICoreObjectID> const& id,
                  std::shared_ptr<IInteractiveElement>& out) override;
    // Writes changed elements and deletes deleted ones; `purge` drops the deleted from the
    // cache. 1 without a database; the first failure otherwise. With `afterCommit` the
    // elements are marked saved, and dropped, only when the caller runs those steps.
    int commit(bool purge) override { return commit(purge, nullptr); }
    int commit(bool purge, std::vector<std::function<void()>>* afterCommit);
    // Writes one element, or deletes its fragment when it is marked deleted; its state is
    // left to the caller. 1 without a database; the first failure otherwise.
    int storeElement(std::shared_ptr<IInteractiveElement> const& element);
    int getStringTable(std::shared_ptr<qzds::IStringTable>& out) override;
    int getObjectCache(std::shared_ptr<ObjectCache>& out) override;
    std::shared_ptr<SDKCoordinator> const& coordinator() const { return coordinator_; }

  private:
    IEContent(std::shared_ptr<SDKCoordinator> coordinator, std::shared_ptr<IESerializer> serializer,
              std::shared_ptr<IEDeserializer> deserializer);

    std::shared_ptr<SDKCoordinator> coordinator_;
    std::shared_ptr<IESerializer> serializer_;
    std::shared_ptr<IEDeserializer> deserializer_;
    std::shared_ptr<IESDKFactory> factory_;
    std::shared_ptr<qzds::IStringTable> strings_;
    std::vector<std::shared_ptr<ICoreObjectType>> kinds_;
    IDGenerator ids_{22};
};

}  // namespace qzsdk
