// The handlers that read navigation fragments: book navigation, section navigation,
// navigation containers, units, inline entries and conditional navigation groups. Every
// handler reaches the book's navigation object table, through which objects named by id are
// shared, and which refuses navigation data that names itself or nests without end.
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "model/BookNavigation.h"
#include "model/ConditionalNavigationGroupUnit.h"
#include "model/NavigationContainer.h"
#include "model/NavigationContainerTable.h"
#include "model/NavigationUnit.h"
#include "model/SectionNavigation.h"

namespace qzsdk {

class IBookStorage;

// Results of the navigation handlers besides those of the framework.
struct NavigationReadResult {
    // A fragment named by id is not in the book's storage.
    static constexpr int kMissingFragment = 40;
    // A fragment named by id could not be read, or the navigation data names itself
    // (a unit or container containing itself, the same child twice) or nests too deep.
    static constexpr int kUnreadable = 50;
};

using NavigationUnits = std::vector<std::shared_ptr<__NavigationUnit>>;
using NavigationEntries = std::vector<std::shared_ptr<__NavigationContainerEntry>>;
using OrientationGroups = std::vector<std::shared_ptr<IConditionalNavigationGroupUnitEntry>>;

// The list of a book navigation fragment: one struct per reading order.
class handler_BookNavigation : public AbstractParserHandler {
  public:
    handler_BookNavigation(IDigitalBook* book, NavigationContainerTable& table,
                           BookNavigation& navigation)
        : AbstractParserHandler(book), table_(table), navigation_(navigation) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    BookNavigation& navigation_;
};

// One reading order: its name and its containers.
class handler_ReadingOrderNavigationStruct : public AbstractParserHandler {
  public:
    handler_ReadingOrderNavigationStruct(IDigitalBook* book, NavigationContainerTable& table,
                                         BookNavigation& navigation);
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    NavigationContainerTable& table_;
    BookNavigation& navigation_;
    SymbolID name_ = qzSymbol("default");
    std::shared_ptr<NavigationContainerMap> containers_;
};

// The elements of `nav_containers`: container ids and inline containers.
class handler_NavigationContainerList : public AbstractParserHandler {
  public:
    handler_NavigationContainerList(IDigitalBook* book, NavigationContainerTable& table,
                                    NavigationContainerMap& containers)
        : AbstractParserHandler(book), table_(table), containers_(containers) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    NavigationContainerMap& containers_;
};

// A navigation container struct.
class handler_NavigationContainerStruct : public AbstractParserHandler {
  public:
    handler_NavigationContainerStruct(IDigitalBook* book, NavigationContainerTable& table,
                                      std::shared_ptr<__NavigationContainer>& container);
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    NavigationContainerTable& table_;
    std::shared_ptr<__NavigationContainer>& container_;
    std::shared_ptr<__PropertyList> properties_;
};

// The elements of a container's `entries`: unit or group ids and inline entries.
class handler_NavigationContainerEntriesList : public AbstractParserHandler {
  public:
    handler_NavigationContainerEntriesList(IDigitalBook* book, NavigationContainerTable& table,
                                           NavigationEntries& entries)
        : AbstractParserHandler(book), table_(table), entries_(entries) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    NavigationEntries& entries_;
};

// The ids of a container's `imports`, resolved once the list ends.
class handler_NavigationContainerImportsList : public AbstractParserHandler {
  public:
    handler_NavigationContainerImportsList(IDigitalBook* book, NavigationContainerTable& table,
                                           NavigationEntries& entries)
        : AbstractParserHandler(book), table_(table), entries_(entries) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int finished(StreamParser& parser) override;

  private:
    NavigationContainerTable& table_;
    NavigationEntries& entries_;
    std::vector<SymbolID> ids_;
};

// A navigation unit struct.
class handler_NavigationUnitStruct : public AbstractParserHandler {
  public:
    handler_NavigationUnitStruct(IDigitalBook* book, NavigationContainerTable& table,
                                 std::shared_ptr<__NavigationUnit>& unit);
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  protected:
    NavigationContainerTable& table_;
    // The unit being filled; the inline-entry handler points it at its own unit.
    std::shared_ptr<__NavigationUnit>* unit_;
    std::shared_ptr<__PropertyList> properties_;
};

// A unit's representation: designation, enumeration, label and icon.
class handler_NavigationRepresentationStruct : public AbstractParserHandler {
  public:
    handler_NavigationRepresentationStruct(IDigitalBook* book,
                                           std::shared_ptr<__NavigationUnit>& unit);
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int finished(StreamParser& parser) override;

  private:
    std::shared_ptr<__NavigationUnit>& unit_;
    std::shared_ptr<__PropertyList> properties_;
};

// An inline entry of a container: a unit, or with `entry_set` a conditional group.
class handler_NavigationContainerEntry : public handler_NavigationUnitStruct {
  public:
    handler_NavigationContainerEntry(IDigitalBook* book, NavigationContainerTable& table,
                                     std::shared_ptr<__NavigationContainerEntry>& entry);
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    void makeUnit();
    void makeGroup();

    SymbolID name_ = 0;
    std::shared_ptr<__NavigationContainerEntry>& entry_;
    std::shared_ptr<__NavigationUnit> entryUnit_;
};

// The elements of a unit's `entries`: unit ids and inline units.
class handler_NavigationEntriesList : public AbstractParserHandler {
  public:
    handler_NavigationEntriesList(IDigitalBook* book, NavigationContainerTable& table,
                                  NavigationUnits& units)
        : AbstractParserHandler(book), table_(table), units_(units) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    NavigationUnits& units_;
};

// A conditional navigation group struct.
class handler_ConditionalNavigationGroupUnit : public AbstractParserHandler {
  public:
    handler_ConditionalNavigationGroupUnit(IDigitalBook* book, NavigationContainerTable& table,
                                           std::shared_ptr<__ConditionalNavigationGroupUnit>& group)
        : AbstractParserHandler(book), table_(table), group_(group) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    std::shared_ptr<__ConditionalNavigationGroupUnit>& group_;
};

// The elements of `entry_set`: one struct per orientation.
class handler_OrientationSpecificNavGroupList : public AbstractParserHandler {
  public:
    handler_OrientationSpecificNavGroupList(IDigitalBook* book, NavigationContainerTable& table,
                                            OrientationGroups& groups)
        : AbstractParserHandler(book), table_(table), groups_(groups) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    OrientationGroups& groups_;
};

// One orientation-specific group: its orientation and its units.
class handler_OrientationSpecificNavGroup : public AbstractParserHandler {
  public:
    handler_OrientationSpecificNavGroup(
        IDigitalBook* book, NavigationContainerTable& table,
        std::shared_ptr<__ConditionalNavigationGroupUnitEntry>& group)
        : AbstractParserHandler(book), table_(table), group_(group) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    std::shared_ptr<__ConditionalNavigationGroupUnitEntry>& group_;
};

// The list of a section navigation fragment: one struct per section.
class handler_SectionNavigationList : public AbstractParserHandler {
  public:
    handler_SectionNavigationList(IDigitalBook* book, NavigationContainerTable& table,
                                  SectionNavigationMap& sections)
        : AbstractParserHandler(book), table_(table), sections_(sections) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    NavigationContainerTable& table_;
    SectionNavigationMap& sections_;
};

// One section: its name and its containers.
class handler_SectionNavigationStruct : public AbstractParserHandler {
  public:
    handler_SectionNavigationStruct(IDigitalBook* book, NavigationContainerTable& table,
                                    SectionNavigationMap& sections);
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    SymbolID name_ = 0;
    NavigationContainerTable& table_;
    SectionNavigationMap& sections_;
    std::shared_ptr<NavigationContainerMap> containers_;
};

}  // namespace qzsdk
