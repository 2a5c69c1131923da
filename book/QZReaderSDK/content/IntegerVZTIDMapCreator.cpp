// Reads the `qz.vztid_eid_map` fragment (object id texts and their element ids) into a map.
#include "content/IntegerVZTIDMapCreator.h"

#include <cmath>

#include "fragments/StreamParser.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

constexpr int kNotAnElementId = 22;

}  // namespace

int IntegerVZTIDMapHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == qzSymbol("id")) {
        haveId_ = value.isInteger() || value.isFloat();
        if (value.isInteger()) {
            id_ =
                value.getKind() == PropertyValue::kUnsignedInt ? value.getPayload() : value.asInt();
        } else if (value.isFloat()) {
            float number = std::trunc(value.asFloat());
            // Element ids are 32-bit: a float outside them gives none.
            id_ = number >= 0.0f && number < 4294967296.0f ? static_cast<std::int64_t>(number) : 0;
        }
    } else if (field == qzSymbol("vzt_id") && value.isSymbol()) {
        ISymbolTable* symbols = book_ != nullptr ? book_->getSymbolTable() : nullptr;
        if (symbols != nullptr) text_ = symbols->getSymbolString(value.getPayload());
    }
    return 0;
}

int IntegerVZTIDMapHandler::handleStringValue(StreamParser& parser, qzds::IStringTable const*,
                                              SymbolID field) {
    if (field != qzSymbol("vzt_id")) return 0;
    std::string text;
    if (int rc = readStringValue(parser, text); rc != 0) return rc;
    text_ = std::move(text);
    return 0;
}

int IntegerVZTIDMapHandler::handleStruct(StreamParser& parser, SymbolID) {
    if (depth_ >= kMaxDepth) return kEntryFailed;
    // Each entry starts afresh: one lacking its id or text maps nothing, rather than
    // moving the previous entry's text to another id.
    id_ = 0;
    haveId_ = false;
    text_.clear();
    ++depth_;
    int rc = parser.parseContainer(this);
    --depth_;
    if (rc != 0) return kEntryFailed;
    if (!haveId_ || text_.empty()) return 0;
    // An entry whose number is no 32-bit element id, or whose id another entry holds, is
    // passed over; the rest still load.
    rc = map_->addMapping(text_, id_, false);
    return rc == kNotAnElementId || rc == VZTIDToEIDMap::kHeldByAnother ? 0 : rc;
}

int IntegerVZTIDMapHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("entries")) return 0;
    if (depth_ >= kMaxDepth) return kEntryFailed;
    ++depth_;
    int rc = parser.parseContainer(this);
    --depth_;
    return rc;
}

int IntegerVZTIDMapCreator::read(VZTIDToEIDMap& map,
                                 std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    // A reader of its own: the map is stored in binary whatever form the book's other
    // fragments take.
    StreamParser parser(book_, stream, true, nullptr);
    IntegerVZTIDMapHandler handler(book_, &map);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return result::kBadData;
    }
    return 0;
}

}  // namespace qzsdk
