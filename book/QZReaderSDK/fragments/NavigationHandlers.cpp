// The handlers that read navigation fragments: book navigation, section navigation,
// navigation containers, units, inline entries and conditional navigation groups.
#include "fragments/NavigationHandlers.h"

#include <algorithm>

#include "fragments/AnchorCreator.h"
#include "fragments/NavigationCreators.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"

namespace qzsdk {

namespace {

constexpr int kMissingFragment = NavigationReadResult::kMissingFragment;
constexpr int kUnreadable = NavigationReadResult::kUnreadable;
// The Ion system symbol "imports": the field listing the containers a container takes over.
constexpr SymbolID kImports = 6;

std::shared_ptr<IBookStorage> storageOf(IDigitalBook* book) {
    std::shared_ptr<IBookStorage> storage;
    if (book == nullptr || book->getBookStorage(storage) != 0) return nullptr;
    return storage;
}

// Reads the nested container the parser stands on as one more level of navigation.
int parseNested(StreamParser& parser, AbstractParserHandler& handler,
                NavigationContainerTable& table) {
    NavigationLevel level(table);
    if (!level.held()) return kUnreadable;
    return parser.parseContainer(&handler);
}

// The bytes of a stored fragment.
std::shared_ptr<qzio::__ISimpleIStream> bytesOf(IObjectStream const& object) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (object.getStream(stream) != 0) return nullptr;
    return stream;
}

// Reads the unit fragment named `id`. 50 when it cannot be read or is already being read
// (it would contain itself).
int readUnit(IDigitalBook* book, NavigationContainerTable& table, SymbolID id,
             IObjectStream const& object, std::shared_ptr<__NavigationUnit>& out) {
    NavigationReadMark mark(table, id);
    auto bytes = bytesOf(object);
    if (!mark.held() || !bytes) return kUnreadable;
    NavigationUnitCreator creator(book, &table);
    return creator.createNavigationUnit(out, bytes) == 0 ? 0 : kUnreadable;
}

int readGroup(IDigitalBook* book, NavigationContainerTable& table, SymbolID id,
              IObjectStream const& object, std::shared_ptr<__ConditionalNavigationGroupUnit>& out) {
    NavigationReadMark mark(table, id);
    auto bytes = bytesOf(object);
    if (!mark.held() || !bytes) return kUnreadable;
    ConditionalNavGroupUnitCreator creator(book, &table);
    return creator.createConditionalNavGroupUnit(out, bytes) == 0 ? 0 : kUnreadable;
}

int readContainer(IDigitalBook* book, NavigationContainerTable& table, SymbolID id,
                  IObjectStream const& object, std::shared_ptr<__NavigationContainer>& out) {
    NavigationReadMark mark(table, id);
    auto bytes = bytesOf(object);
    if (!mark.held() || !bytes) return kUnreadable;
    NavigationContainerCreator creator(book, &table);
    return creator.createNavigationContainer(out, bytes, nullptr) == 0 ? 0 : kUnreadable;
}

// Files the container under its navigation type; the first container of a type stays.
void fileContainer(NavigationContainerMap& containers,
                   std::shared_ptr<__NavigationContainer> const& container) {
    eNavType type = qzSymbol("null");
    container->getNavType(type);
    containers.emplace(type, container);
}

}  // namespace

// Book navigation.

int handler_BookNavigation::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    handler_ReadingOrderNavigationStruct handler(book_, table_, navigation_);
    return parser.parseContainer(&handler);
}

handler_ReadingOrderNavigationStruct::handler_ReadingOrderNavigationStruct(
    IDigitalBook* book, NavigationContainerTable& table, BookNavigation& navigation)
    : AbstractParserHandler(book),
      table_(table),
      navigation_(navigation),
      containers_(std::make_shared<NavigationContainerMap>(10)) {}

int handler_ReadingOrderNavigationStruct::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                      PropertyValue const& value) {
    if (field == qzSymbol("reading_order_name")) name_ = value.getPayload();
    return 0;
}

int handler_ReadingOrderNavigationStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("nav_containers")) return 0;
    handler_NavigationContainerList handler(book_, table_, *containers_);
    return parser.parseContainer(&handler);
}

int handler_ReadingOrderNavigationStruct::finished(StreamParser& /*parser*/) {
    if (!containers_->empty()) navigation_.insert(name_, containers_);
    return 0;
}

// Containers.

int handler_NavigationContainerList::setProperty(StreamParser& /*parser*/, SymbolID /*field*/,
                                                 PropertyValue const& value) {
    // Only symbols name containers; other scalars are not part of the list's form.
    if (!value.isSymbol()) return 0;
    SymbolID id = value.getPayload();
    std::shared_ptr<__NavigationContainerEntry> known;
    if (table_.find(id, known) == 0 && known &&
        known->kind == __NavigationContainerEntry::kContainer && known->container) {
        fileContainer(containers_, known->container);
        return 0;
    }
    auto storage = storageOf(book_);
    std::shared_ptr<IObjectStream> object;
    if (!storage || storage->getObjectStream(object, id) != 0 || !object) return kMissingFragment;
    std::shared_ptr<__NavigationContainer> container;
    // A container that cannot be read is left out of the reading order.
    if (readContainer(book_, table_, id, *object, container) == 0) {
        fileContainer(containers_, container);
        table_.add(id, __NavigationContainerEntry::ofContainer(container));
    }
    return 0;
}

int handler_NavigationContainerList::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    auto container = std::make_shared<__NavigationContainer>(book_, 0);
    handler_NavigationContainerStruct handler(book_, table_, container);
    int result = parseNested(parser, handler, table_);
    if (result == 0) fileContainer(containers_, container);
    return result;
}

handler_NavigationContainerStruct::handler_NavigationContainerStruct(
    IDigitalBook* book, NavigationContainerTable& table,
    std::shared_ptr<__NavigationContainer>& container)
    : AbstractParserHandler(book),
      table_(table),
      container_(container),
      properties_(createNewPropertyList(book)) {}

int handler_NavigationContainerStruct::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                   PropertyValue const& value) {
    if (field == qzSymbol("nav_container_name") && value.isSymbol()) {
        container_->setName(value.getPayload());
    } else if (field == qzSymbol("nav_type") && value.isSymbol()) {
        container_->setProperty(field, PropertyValue::fromSymbol(value.getPayload()));
    }
    properties_->setProperty(field, value);
    return 0;
}

int handler_NavigationContainerStruct::handleList(StreamParser& parser, SymbolID field) {
    NavigationEntries entries;
    int result = 0;
    if (field == qzSymbol("entries")) {
        handler_NavigationContainerEntriesList handler(book_, table_, entries);
        result = parser.parseContainer(&handler);
    } else if (field == kImports) {
        handler_NavigationContainerImportsList handler(book_, table_, entries);
        result = parser.parseContainer(&handler);
    } else {
        return 0;
    }
    if (result != 0) return result;
    for (auto const& entry : entries) {
        if (!entry) continue;
        // An entry that the container already holds, or the container itself, would make
        // an entry its own neighbour.
        if (container_->holdsObjectOf(*entry)) return kUnreadable;
        container_->addEntry(entry);
    }
    return 0;
}

int handler_NavigationContainerStruct::finished(StreamParser& /*parser*/) {
    container_->applyProperties(properties_.get());
    return 0;
}

int handler_NavigationContainerEntriesList::setProperty(StreamParser& /*parser*/,
                                                        SymbolID /*field*/,
                                                        PropertyValue const& value) {
    if (!value.isSymbol()) return 0;
    SymbolID id = value.getPayload();
    std::shared_ptr<__NavigationContainerEntry> entry;
    if (table_.find(id, entry) == 0 && entry) {
        entries_.push_back(entry);
        return 0;
    }
    auto storage = storageOf(book_);
    std::shared_ptr<IObjectStream> object;
    if (!storage || storage->getObjectStream(object, id) != 0 || !object) return kMissingFragment;
    SymbolID type = object->getType();
    if (type == qzSymbol("nav_unit")) {
        std::shared_ptr<__NavigationUnit> unit;
        int result = readUnit(book_, table_, id, *object, unit);
        if (result != 0) return result;
        entry = __NavigationContainerEntry::ofUnit(unit);
    } else if (type == qzSymbol("conditional_nav_group_unit")) {
        std::shared_ptr<__ConditionalNavigationGroupUnit> group;
        int result = readGroup(book_, table_, id, *object, group);
        if (result != 0) return result;
        entry = __NavigationContainerEntry::ofGroup(group);
    } else {
        return 0;
    }
    table_.add(id, entry);
    entries_.push_back(entry);
    return 0;
}

int handler_NavigationContainerEntriesList::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    std::shared_ptr<__NavigationContainerEntry> entry;
    handler_NavigationContainerEntry handler(book_, table_, entry);
    int result = parseNested(parser, handler, table_);
    // An inline entry with no unit or group field is dropped.
    if (result == 0 && entry) entries_.push_back(entry);
    return result;
}

int handler_NavigationContainerImportsList::setProperty(StreamParser& /*parser*/,
                                                        SymbolID /*field*/,
                                                        PropertyValue const& value) {
    ids_.push_back(value.getPayload());
    return 0;
}

int handler_NavigationContainerImportsList::finished(StreamParser& /*parser*/) {
    auto storage = storageOf(book_);
    for (SymbolID id : ids_) {
        std::shared_ptr<__NavigationContainerEntry> entry;
        if (table_.find(id, entry) == 0 && entry) {
            entries_.push_back(entry);
            continue;
        }
        std::shared_ptr<IObjectStream> object;
        if (!storage ||
            storage->getObjectStreamByIdAndType(object, qzSymbol("nav_container"), id) != 0 ||
            !object) {
            continue;
        }
        NavigationReadMark mark(table_, id);
        // Importing a container that is being read would make it import itself.
        if (!mark.held()) return kUnreadable;
        auto bytes = bytesOf(*object);
        std::shared_ptr<__NavigationContainer> container;
        NavigationContainerCreator creator(book_, &table_);
        if (!bytes || creator.createNavigationContainer(container, bytes, nullptr) != 0) continue;
        entry = __NavigationContainerEntry::ofContainer(container);
        table_.add(container->getName(), entry);
        entries_.push_back(entry);
    }
    return 0;
}

// Units.

handler_NavigationUnitStruct::handler_NavigationUnitStruct(IDigitalBook* book,
                                                           NavigationContainerTable& table,
                                                           std::shared_ptr<__NavigationUnit>& unit)
    : AbstractParserHandler(book),
      table_(table),
      unit_(&unit),
      properties_(createNewPropertyList(book)) {}

int handler_NavigationUnitStruct::setProperty(StreamParser& /*parser*/, SymbolID field,
                                              PropertyValue const& value) {
    if (field == qzSymbol("nav_unit_name")) (*unit_)->setName(value.getPayload());
    properties_->setProperty(field, value);
    return 0;
}

int handler_NavigationUnitStruct::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("representation")) {
        handler_NavigationRepresentationStruct handler(book_, *unit_);
        return parser.parseContainer(&handler);
    }
    if (field == qzSymbol("target_position")) {
        handler_PositionStruct handler(book_);
        int result = parser.parseContainer(&handler);
        if (result != 0) return result;
        (*unit_)->setTargetPosition(Position(handler.elementId(), handler.offset()));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int handler_NavigationUnitStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("entries")) return 0;
    NavigationUnits children;
    handler_NavigationEntriesList handler(book_, table_, children);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    std::shared_ptr<__NavigationUnit> const& unit = *unit_;
    for (auto const& child : children) {
        // An id that names a container or group gives no unit to attach.
        if (!child) continue;
        // The unit itself, or a child it already has, would become its own ancestor or
        // its own neighbour.
        if (unit->hasChild(child.get())) return kUnreadable;
        child->setParent(unit);
        unit->addChild(child);
    }
    return 0;
}

int handler_NavigationUnitStruct::finished(StreamParser& /*parser*/) {
    (*unit_)->setPropertyList(properties_);
    return 0;
}

handler_NavigationRepresentationStruct::handler_NavigationRepresentationStruct(
    IDigitalBook* book, std::shared_ptr<__NavigationUnit>& unit)
    : AbstractParserHandler(book), unit_(unit), properties_(createNewPropertyList(book)) {}

int handler_NavigationRepresentationStruct::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                        PropertyValue const& value) {
    if (field >= qzSymbol("designation") && field <= qzSymbol("icon")) {
        properties_->setProperty(field, value);
    }
    return 0;
}

int handler_NavigationRepresentationStruct::finished(StreamParser& /*parser*/) {
    unit_->setRepresentation(properties_);
    return 0;
}

handler_NavigationContainerEntry::handler_NavigationContainerEntry(
    IDigitalBook* book, NavigationContainerTable& table,
    std::shared_ptr<__NavigationContainerEntry>& entry)
    : handler_NavigationUnitStruct(book, table, entryUnit_), entry_(entry) {
    unit_ = &entryUnit_;
}

void handler_NavigationContainerEntry::makeUnit() {
    if (entry_ && entry_->kind == __NavigationContainerEntry::kUnit && entry_->unit) {
        entryUnit_ = entry_->unit;
        return;
    }
    entryUnit_ = std::make_shared<__NavigationUnit>(book_);
    entry_ = __NavigationContainerEntry::ofUnit(entryUnit_);
}

void handler_NavigationContainerEntry::makeGroup() {
    if (entry_ && entry_->kind == __NavigationContainerEntry::kConditionalGroup && entry_->group) {
        return;
    }
    entryUnit_.reset();
    entry_ =
        __NavigationContainerEntry::ofGroup(std::make_shared<__ConditionalNavigationGroupUnit>());
}

int handler_NavigationContainerEntry::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                  PropertyValue const& value) {
    if (field == qzSymbol("nav_unit_name")) name_ = value.getPayload();
    properties_->setProperty(field, value);
    return 0;
}

int handler_NavigationContainerEntry::handleStruct(StreamParser& parser, SymbolID field) {
    makeUnit();
    return handler_NavigationUnitStruct::handleStruct(parser, field);
}

int handler_NavigationContainerEntry::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("entry_set")) {
        makeGroup();
        OrientationGroups groups;
        handler_OrientationSpecificNavGroupList handler(book_, table_, groups);
        int result = parser.parseContainer(&handler);
        if (result != 0) return result;
        auto& held = entry_->group->getEntries();
        held.insert(held.end(), groups.begin(), groups.end());
        return 0;
    }
    if (field == qzSymbol("entries")) {
        makeUnit();
        return handler_NavigationUnitStruct::handleList(parser, field);
    }
    return 0;
}

int handler_NavigationContainerEntry::finished(StreamParser& /*parser*/) {
    if (!entry_) return 0;
    if (entry_->kind == __NavigationContainerEntry::kUnit && entry_->unit) {
        entry_->unit->setName(name_);
        entry_->unit->setPropertyList(properties_);
    } else if (entry_->kind == __NavigationContainerEntry::kConditionalGroup && entry_->group) {
        entry_->group->setName(name_);
    }
    return 0;
}

int handler_NavigationEntriesList::setProperty(StreamParser& /*parser*/, SymbolID /*field*/,
                                               PropertyValue const& value) {
    if (!value.isSymbol()) return 0;
    SymbolID id = value.getPayload();
    std::shared_ptr<__NavigationContainerEntry> entry;
    if (table_.find(id, entry) == 0 && entry) {
        units_.push_back(entry->kind == __NavigationContainerEntry::kUnit ? entry->unit : nullptr);
        return 0;
    }
    auto storage = storageOf(book_);
    std::shared_ptr<IObjectStream> object;
    if (!storage || storage->getObjectStreamByIdAndType(object, qzSymbol("nav_unit"), id) != 0 ||
        !object) {
        return kMissingFragment;
    }
    std::shared_ptr<__NavigationUnit> unit;
    int result = readUnit(book_, table_, id, *object, unit);
    if (result != 0) return result;
    table_.add(id, __NavigationContainerEntry::ofUnit(unit));
    units_.push_back(unit);
    return 0;
}

int handler_NavigationEntriesList::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    auto unit = std::make_shared<__NavigationUnit>(book_);
    handler_NavigationUnitStruct handler(book_, table_, unit);
    int result = parseNested(parser, handler, table_);
    if (result == 0) units_.push_back(unit);
    return result;
}

// Conditional groups.

int handler_ConditionalNavigationGroupUnit::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                        PropertyValue const& value) {
    if (field == qzSymbol("nav_unit_name")) group_->setName(value.getPayload());
    return 0;
}

int handler_ConditionalNavigationGroupUnit::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("entry_set")) return 0;
    OrientationGroups groups;
    handler_OrientationSpecificNavGroupList handler(book_, table_, groups);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    auto& held = group_->getEntries();
    held.insert(held.end(), groups.begin(), groups.end());
    return 0;
}

int handler_OrientationSpecificNavGroupList::handleStruct(StreamParser& parser,
                                                          SymbolID /*field*/) {
    auto group = std::make_shared<__ConditionalNavigationGroupUnitEntry>();
    handler_OrientationSpecificNavGroup handler(book_, table_, group);
    int result = parser.parseContainer(&handler);
    if (result == 0) groups_.push_back(group);
    return result;
}

int handler_OrientationSpecificNavGroup::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                     PropertyValue const& value) {
    if (field == qzSymbol("orientation")) group_->setOrientation(value.getPayload());
    return 0;
}

int handler_OrientationSpecificNavGroup::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("entries")) return 0;
    NavigationUnits units;
    handler_NavigationEntriesList handler(book_, table_, units);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    auto& held = group_->getUnits();
    for (auto const& unit : units) {
        if (!unit) continue;
        // The same unit twice in one group would be its own neighbour once the group's
        // units are chained.
        if (std::find(held.begin(), held.end(), unit) != held.end()) return kUnreadable;
        group_->addUnit(unit);
    }
    return 0;
}

// Section navigation.

int handler_SectionNavigationList::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    handler_SectionNavigationStruct handler(book_, table_, sections_);
    return parser.parseContainer(&handler);
}

handler_SectionNavigationStruct::handler_SectionNavigationStruct(IDigitalBook* book,
                                                                 NavigationContainerTable& table,
                                                                 SectionNavigationMap& sections)
    : AbstractParserHandler(book),
      table_(table),
      sections_(sections),
      containers_(std::make_shared<NavigationContainerMap>(10)) {}

int handler_SectionNavigationStruct::setProperty(StreamParser& /*parser*/, SymbolID field,
                                                 PropertyValue const& value) {
    if (field == qzSymbol("section_name")) name_ = value.getPayload();
    return 0;
}

int handler_SectionNavigationStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("nav_containers")) return 0;
    handler_NavigationContainerList handler(book_, table_, *containers_);
    return parser.parseContainer(&handler);
}

int handler_SectionNavigationStruct::finished(StreamParser& /*parser*/) {
    if (name_ != qzSymbol("default") && !containers_->empty()) {
        sections_.emplace(name_, containers_);
    }
    return 0;
}

}  // namespace qzsdk
