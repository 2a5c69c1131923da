// Reads the container entity map fragment: which container holds each entity, and which
// entities each entity needs.
#include "fragments/ContainerEntityMapCreator.h"

#include <utility>

#include "fragments/StreamParser.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Each element of a list of structs, read with a fresh handler of the given kind.
template <typename Handler>
int readEntityMapElement(StreamParser& parser, ContainerEntityMap* map) {
    // A new handler for each struct starts with id 0 and empty lists, so nothing carries over from
    // the element before.
    Handler handler(map);
    return parser.parseContainer(&handler);
}

int readEntityList(StreamParser& parser, std::vector<SymbolID>* target) {
    handler_EntityList handler(target);
    return parser.parseContainer(&handler);
}

// A list of entities is recorded for an entity unless it is empty or the entity already
// has one there.
void recordEntityList(std::unordered_map<SymbolID, std::vector<SymbolID>>& into, SymbolID entity,
                      std::vector<SymbolID>& list) {
    // `emplace` keeps an existing entry, so of two lists for one entity the first stays. Treat
    // `list` as used up after this call, even when nothing was inserted.
    if (!list.empty()) into.emplace(entity, std::move(list));
}

}  // namespace

int ContainerEntityMapCreator::create(std::shared_ptr<ContainerEntityMap>& out,
                                      std::shared_ptr<qzio::__ISimpleIStream> const& stream) const {
    // Checked before the parser is built, because it works from this stream and string table
    // instead of a book's.
    if (!stream || strings_ == nullptr) return result::kBadData;
    StreamParser parser(stream, strings_, nullptr, symbols_, catalog_);
    auto map = std::make_shared<ContainerEntityMap>();
    handler_ContainerEntityMapStruct handler(map.get());
    // `next` has to move the parser to the first value before a container can be parsed. If either
    // step fails, the partly filled map is dropped and `out` keeps its old value.
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return result::kBadData;
    }
    out = std::move(map);
    return 0;
}

int handler_ContainerEntityMapStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("container_list")) {
        handler_ContainerList list(map_);
        return parser.parseContainer(&list);
    }
    if (field == qzSymbol("entity_dependencies")) {
        handler_EntityDependenciesList list(map_);
        return parser.parseContainer(&list);
    }
    return 0;  // another list is skipped unread
}

int handler_ContainerList::handleStruct(StreamParser& parser, SymbolID) {
    return readEntityMapElement<handler_ContainerStruct>(parser, map_);
}

int handler_ContainerStruct::setProperty(StreamParser&, SymbolID field,
                                         PropertyValue const& value) {
    // The container's id must be a string, whereas the entity ids in this fragment are read from
    // symbols. Any other kind leaves the id at 0, which fails the struct at its end.
    if (field == qzSymbol("id") && value.isString()) containerId_ = value.asStringID();
    return 0;
}

int handler_ContainerStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("contains")) return 0;
    // Entities are held in the handler for now, since the container's `id` may come after its
    // `contains` list.
    return readEntityList(parser, &entities_);
}

int handler_ContainerStruct::finished(StreamParser&) {
    if (containerId_ == 0) return kListFailed;
    // An entity listed by two containers stays with the first: if 12 appears under container 5 and
    // then under 8, the map holds 12 to 5.
    for (SymbolID entity : entities_) map_->containerOf.emplace(entity, containerId_);
    return 0;
}

int handler_EntityDependenciesList::handleStruct(StreamParser& parser, SymbolID) {
    return readEntityMapElement<handler_EntityDependenciesStruct>(parser, map_);
}

int handler_EntityDependenciesStruct::setProperty(StreamParser&, SymbolID field,
                                                  PropertyValue const& value) {
    if (field == qzSymbol("id") && value.isSymbol()) entityId_ = value.asStringID();
    return 0;
}

int handler_EntityDependenciesStruct::handleList(StreamParser& parser, SymbolID field) {
    // Lists are appended to the member vector, so a field that occurs twice in one struct yields
    // both runs of entities, duplicates included.
    if (field == qzSymbol("mandatory_dependencies")) return readEntityList(parser, &mandatory_);
    if (field == qzSymbol("optional_dependencies")) return readEntityList(parser, &optional_);
    return 0;
}

int handler_EntityDependenciesStruct::finished(StreamParser&) {
    // A struct without a symbol id is an error even if both its lists are empty. With an id, empty
    // lists are fine and simply leave no entry.
    if (entityId_ == 0) return kListFailed;
    recordEntityList(map_->mandatory, entityId_, mandatory_);
    recordEntityList(map_->optional, entityId_, optional_);
    return 0;
}

int handler_EntityList::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    // An element of another kind is skipped and does not fail the list. Order and repeats are kept
    // as read.
    if (value.isSymbol()) target_->push_back(value.asStringID());
    return 0;
}

}  // namespace qzsdk
