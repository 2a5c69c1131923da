// Creators of the navigation fragments: book navigation, navigation containers, navigation
// units, conditional navigation groups and section navigation.
#include "fragments/NavigationCreators.h"

#include "fragments/NavigationHandlers.h"
#include "fragments/StreamParser.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Reads the fragment's top value with the handler: 0, or 4 with the parser closed.
int readTopValue(StreamParser& parser, AbstractParserHandler& handler) {
    if (parser.next() == 0 && parser.parseContainer(&handler) == 0) return 0;
    parser.close();
    return result::kBadData;
}

}  // namespace

NavigationCreatorBase::NavigationCreatorBase(IDigitalBook* book, NavigationContainerTable* table)
    : AbstractCreator(book),
      ownTable_(table == nullptr ? std::make_unique<NavigationContainerTable>() : nullptr),
      table_(table != nullptr ? table : ownTable_.get()) {}

int BookNavigationCreator::createBookNavigation(
    std::shared_ptr<qzio::__ISimpleIStream> const& stream, std::shared_ptr<BookNavigation>& out) {
    StreamParser parser(book_, stream, false, nullptr);
    auto navigation = std::make_shared<BookNavigation>();
    handler_BookNavigation handler(book_, table(), *navigation);
    if (readTopValue(parser, handler) != 0) return result::kBadData;
    out = navigation;
    return 0;
}

int NavigationContainerCreator::createNavigationContainer(
    std::shared_ptr<__NavigationContainer>& out,
    std::shared_ptr<qzio::__ISimpleIStream> const& stream, IdRenameMap* renameMap) {
    StreamParser parser(book_, stream, false, renameMap);
    auto container = std::make_shared<__NavigationContainer>(book_, 0);
    handler_NavigationContainerStruct handler(book_, table(), container);
    NavigationLevel level(table());
    if (!level.held() || readTopValue(parser, handler) != 0) return result::kBadData;
    container->setVZTId(std::make_shared<VZTIdBase>(container->getName(), book_));
    out = container;
    return 0;
}

int NavigationUnitCreator::createNavigationUnit(
    std::shared_ptr<__NavigationUnit>& out, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto unit = std::make_shared<__NavigationUnit>(book_);
    handler_NavigationUnitStruct handler(book_, table(), unit);
    NavigationLevel level(table());
    if (!level.held() || readTopValue(parser, handler) != 0) return result::kBadData;
    out = unit;
    return 0;
}

int NavigationUnitCreator::createNavigationUnit(
    std::shared_ptr<INavigationUnit>& out, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    std::shared_ptr<__NavigationUnit> unit;
    int result = createNavigationUnit(unit, stream);
    if (result == 0) out = unit;
    return result;
}

int ConditionalNavGroupUnitCreator::createConditionalNavGroupUnit(
    std::shared_ptr<__ConditionalNavigationGroupUnit>& out,
    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto group = std::make_shared<__ConditionalNavigationGroupUnit>();
    handler_ConditionalNavigationGroupUnit handler(book_, table(), group);
    NavigationLevel level(table());
    if (!level.held() || readTopValue(parser, handler) != 0) return result::kBadData;
    out = group;
    return 0;
}

int SectionNavigationCreator::createSectionNavigation(
    std::shared_ptr<SectionNavigationMap>& out,
    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto sections = std::make_shared<SectionNavigationMap>(10);
    handler_SectionNavigationList handler(book_, table(), *sections);
    if (readTopValue(parser, handler) != 0) return result::kBadData;
    out = sections;
    return 0;
}

int SectionNavigationCreator::createSectionNavigation(
    std::shared_ptr<SectionNavigation>& out,
    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    std::shared_ptr<SectionNavigationMap> sections;
    int result = createSectionNavigation(sections, stream);
    if (result == 0) out = std::make_shared<SectionNavigation>(std::move(*sections));
    return result;
}

}  // namespace qzsdk
