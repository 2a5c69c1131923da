// Reads the container entity map fragment: which container holds each entity, and which
// entities each entity needs. The read needs no book: it runs over the container's own
// string table and symbol manager.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "ion_catalog.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class SymbolManager;

struct ContainerEntityMap {
    // Entity id to the string id of the container id that holds it; the first container
    // that names an entity keeps it.
    std::unordered_map<SymbolID, qzstl::StringID> containerOf{10};
    std::unordered_map<SymbolID, std::vector<SymbolID>> mandatory{10};
    std::unordered_map<SymbolID, std::vector<SymbolID>> optional{10};
};

class ContainerEntityMapCreator {
  public:
    // The container's string table and symbol manager, and the catalog that names the
    // shared symbol tables its fragments import.
    ContainerEntityMapCreator(qzds::IStringTable* strings, SymbolManager* symbols,
                              _ion_catalog* catalog)
        : strings_(strings), symbols_(symbols), catalog_(catalog) {}
    // 0 with the new map in `out`, or 4 when the fragment is not a well-formed map (`out`
    // is then unchanged).
    int create(std::shared_ptr<ContainerEntityMap>& out,
               std::shared_ptr<qzio::__ISimpleIStream> const& stream) const;

  private:
    qzds::IStringTable* strings_;
    SymbolManager* symbols_;
    _ion_catalog* catalog_;
};

// The handlers of the map's parts, in the order the fragment nests them; each fills the map it
// was given.
class EntityMapHandler : public AbstractParserHandler {
  public:
    explicit EntityMapHandler(ContainerEntityMap* map) : AbstractParserHandler(nullptr), map_(map) {}

  protected:
    ContainerEntityMap* map_;
};

class handler_ContainerEntityMapStruct : public EntityMapHandler {
  public:
    using EntityMapHandler::EntityMapHandler;
    int handleList(StreamParser& parser, SymbolID field) override;
};

class handler_ContainerList : public EntityMapHandler {
  public:
    using EntityMapHandler::EntityMapHandler;
    int handleStruct(StreamParser& parser, SymbolID field) override;
};

class handler_ContainerStruct : public EntityMapHandler {
  public:
    using EntityMapHandler::EntityMapHandler;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    std::vector<SymbolID> entities_;
    qzstl::StringID containerId_ = 0;
};

class handler_EntityDependenciesList : public EntityMapHandler {
  public:
    using EntityMapHandler::EntityMapHandler;
    int handleStruct(StreamParser& parser, SymbolID field) override;
};

class handler_EntityDependenciesStruct : public EntityMapHandler {
  public:
    using EntityMapHandler::EntityMapHandler;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    SymbolID entityId_ = 0;
    std::vector<SymbolID> mandatory_;
    std::vector<SymbolID> optional_;
};

// Collects the symbols of a list into a vector; other elements are skipped.
class handler_EntityList : public AbstractParserHandler {
  public:
    explicit handler_EntityList(std::vector<SymbolID>* target)
        : AbstractParserHandler(nullptr), target_(target) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<SymbolID>* target_;
};

}  // namespace qzsdk
