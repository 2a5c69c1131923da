// Reads anchor fragments: the anchor's name, its position and its other properties.
#include "fragments/AnchorCreator.h"

#include <cstring>

#include "fragments/StreamReaderUtils.h"
#include "fragments/VersionInfoReader.h"
#include "model/IBookPositionInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

// The first word of an offset's storage: its inline word, or the first word of a 4-byte
// buffer; 0 otherwise.
std::uint32_t offsetWord(ElementOffset const& offset) {
    ElementOffset::OffsetStorage const& storage = offset.storage();
    // An offset that fits neither form gives 0 instead of an error: an 8-byte buffer, for example,
    // yields 0, not its first four bytes.
    if (storage.type() == 0 || (storage.type() == 2 && storage.size() == 4)) {
        std::uint8_t const* data = storage.data();
        if (data == nullptr) return 0;
        std::uint32_t word = 0;
        // The bytes are copied rather than read through a cast pointer, since the buffer need not
        // be aligned for a 32-bit read.
        std::memcpy(&word, data, sizeof word);
        return word;
    }
    return 0;
}

}  // namespace

int handler_AnchorStruct::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == qzSymbol("anchor_name") && value.isSymbol()) {
        anchor_->setAnchorName(value.getPayload());
        return 0;
    }
    // An `anchor_name` that is not a symbol also ends up here, so it is handled like an ordinary
    // property and does not name the anchor.
    return StreamReaderUtils::copyPropertyInto(field, value, properties_.get());
}

int handler_AnchorStruct::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("position")) {
        handler_PositionStruct position(book_);
        // A position that fails part way keeps what was read before the failure.
        parser.parseContainer(&position);
        // This runs whatever the parse returned. A struct that set neither field gives element 0
        // with scalar offset 0.
        anchor_->setPosition(Position(position.elementId(), position.offset()));
    } else if (field == qzSymbol("version_info")) {
        anchor_->setCompatibility(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("anchor"), parser)));
    }
    return 0;
}

int handler_PositionStruct::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == qzSymbol("id")) {
        // An id of another kind is passed over without an error, and the element set before it
        // stays.
        if (value.isNumber() || value.isSymbol()) elementId_ = value.asUnsignedInt();
    } else if (field == qzSymbol("offset")) {
        return StreamReaderUtils::toElementOffset(value, offset_, false);
    } else if (field == qzSymbol("pid")) {
        if (!value.isNumber()) return 0;
        std::shared_ptr<IBookPositionInfo> info;
        // The tests run in this order so that the book is checked before it is asked, and `info`
        // before it is used below.
        if (book_ == nullptr || book_->getBookPositionInfo(info) != 0 || !info) return kUnresolved;
        Position found;
        if (info->getPositionForPID(value.asUnsignedInt(), found) != 0) return kUnresolved;
        // Both members change only after the lookup has succeeded, so an unresolved pid leaves an
        // earlier `id` and `offset` in place. If id 7 is followed by a pid that resolves to
        // element 9, offset 3, the result is 9 and 3.
        elementId_ = found.getElementID();
        offset_ = ElementOffset::scalar(offsetWord(found.getElementOffset()));
    }
    return 0;
}

int handler_PositionStruct::mapId(IdRenameMap* map, std::string const& name, std::string& out,
                                  bool) {
    // The caller's flag is ignored and false is passed on, which keeps names met here out of the
    // rename map.
    return AbstractParserHandler::mapId(map, name, out, false);
}

int AnchorCreator::createAnchor(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                std::shared_ptr<IAnchor>& out, IdRenameMap* renameMap) {
    StreamParser parser(book_, stream, false, renameMap);
    auto anchor = std::make_shared<Anchor>(std::make_shared<__PropertyList>(book_), book_);
    auto properties = std::make_shared<__PropertyList>(book_);
    anchor->setPropertyList(properties);
    handler_AnchorStruct handler(book_, anchor.get(), properties);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    // The id is built from the anchor's name, so it has to wait until the parse has delivered
    // `anchor_name`.
    anchor->setVZTId(std::make_shared<VZTIdBase>(anchor->getAnchorName(), book_));
    out = std::move(anchor);
    return 0;
}

}  // namespace qzsdk
