// ConfigRules: the text-level rules of widget configuration documents (element names, languages,
// attribute values, text content and direction, keyword lists, integers, booleans and
// application ids).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "webapputil/LocalizableString.h"
#include "webapputil/Option.h"
#include "webapputil/Xml.h"

namespace quorin::tamarelo::config {

using util::LocalizableString;
using util::Option;
using util::UnicodeUtil;
using util::XmlNode;

// The namespaces of configuration documents.
inline constexpr const char* kWidgetsNamespace = "http://www.w3.org/ns/widgets";
inline constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr const char* kPruvetNamespace = "http://pruvet.vexo33.com/ns/widgets";

class ConfigRules {
  public:
    explicit ConfigRules(std::shared_ptr<UnicodeUtil> unicodeUtil);

    bool xmlNodeHasName(std::shared_ptr<XmlNode> node, const char* namespaceUri,
                        const char* name) const;
    bool xmlNodeHasExplicitLang(std::shared_ptr<XmlNode> node) const;
    bool xmlNodeHasExplicitLang(std::shared_ptr<XmlNode> node, const char* lang) const;
    Option<std::string> getSingleAttributeValue(std::shared_ptr<XmlNode> node,
                                                const char* namespaceUri, const char* name) const;
    Option<LocalizableString> getSingleDisplayableAttributeValue(std::shared_ptr<XmlNode> node,
                                                                 const char* namespaceUri,
                                                                 const char* name) const;
    LocalizableString::Direction determineDirectionality(std::shared_ptr<XmlNode> node) const;
    LocalizableString getTextContent(std::shared_ptr<XmlNode> node, bool normalize) const;
    std::vector<std::string> parseListOfKeywords(const char* text) const;
    // Throws std::invalid_argument or std::overflow_error "input" (see the rules).
    unsigned int parseNonNegativeInteger(const char* text) const;
    bool parseBoolean(const char* text) const;
    bool isValidPruvetApplicationId(const char* text) const;

    const std::shared_ptr<UnicodeUtil>& unicodeUtil() const { return unicodeUtil_; }

  private:
    std::shared_ptr<UnicodeUtil> unicodeUtil_;
};

// A positive integer, or nothing.
Option<unsigned int> parseWidthOrHeight(const ConfigRules& rules, const Option<std::string>& value);

}  // namespace quorin::tamarelo::config
