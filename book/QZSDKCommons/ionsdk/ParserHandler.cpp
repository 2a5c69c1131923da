// The event sink of the Ion parser: one callback per kind of value.
#include "ionsdk/ParserHandler.h"

#include "ionsdk/BlobStream.h"

namespace ionsdk {

// Supplies the do-nothing defaults of a parser's event sink, so that a derived handler overrides
// only the kinds of value it cares about. The callbacks return 0, the result that lets the parse
// go on. The struct, list and s-expression defaults never ask the parser to descend, and
// handleLobRef leaves the buffer in its caller's pointer, so the bytes are not taken over.
ParserHandler::~ParserHandler() = default;

int ParserHandler::handle(IonParser*, SymbolID, long long) {
    return 0;
}
int ParserHandler::handle(IonParser*, SymbolID, std::string const&) {
    return 0;
}
int ParserHandler::handleSymbol(IonParser*, SymbolID, SymbolID) {
    return 0;
}
int ParserHandler::handle(IonParser*, SymbolID, bool) {
    return 0;
}
int ParserHandler::handle(IonParser*, SymbolID, double) {
    return 0;
}
int ParserHandler::handleLob(IonParser*, SymbolID, unsigned char const*, unsigned int) {
    return 0;
}
int ParserHandler::handleLobRef(IonParser*, SymbolID,
                                std::unique_ptr<unsigned char, BlobRefDeleter>&, unsigned int) {
    return 0;
}
int ParserHandler::handleLobStream(IonParser*, SymbolID, std::shared_ptr<BlobStream>) {
    return 0;
}
int ParserHandler::handleTimeStamp(IonParser*, SymbolID, _ion_timestamp const*) {
    return 0;
}
int ParserHandler::handleStruct(IonParser*, SymbolID) {
    return 0;
}
int ParserHandler::handleList(IonParser*, SymbolID) {
    return 0;
}
int ParserHandler::handleSExp(IonParser*, SymbolID) {
    return 0;
}
int ParserHandler::finished(IonParser*) {
    return 0;
}

}  // namespace ionsdk
