// Creators of the navigation fragments: book navigation, navigation containers, navigation
// units, conditional navigation groups and section navigation. Each reads one fragment into
// a new object; 0 with the object, or 4 with the caller's pointer left as it was.
//
// Objects named by id inside these fragments are shared through a navigation object table:
// the book's, when the creator is given it, or one of the creator's own for a single read.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/BookNavigation.h"
#include "model/ConditionalNavigationGroupUnit.h"
#include "model/NavigationContainer.h"
#include "model/NavigationContainerTable.h"
#include "model/NavigationUnit.h"
#include "model/SectionNavigation.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class IdRenameMap;

class NavigationCreatorBase : public AbstractCreator {
  public:
    NavigationCreatorBase(IDigitalBook* book, NavigationContainerTable* table);

  protected:
    NavigationContainerTable& table() { return *table_; }

  private:
    std::unique_ptr<NavigationContainerTable> ownTable_;
    NavigationContainerTable* table_;
};

class BookNavigationCreator : public NavigationCreatorBase {
  public:
    explicit BookNavigationCreator(IDigitalBook* book, NavigationContainerTable* table = nullptr)
        : NavigationCreatorBase(book, table) {}
    int createBookNavigation(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                             std::shared_ptr<BookNavigation>& out);
};

class NavigationContainerCreator : public NavigationCreatorBase {
  public:
    explicit NavigationContainerCreator(IDigitalBook* book,
                                        NavigationContainerTable* table = nullptr)
        : NavigationCreatorBase(book, table) {}
    // The container gets the id of its nav_container_name.
    int createNavigationContainer(std::shared_ptr<__NavigationContainer>& out,
                                  std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                  IdRenameMap* renameMap);
};

class NavigationUnitCreator : public NavigationCreatorBase {
  public:
    explicit NavigationUnitCreator(IDigitalBook* book, NavigationContainerTable* table = nullptr)
        : NavigationCreatorBase(book, table) {}
    // The unit gets no id object; it is known by the id the table files it under.
    int createNavigationUnit(std::shared_ptr<INavigationUnit>& out,
                             std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    int createNavigationUnit(std::shared_ptr<__NavigationUnit>& out,
                             std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

class ConditionalNavGroupUnitCreator : public NavigationCreatorBase {
  public:
    explicit ConditionalNavGroupUnitCreator(IDigitalBook* book,
                                            NavigationContainerTable* table = nullptr)
        : NavigationCreatorBase(book, table) {}
    int createConditionalNavGroupUnit(std::shared_ptr<__ConditionalNavigationGroupUnit>& out,
                                      std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

class SectionNavigationCreator : public NavigationCreatorBase {
  public:
    explicit SectionNavigationCreator(IDigitalBook* book,
                                      NavigationContainerTable* table = nullptr)
        : NavigationCreatorBase(book, table) {}
    int createSectionNavigation(std::shared_ptr<SectionNavigationMap>& out,
                                std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    int createSectionNavigation(std::shared_ptr<SectionNavigation>& out,
                                std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
