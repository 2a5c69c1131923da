// Reads a `section` fragment: the section's properties, its page templates and its
// reading-order switch maps.
#include "fragments/SectionCreator.h"

#include "fragments/AnchorCreator.h"
#include "fragments/LayoutsCreator.h"
#include "fragments/StreamParser.h"
#include "fragments/StreamReaderUtils.h"
#include "fragments/VersionInfoReader.h"
#include "model/VZTIdBase.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

int SectionParserHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    (*section_)->setProperty(field, value);
    return 0;
}

int SectionParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("page_templates")) {
        std::vector<std::shared_ptr<IConditionalLayout>> templates;
        ConditionalLayoutsHandler layouts(book_, nullptr, &templates);
        if (parser.parseContainer(&layouts) == 0) (*section_)->setPageTemplates(templates);
    } else if (field == qzSymbol("reading_order_switch_map")) {
        ReadingOrderSwitchMap map;
        ReadingOrderSwitchMapsStructHandler switches(book_, &map);
        if (parser.parseContainer(&switches) == 0 && !map.empty()) {
            (*section_)->setReadingOrderSwitchMaps(map);
        }
    } else {
        AbstractParserHandler::handleList(parser, field);
    }
    return 0;
}

int SectionParserHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("set_parameters")) {
        ++setParametersDepth_;
        int rc = parser.parseContainer(this);
        --setParametersDepth_;
        return rc;
    }
    if (field == qzSymbol("version_info")) {
        (*section_)->setCompatibility(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("section"), parser)));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int SectionParserHandler::finished(StreamParser&) {
    // The end of a `set_parameters` struct also arrives here; styles are attached once,
    // at the end of the section itself.
    if (setParametersDepth_ > 0) return 0;
    return StreamReaderUtils::applyStyleReferences((*section_)->getMutablePropertyList().get(),
                                                   false);
}

int ReadingOrderSwitchMapsStructHandler::handleStruct(StreamParser& parser, SymbolID) {
    auto pairs = std::make_shared<PositionPairs>();
    PositionPairsListStructHandler entry(book_, pairs.get());
    if (parser.parseContainer(&entry) == 0) (*map_)[entry.targetReadingOrder()] = pairs;
    return 0;
}

int ReadingOrderSwitchMapsStructHandler::handleList(StreamParser& parser, SymbolID) {
    return parser.parseContainer(this);
}

int PositionPairsListStructHandler::setProperty(StreamParser&, SymbolID field,
                                                PropertyValue const& value) {
    if (field == qzSymbol("target_reading_order") && value.isSymbol()) {
        targetReadingOrder_ = value.getPayload();
    }
    return 0;
}

int PositionPairsListStructHandler::handleStruct(StreamParser& parser, SymbolID) {
    PositionPairStructHandler pair(book_);
    if (parser.parseContainer(&pair) != 0) return 0;  // a broken pair is dropped
    pairs_->push_back(std::make_shared<std::pair<Position, Position>>(pair.source(), pair.target()));
    return 0;
}

int PositionPairsListStructHandler::handleList(StreamParser& parser, SymbolID) {
    ++listDepth_;
    int rc = parser.parseContainer(this);
    --listDepth_;
    return rc;
}

int PositionPairsListStructHandler::finished(StreamParser&) {
    constexpr int kDropped = 50;
    if (listDepth_ > 0) return 0;
    if (targetReadingOrder_ == 0 || pairs_->empty() || !book_) return kDropped;
    std::shared_ptr<IBookPositionInfo> positions;
    if (book_->getBookPositionInfo(positions) != 0 || !positions) return kDropped;
    return 0;
}

int PositionPairStructHandler::handleStruct(StreamParser& parser, SymbolID field) {
    Position* target = field == qzSymbol("source_position")   ? &source_
                       : field == qzSymbol("target_position") ? &target_
                                                              : nullptr;
    if (!target) return 0;  // left unread
    handler_PositionStruct position(book_);
    if (parser.parseContainer(&position) == 0) {
        *target = Position(position.elementId(), position.offset());
    }
    return 0;
}

int SectionCreator::createDocSection(std::shared_ptr<IDocSection>& out,
                                     std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                     VZTObjectInfo const& info, IdRenameMap* renameMap) {
    auto section = std::make_shared<DocSection>(book_, 0);
    StreamParser parser(book_, stream, qzSymbol("section"), info.getId(), renameMap);
    SectionParserHandler handler(book_, &section);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    section->setVZTId(std::make_shared<VZTIdBase>(section->getIdSymbol(), book_));
    out = std::move(section);
    return 0;
}

}  // namespace qzsdk
