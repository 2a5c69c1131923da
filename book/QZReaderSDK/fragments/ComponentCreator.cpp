// Reads a `component` fragment: properties, a parameter list, and named story lines given
// as the struct fields of its `set_parameters`.
#include "fragments/ComponentCreator.h"

#include "fragments/LayoutsCreator.h"
#include "fragments/StreamParser.h"
#include "fragments/StreamReaderUtils.h"
#include "fragments/StructureCreator.h"
#include "fragments/VersionInfoReader.h"
#include "model/ComponentImpl.h"
#include "model/StoryLine.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

int ComponentParserHandler::setProperty(StreamParser&, SymbolID field,
                                        PropertyValue const& value) {
    return StreamReaderUtils::copyPropertyInto(field, value,
                                               component_->getPropertyList().get());
}

int ComponentParserHandler::readParameterStoryLine(StreamParser& parser, SymbolID name) {
    std::shared_ptr<StoryLine> storyLine = component_->getOrCreateParameterStoryLine(name);
    if (!storyLine) return 0;
    StructureHandler reader(book_, storyLine->getStructure(), storyLine.get());
    parser.parseContainer(&reader);  // a story line that fails half way keeps what it read
    return 0;
}

int ComponentParserHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (inSetParameters_) return readParameterStoryLine(parser, field);
    if (field == qzSymbol("set_parameters")) {
        inSetParameters_ = true;
        int rc = parser.parseContainer(this);
        inSetParameters_ = false;
        return rc;
    }
    if (field == qzSymbol("version_info")) {
        component_->setCompatibility(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("component"), parser)));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int ComponentParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("parameter_list")) {
        handler_SymbolList parameters(book_, &component_->getParameterList());
        return parser.parseContainer(&parameters);
    }
    return AbstractParserHandler::handleList(parser, field);
}

int ComponentParserHandler::finished(StreamParser&) {
    // The end of `set_parameters` also arrives here: the styles are attached once, at the
    // end of the component itself.
    if (inSetParameters_) return 0;
    return StreamReaderUtils::applyStyleReferences(component_->getPropertyList().get(), false);
}

int ComponentCreator::create(std::shared_ptr<IComponent>& out,
                             std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto component = std::make_shared<ComponentImpl>(book_);
    ComponentParserHandler handler(book_, component.get());
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    out = std::move(component);
    return 0;
}

}  // namespace qzsdk
