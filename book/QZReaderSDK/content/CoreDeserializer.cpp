// Reading core objects back from their Ion form.
#include "content/CoreDeserializer.h"

#include <string>

#include "ionsdk/IonParser.h"
#include "qzsdk/CoreParserHandlers.h"

namespace qzsdk {

int CoreDeserializer::deserialize(std::shared_ptr<qzio::__ISimpleIStream> stream,
                                  std::shared_ptr<ICoreObjectID> const& id,
                                  std::shared_ptr<ICoreObject>& out) {
    if (!factory_) return 1;
    std::shared_ptr<ionsdk::IonParser> parser;
    if (ionsdk::IonParser::getInstance(parser, std::move(stream), nullptr, symbols_) != 0) return 1;
    // The type annotation and the fields are read as far as the input allows; what is
    // missing is left to the factory.
    std::string typeName;
    if (parser->parseNext() == 0) parser->getCurrentAnnotation(typeName);
    auto properties = std::make_shared<CorePropertyList>();
    CoreStructParserHandler handler(properties, symbols_, strings_);
    parser->parseNestedContent(&handler);
    auto type = std::make_shared<CoreObjectType>(typeName.c_str());
    return factory_->createObject(type, id, properties, out);
}

}  // namespace qzsdk
