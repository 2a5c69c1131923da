// ConfigRules and parseWidthOrHeight.
#include "webappconfig/ConfigRules.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "webapputil/TextUtil.h"

namespace quorin::tamarelo::config {

using qwa::util::StringUtil;

ConfigRules::ConfigRules(std::shared_ptr<UnicodeUtil> unicodeUtil)
    : unicodeUtil_(std::move(unicodeUtil)) {
    if (!unicodeUtil_) throw std::invalid_argument("unicodeUtil cannot be NULL");
}

bool ConfigRules::xmlNodeHasName(std::shared_ptr<XmlNode> node, const char* namespaceUri,
                                 const char* name) const {
    if (!node || name == nullptr) return false;
    Option<std::string> nodeName = node->getName();
    if (!nodeName.hasValue() || nodeName.get() != name) return false;
    Option<std::string> ns = node->getNamespace();
    if (namespaceUri == nullptr) return !ns.hasValue();
    return ns.hasValue() && ns.get() == namespaceUri;
}

bool ConfigRules::xmlNodeHasExplicitLang(std::shared_ptr<XmlNode> node) const {
    Option<std::string> lang = node->getAttribute("lang", kXmlNamespace);
    return lang.hasValue() && !lang.get().empty();
}

bool ConfigRules::xmlNodeHasExplicitLang(std::shared_ptr<XmlNode> node, const char* lang) const {
    Option<std::string> value = node->getAttribute("lang", kXmlNamespace);
    return lang != nullptr && value.hasValue() && value.get() == lang;
}

Option<std::string> ConfigRules::getSingleAttributeValue(std::shared_ptr<XmlNode> node,
                                                         const char* namespaceUri,
                                                         const char* name) const {
    Option<std::string> value = node->getAttribute(name, namespaceUri);
    if (!value.hasValue()) return value;
    StringUtil::squeeze(value.get());
    StringUtil::trim(value.get());
    return value;
}

Option<LocalizableString> ConfigRules::getSingleDisplayableAttributeValue(
    std::shared_ptr<XmlNode> node, const char* namespaceUri, const char* name) const {
    Option<std::string> value = getSingleAttributeValue(node, namespaceUri, name);
    if (!value.hasValue()) return {};
    LocalizableString::Direction direction = determineDirectionality(node);
    std::string lang = node->getXmlLang();
    LocalizableString text(unicodeUtil_, direction, lang);
    text.append(value.get(), direction, lang);
    return text;
}

LocalizableString::Direction ConfigRules::determineDirectionality(
    std::shared_ptr<XmlNode> node) const {
    for (std::shared_ptr<XmlNode> n = node; n; n = n->getParent()) {
        if (n->getNodeType() != XmlNode::ELEMENT) continue;
        Option<std::string> dir = n->getAttribute("dir");
        if (!dir.hasValue()) continue;
        const std::string& d = dir.get();
        if (d == "ltr") return LocalizableString::LTR;
        if (d == "rtl") return LocalizableString::RTL;
        if (d == "lro") return LocalizableString::LRO;
        if (d == "rlo") return LocalizableString::RLO;
    }
    return LocalizableString::LTR;
}

LocalizableString ConfigRules::getTextContent(std::shared_ptr<XmlNode> node, bool normalize) const {
    LocalizableString result(unicodeUtil_, LocalizableString::LTR, "");
    std::vector<std::shared_ptr<XmlNode>> children = node->getChildren();
    if (children.empty() && !node->getFirstElementChild()) return result;
    std::string lang = node->getXmlLang();
    LocalizableString::Direction dir = determineDirectionality(node);
    for (const auto& child : children) {
        if (child->getNodeType() == XmlNode::TEXT) {
            Option<std::string> text = child->getContent();
            result.append(text.hasValue() ? text.get() : std::string(), dir, lang);
        } else if (child->getNodeType() == XmlNode::ELEMENT) {
            result.append(getTextContent(child, false));
        }
    }
    result.setLanguageTag(lang);
    result.setDirection(dir);
    if (normalize) result.normalizeWhitespace().trim();
    return result;
}

std::vector<std::string> ConfigRules::parseListOfKeywords(const char* text) const {
    if (text == nullptr) return {};
    std::string cleaned = text;
    StringUtil::squeeze(cleaned);
    StringUtil::trim(cleaned);
    return StringUtil::split(cleaned, ' ');
}

unsigned int ConfigRules::parseNonNegativeInteger(const char* text) const {
    if (text == nullptr) throw std::invalid_argument("input is null");
    size_t length = std::strlen(text);
    if (length == 0) throw std::invalid_argument("input");
    unsigned int value = 0;
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            if (i + 1 == length) throw std::invalid_argument("input");
            continue;
        }
        if (c < '0' || c > '9') return value;
        unsigned int digit = c - '0';
        if (value > 429496729u || value * 10u > 4294967295u - digit)
            throw std::overflow_error("input");
        value = value * 10u + digit;
    }
    return value;
}

bool ConfigRules::parseBoolean(const char* text) const {
    if (text == nullptr) throw std::invalid_argument("input is null");
    if (std::strcmp(text, "true") == 0) return true;
    if (std::strcmp(text, "false") == 0) return false;
    throw std::invalid_argument("input is not a valid boolean");
}

bool ConfigRules::isValidPruvetApplicationId(const char* text) const {
    if (text == nullptr) return false;
    size_t length = strnlen(text, 33);
    if (length < 1 || length > 32) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

Option<unsigned int> parseWidthOrHeight(const ConfigRules& rules,
                                        const Option<std::string>& value) {
    if (!value.hasValue()) return {};
    try {
        unsigned int parsed = rules.parseNonNegativeInteger(value.get().c_str());
        if (parsed == 0) return {};
        return parsed;
    } catch (const std::invalid_argument&) {
        return {};
    } catch (const std::overflow_error&) {
        return {};
    }
}

}  // namespace quorin::tamarelo::config
