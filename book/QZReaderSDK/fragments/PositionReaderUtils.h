// Readers of the Ion form of positions over the generic Ion parser: the properties of a
// position as data-structure values, and a whole serialized position.
#pragma once

#include <memory>
#include <vector>

#include "ionsdk/IonParser.h"
#include "ionsdk/ParserHandler.h"
#include "qzds/PropertyValue.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class PositionReaderUtils {
  public:
    // Every value of a struct becomes a property of a position property list, made when
    // the first one arrives.
    class handler_GenericIonStruct : public ionsdk::ParserHandler {
      public:
        int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) override;
        int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                   std::string const& value) override;
        int handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                         ionsdk::SymbolID value) override;
        int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, bool value) override;
        int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, double value) override;
        int handleLobRef(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                         std::unique_ptr<unsigned char, ionsdk::BlobRefDeleter>& data,
                         unsigned int length) override;
        int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;
        int handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

        virtual int setValue(ionsdk::IonParser* parser, SymbolID const& field,
                             qzds::PropertyValue const& value);
        virtual bool hasProperties() const { return properties_ != nullptr; }
        virtual std::shared_ptr<PositionPropertyList> takeProperties() { return properties_; }

      private:
        std::shared_ptr<PositionPropertyList> properties_;
    };

    // Every value of a list is appended to the vector.
    class handler_GenericIonList : public handler_GenericIonStruct {
      public:
        explicit handler_GenericIonList(std::vector<qzds::PropertyValue>* values)
            : values_(values) {}
        int setValue(ionsdk::IonParser* parser, SymbolID const& field,
                     qzds::PropertyValue const& value) override;

      private:
        std::vector<qzds::PropertyValue>* values_;
    };

    // The struct the parser stands on as a property-list value (left unset when it has no
    // property); errors of the parse pass through.
    static int readPositionStruct(ionsdk::IonParser* parser, qzds::PropertyValue& out);
    // The list the parser stands on as a list value; 5 when it cannot be filled.
    static int readPositionList(ionsdk::IonParser* parser, qzds::PropertyValue& out);
    // Lists are valid when every element is; property maps only as position property
    // lists (with `deep`, of valid values); anything else is valid.
    static bool isValidComplexPositionValue(qzds::PropertyValue const& value, bool deep);
    // Reads the Ion form of a serialized position; 0, or 4 (`out` unchanged).
    static int deserializePosition(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                   Position& out);
};

// The top struct of a serialized position: `id` the element, `offset` the offset, every
// other field a property of the position.
class handler_PositionV2 : public PositionReaderUtils::handler_GenericIonStruct {
  public:
    handler_PositionV2();
    int setValue(ionsdk::IonParser* parser, SymbolID const& field,
                 qzds::PropertyValue const& value) override;

    ElementID elementId() const { return elementId_; }
    ElementOffset const& offset() const { return offset_; }
    std::shared_ptr<PositionPropertyList> const& properties() const { return positionProperties_; }

  private:
    ElementID elementId_ = 0;
    std::shared_ptr<PositionPropertyList> positionProperties_;
    ElementOffset offset_;
};

}  // namespace qzsdk
