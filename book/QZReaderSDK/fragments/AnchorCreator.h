// Reads anchor fragments: the anchor's name, its position and its other properties.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/Anchor.h"
#include "qzsdk/ElementOffset.h"

namespace qzsdk {

class handler_AnchorStruct : public AbstractParserHandler {
  public:
    handler_AnchorStruct(IDigitalBook* book, Anchor* anchor,
                         std::shared_ptr<__PropertyList> properties)
        : AbstractParserHandler(book), anchor_(anchor), properties_(std::move(properties)) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    Anchor* anchor_;
    std::shared_ptr<__PropertyList> properties_;
};

// A position struct: `id` (the element), `offset`, or `pid` (a position id resolved through
// the book's position information); a later field overwrites what an earlier one set.
class handler_PositionStruct : public AbstractParserHandler {
  public:
    explicit handler_PositionStruct(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    // Names inside a position are mapped, but none is added to the rename map.
    int mapId(IdRenameMap* map, std::string const& name, std::string& out, bool record) override;

    ElementID elementId() const { return elementId_; }
    ElementOffset const& offset() const { return offset_; }

    // A position id that does not resolve.
    static constexpr int kUnresolved = 50;

  private:
    ElementID elementId_ = 0;
    ElementOffset offset_ = ElementOffset::scalar(0);
};

class AnchorCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // 0 with the new anchor, or 4 (`out` unchanged).
    int createAnchor(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                     std::shared_ptr<IAnchor>& out, IdRenameMap* renameMap);
};

}  // namespace qzsdk
