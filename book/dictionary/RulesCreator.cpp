// The parser of the stored inflection-rule table.
#include "RulesCreator.h"

#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/SimpleStreams.h"

namespace QZDictionary {

namespace {

std::string rulesFieldName(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    std::string text;
    ionsdk::SymbolTable::symbolToString(parser->accessSymbolTable(), field, text);
    return text;
}

}  // namespace

// Control goes down one handler per level: each top-level list, each struct in it, then the
// struct's fields, all filling the caller's vector by reference.
int RulesCreator::createRules(std::shared_ptr<qzio::__ISimpleIStream> stream,
                              std::vector<Rule>& rules) {
    if (!stream || !stream->isValid()) return 2;
    // Declared before the parser, so it is destroyed after this function's hold on the parser is
    // gone.
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::IonParser> parser;
    if (ionsdk::IonParser::getInstance(parser, stream, &chain,
                                       static_cast<ionsdk::SymbolTable const*>(nullptr)) != 0) {
        return 2;
    }
    // Cleared only once a parser exists, so the earlier failures leave the caller's old rules as
    // they were.
    rules.clear();
    RulesListParserHandler handler(rules);
    return parser->parseIonSequence(&handler) == 0 ? 0 : 2;
}

int RulesListParserHandler::handleList(ionsdk::IonParser* parser, ionsdk::SymbolID) {
    RulesStructParserHandler structs(rules_);
    return parser->parseNestedContent(&structs);
}

int RulesStructParserHandler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID) {
    Rule rule;
    RuleParserHandler fields(rule);
    int result = parser->parseNestedContent(&fields);
    if (result != 0) return result;
    // Appended only after the whole struct has parsed, so an error drops the half-read rule. A
    // struct without an id or count keeps the default -1.
    rules_.push_back(rule);
    return 0;
}

int RuleParserHandler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) {
    const std::string name = rulesFieldName(parser, field);
    // Only the low 32 bits are kept.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(value));
    // Integer fields with other names are passed over and still return 0, so they do not fail the
    // table.
    if (name == "id") {
        rule_.setId(low);
    } else if (name == "count") {
        rule_.setCount(low);
    }
    return 0;
}

int RuleParserHandler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                              std::string const& value) {
    if (rulesFieldName(parser, field) == "rule") rule_.setRule(value);
    return 0;
}

}  // namespace QZDictionary
