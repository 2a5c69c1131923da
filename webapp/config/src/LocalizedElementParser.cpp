// LocalizedElementParser: one W3C element of a configuration document in every language.
#include "webappconfig/ConfigParser.h"

namespace quorin::qwa::config {

using namespace quorin::tamarelo::config;
using quorin::tamarelo::util::UnicodeUtilICU;
using quorin::tamarelo::util::XmlParserLibXml;

std::map<std::string, std::string> LocalizedElementParser::getLocalizedElementMap(
    const char* buffer, unsigned int size, const char* elementName, bool normalize) {
    auto unicodeUtil = std::make_shared<UnicodeUtilICU>();
    ConfigRules rules(unicodeUtil);
    XmlParserLibXml xmlParser;
    auto document = xmlParser.parse(buffer, size, nullptr, nullptr);
    auto root = document->getDocumentElement();
    if (!root) throw ConfigParser::ConfigException("Document root is null", 0, 0);
    std::map<std::string, std::string> texts;
    for (auto child = root->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (!rules.xmlNodeHasName(child, kWidgetsNamespace, elementName)) continue;
        std::string key = "*";
        if (rules.xmlNodeHasExplicitLang(child))
            key = child->getAttribute("lang", kXmlNamespace).get();
        texts.emplace(key, rules.getTextContent(child, normalize).c_str());
    }
    return texts;
}

}  // namespace quorin::qwa::config
