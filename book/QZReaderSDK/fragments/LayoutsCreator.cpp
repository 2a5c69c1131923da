// Reads `component_layout` fragments, and the lists of conditional layouts (page
// templates) that component layouts and sections hold.
#include "fragments/LayoutsCreator.h"

#include "fragments/ConditionHandler.h"
#include "fragments/StreamParser.h"
#include "fragments/StreamReaderUtils.h"
#include "fragments/VersionInfoReader.h"
#include "model/ComponentLayoutImpl.h"
#include "model/LayoutImpl.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

int handler_SymbolList::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    if (!value.isSymbol()) return kBadName;
    symbols_->push_back(value.getPayload());
    return 0;
}

int ConditionalLayoutsParserHandler::setProperty(StreamParser&, SymbolID field,
                                                 PropertyValue const& value) {
    return StreamReaderUtils::copyPropertyInto(field, value,
                                               (*layout_)->getPropertyList().get());
}

int ConditionalLayoutsParserHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("version_info")) {
        (*layout_)->setCompatibility(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("component_layout"), parser)));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int ConditionalLayoutsParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("page_templates") || field == qzSymbol("layouts")) {
        ConditionalLayoutsHandler layouts(book_, layout_->get(), nullptr);
        parser.parseContainer(&layouts);
    } else if (field == qzSymbol("parameter_list")) {
        // A non-symbol ends the list; the symbols before it are kept.
        handler_SymbolList parameters(book_, &(*layout_)->getParameterList());
        parser.parseContainer(&parameters);
    } else {
        AbstractParserHandler::handleList(parser, field);
    }
    return 0;
}

int ConditionalLayoutsParserHandler::finished(StreamParser&) {
    return StreamReaderUtils::applyStyleReferences((*layout_)->getPropertyList().get(), false);
}

int ConditionalLayoutsHandler::handleStruct(StreamParser& parser, SymbolID) {
    auto layout = std::make_shared<LayoutImpl>(book_, 0);
    LayoutHandler reader(book_, layout);
    if (parser.parseContainer(&reader) != 0) return 0;  // a broken layout is dropped
    if (target_) {
        target_->push_back(layout);
    } else if (owner_) {
        owner_->getLayouts().push_back(layout);
    }
    return 0;
}

LayoutHandler::LayoutHandler(IDigitalBook* book, std::shared_ptr<LayoutImpl> const& layout)
    : StructureHandler(book, layout->getStructure(), nullptr), layout_(layout) {}

int LayoutHandler::handleSExp(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("condition")) return StructureHandler::handleSExp(parser, field);
    auto condition = std::make_unique<Condition>();
    ConditionHandler reader(book_, condition.get());
    int rc = parser.parseContainer(&reader);
    if (rc != 0) return rc;
    return layout_->setCondition(PropertyValue::fromCondition(condition.release()));
}

int LayoutsCreator::createComponentLayout(std::shared_ptr<ComponentLayoutImpl>& out,
                                          std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto layout = std::make_shared<ComponentLayoutImpl>(book_);
    ConditionalLayoutsParserHandler handler(book_, &layout);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    out = std::move(layout);
    return 0;
}

}  // namespace qzsdk
