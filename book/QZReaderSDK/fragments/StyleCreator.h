// Reads `style` fragments (one named property list) and style groups (a list of them).
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class __PropertyList;

class handler_StyleStruct : public AbstractParserHandler {
  public:
    // 42: a style without a symbol `style_name`.
    static constexpr int kNoStyleName = 42;

    handler_StyleStruct(IDigitalBook* book, std::shared_ptr<__PropertyList>* properties)
        : AbstractParserHandler(book), properties_(properties) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleSExp(StreamParser& parser, SymbolID field) override;
    // Requires the name, then attaches the parent styles.
    int finished(StreamParser& parser) override;

  private:
    std::shared_ptr<__PropertyList>* properties_;
};

class handler_StyleGroupStruct : public AbstractParserHandler {
  public:
    handler_StyleGroupStruct(IDigitalBook* book,
                             std::vector<std::shared_ptr<__PropertyList>>* styles)
        : AbstractParserHandler(book), styles_(styles) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    std::vector<std::shared_ptr<__PropertyList>>* styles_;
};

class StyleCreator : public AbstractCreator {
  public:
    explicit StyleCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // Fills `properties` (made by the caller, bound to the book); 0 or 4.
    int readStyle(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                  std::shared_ptr<__PropertyList>& properties, IdRenameMap* renameMap);
    // Appends one new property list per style struct; 0 or 4. Styles read before a failure
    // stay in `styles`.
    int readStyleGroup(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                       std::vector<std::shared_ptr<__PropertyList>>& styles);
};

}  // namespace qzsdk
