// Reader of a book directory's manifest: the struct annotated "digital_content_manifest",
// its names compared as texts, without the format's symbol table.
#include "fragments/ManifestReader.h"

#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

std::string fieldText(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    std::string text;
    ionsdk::SymbolTable::symbolToString(parser->accessSymbolTable(), field, text);
    return text;
}

}  // namespace

int ManifestHandler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) {
    if (fieldText(parser, field) == "version") manifest_->setVersion(value);
    return 0;
}

int ManifestHandler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                            std::string const& value) {
    std::string name = fieldText(parser, field);
    if (name == "storage_type") manifest_->setStorageType(value);
    if (name == "digital_content_name") manifest_->setContentName(value);
    return 0;
}

int ManifestHandler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID) {
    int id = 0;
    std::string annotation;
    if (int rc = parser->getCurrentAnnotation(id, annotation); rc != 0) return rc;
    if (annotation != "digital_content_manifest") return 0;
    return parser->parseNestedContent(this);
}

int readManifest(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 std::shared_ptr<Manifest>& out) {
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::IonParser> parser;
    if (ionsdk::IonParser::getInstance(parser, stream, &chain,
                                       static_cast<ionsdk::SymbolTable const*>(nullptr)) != 0) {
        return result::kInvalid;
    }
    auto manifest = std::make_shared<Manifest>();
    out = manifest;
    ManifestHandler handler(manifest.get());
    return parser->parseIonSequence(&handler) == 0 ? 0 : result::kInvalid;
}

}  // namespace qzsdk
