// Reads a dictionary's stored inflection-rule table (an Ion stream of lists of rule structs).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Rule.h"
#include "ionsdk/ParserHandler.h"

namespace qzio {
class __ISimpleIStream;
}

namespace QZDictionary {

class RulesCreator {
  public:
    // 0 after replacing `rules` with the table; 2 for a missing or invalid stream, a parser
    // that cannot be made, or a parse error (rules read before the error stay).
    static int createRules(std::shared_ptr<qzio::__ISimpleIStream> stream,
                           std::vector<Rule>& rules);
};

// A top-level list: each struct inside it is one rule.
class RulesListParserHandler : public ionsdk::ParserHandler {
  public:
    explicit RulesListParserHandler(std::vector<Rule>& rules) : rules_(rules) {}
    int handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  private:
    std::vector<Rule>& rules_;
};

// A struct inside a top-level list: read into a rule and appended.
class RulesStructParserHandler : public ionsdk::ParserHandler {
  public:
    explicit RulesStructParserHandler(std::vector<Rule>& rules) : rules_(rules) {}
    int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  private:
    std::vector<Rule>& rules_;
};

// The fields of one rule struct: "rule" (string), "id" and "count" (integers).
class RuleParserHandler : public ionsdk::ParserHandler {
  public:
    explicit RuleParserHandler(Rule& rule) : rule_(rule) {}
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) override;
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field,
               std::string const& value) override;
    using ionsdk::ParserHandler::handle;

  private:
    Rule& rule_;
};

}  // namespace QZDictionary
