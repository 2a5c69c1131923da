// Readers of Ion containers whose shape a fragment does not fix: structs become property
// lists or numbers with units, lists become list values, s-expressions become conditions
// or parameters. Plus the helpers that handlers share to store what they read.
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "qzsdk/ElementOffset.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class __PropertyList;

// The keep-together struct: `first` in bits 0-3, `last` in bits 4-7, each at most 15.
class handler_KeepTogetherIonStruct : public AbstractParserHandler {
  public:
    explicit handler_KeepTogetherIonStruct(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    std::uint32_t packed() const { return packed_; }

  private:
    std::uint32_t packed_ = 0;
};

// Any other struct: a dimension ({value, unit}) or a property list of its fields.
class handler_ArbitraryIonStruct : public AbstractParserHandler {
  public:
    explicit handler_ArbitraryIonStruct(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    // The value of the struct once read.
    PropertyValue result() const;

  private:
    PropertyValue dimension() const;

    std::shared_ptr<__PropertyList> list_;
    bool numberIsInteger_ = false;
    int integer_ = 0;
    double number_ = 0;
    SymbolID unit_ = qzSymbol("pt");
    bool isDimension_ = false;
};

class StreamReaderUtils {
  public:
    // Collects the elements of a list.
    class handler_ArbitraryIonList : public AbstractParserHandler {
      public:
        handler_ArbitraryIonList(IDigitalBook* book, std::vector<PropertyValue>* values)
            : AbstractParserHandler(book), values_(values) {}
        int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
        int handleStruct(StreamParser& parser, SymbolID field) override;
        int handleList(StreamParser& parser, SymbolID field) override;

      private:
        std::vector<PropertyValue>* values_;
    };

    // An s-expression of symbols: type words (asSymbol ... asStructure) and the parameter.
    class ParameterHandler : public AbstractParserHandler {
      public:
        explicit ParameterHandler(IDigitalBook* book) : AbstractParserHandler(book) {}
        int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
        PropertyValue const& result() const { return result_; }

      private:
        PropertyValue::eParameterTypes type_ = PropertyValue::SymbolParameter;
        PropertyValue result_;
    };

    // Attaches the list's `style` (or `parent_style`) as its based-on styles: each element
    // of a list in order, or the one symbol. 8 for a null list, else 0.
    static int applyStyleReferences(__PropertyList* list, bool parentStyle);
    // An element offset from a value: a property list with `left` and `top` (or, when
    // allowed, `width` and `height`) gives a point, a blob raw bytes, anything else a
    // scalar. 22 (`out` unchanged) for a property list without either pair.
    static int toElementOffset(PropertyValue const& value, ElementOffset& out, bool allowSize);
    // Sets the property in the target, replacing an earlier value; 0.
    static int copyPropertyInto(SymbolID name, PropertyValue const& value, __PropertyList* target);
};

}  // namespace qzsdk
