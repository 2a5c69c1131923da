// Helpers of the configuration tests: a parser over the real services and documents built
// around a widget element.
#pragma once

#include <string>
#include <vector>

#include "webappconfig/ConfigParser.h"

namespace webappconfig_test {

using namespace quorin::tamarelo::config;
using namespace quorin::tamarelo::util;

inline std::shared_ptr<UnicodeUtil> unicode() {
    return std::make_shared<UnicodeUtilICU>();
}

inline TamareloConfigParser makeParser(const std::vector<std::string>& locales = {"en"}) {
    return TamareloConfigParser(locales, std::make_shared<XmlParserLibXml>(),
                                std::make_shared<IRIParserLibXmlICU>(),
                                std::make_shared<IDNConverterICU>(), unicode());
}

// A widget document with the W3C and extension namespaces bound to no prefix and "pruvet".
inline std::string widget(const std::string& body, const std::string& attributes = "") {
    return std::string("<widget xmlns='") + kWidgetsNamespace + "' xmlns:pruvet='" +
           kPruvetNamespace + "' " + attributes + ">" + body + "</widget>";
}

inline std::shared_ptr<Config> parseDoc(TamareloConfigParser& parser, const std::string& text) {
    return parser.parse(text.data(), static_cast<unsigned>(text.size()), nullptr, nullptr);
}

inline std::shared_ptr<Config> parseDoc(const std::string& text,
                                        const std::vector<std::string>& locales = {"en"}) {
    TamareloConfigParser parser = makeParser(locales);
    return parseDoc(parser, text);
}

}  // namespace webappconfig_test
