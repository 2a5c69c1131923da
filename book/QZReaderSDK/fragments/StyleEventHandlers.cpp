// Readers of two lists of a structure: its style events and its word boundaries. The
// word boundaries may also be read later from the place their list was recorded at.
#include "fragments/StyleEventHandlers.h"

#include "fragments/StreamReaderUtils.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

int StyleEventListHandler::handleStruct(StreamParser& parser, SymbolID) {
    EventsData event(book_);
    StyleEventHandler handler(book_, &event);
    if (parser.parseContainer(&handler) == 0) events_->push_back(event);
    return 0;
}

int StyleEventHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == qzSymbol("offset") || field == qzSymbol("length")) {
        bool isOffset = field == qzSymbol("offset");
        ElementOffset offset = isOffset ? event_->getOffset() : event_->getLength();
        int result = StreamReaderUtils::toElementOffset(value, offset, !isOffset);
        if (isOffset) {
            event_->setOffset(offset);
        } else {
            event_->setLength(offset);
        }
        return result;
    }
    return StreamReaderUtils::copyPropertyInto(field, value, event_->setProperties());
}

int StyleEventHandler::finished(StreamParser&) {
    return StreamReaderUtils::applyStyleReferences(event_->setProperties(), false);
}

int WordBoundaryListHandler::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    values_->push_back(value);
    return 0;
}

int WordBoundaryCreator::create(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                std::shared_ptr<_stream_info> const& location,
                                std::vector<PropertyValue>& out) {
    if (!stream || !location) return AbstractParserHandler::kReadFailed;
    StreamParser parser(book_, stream, location);
    std::vector<PropertyValue> values;
    if (parser.next() != 0 || readWordBoundaries(parser, values) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    out = std::move(values);
    return 0;
}

int WordBoundaryCreator::readWordBoundaries(StreamParser& parser,
                                            std::vector<PropertyValue>& out) {
    // Read aside, so that a list that fails part way leaves the caller's vector as it was.
    std::vector<PropertyValue> values;
    if (parser.isBinary()) {
        int length = parser.getValueContentLength();
        // Two elements for every three bytes; a length beyond the input is not believed.
        if (length > 0 && static_cast<unsigned long long>(length) <= parser.getInputLength()) {
            values.reserve(static_cast<std::size_t>(length) / 3 * 2);
        }
    }
    WordBoundaryListHandler handler(book_, &values);
    if (parser.parseContainer(&handler) != 0) return AbstractParserHandler::kReadFailed;
    if (values.capacity() > values.size()) values.shrink_to_fit();
    if (out.empty()) {
        out.swap(values);
    } else {
        out.insert(out.end(), values.begin(), values.end());
    }
    return 0;
}

}  // namespace qzsdk
