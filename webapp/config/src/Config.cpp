// Element and BasicConfig::getElements.
#include "webappconfig/Config.h"

#include <cstring>
#include <stdexcept>

namespace quorin::tamarelo::config {

Element::Element(std::shared_ptr<XmlNode> node, const ConfigRules& rules)
    : node_(std::move(node)), rules_(rules) {
    if (!node_) throw std::invalid_argument("node cannot be NULL");
}

Option<std::string> Element::getName() const {
    return node_->getName();
}
Option<std::string> Element::getNamespace() const {
    return node_->getNamespace();
}
LocalizableString Element::getTextContent(bool normalize) const {
    return rules_.getTextContent(node_, normalize);
}
LocalizableString Element::getTextContent() const {
    return getTextContent(false);
}

Option<std::string> Element::getSingleAttributeValue(const char* name,
                                                     const char* namespaceUri) const {
    return rules_.getSingleAttributeValue(node_, namespaceUri, name);
}
Option<std::string> Element::getSingleAttributeValue(const char* name) const {
    return getSingleAttributeValue(name, nullptr);
}
Option<LocalizableString> Element::getSingleDisplayableAttributeValue(
    const char* name, const char* namespaceUri) const {
    return rules_.getSingleDisplayableAttributeValue(node_, namespaceUri, name);
}
Option<LocalizableString> Element::getSingleDisplayableAttributeValue(const char* name) const {
    return getSingleDisplayableAttributeValue(name, nullptr);
}

std::vector<const Element*> BasicConfig::getElements(const char* name,
                                                     const char* namespaceUri) const {
    if (name == nullptr) throw std::invalid_argument("name");
    std::vector<const Element*> found;
    for (const Element& element : elements_) {
        Option<std::string> n = element.getName();
        if (!n.hasValue() || n.get() != name) continue;
        Option<std::string> ns = element.getNamespace();
        bool match =
            namespaceUri == nullptr ? !ns.hasValue() : ns.hasValue() && ns.get() == namespaceUri;
        if (match) found.push_back(&element);
    }
    return found;
}

}  // namespace quorin::tamarelo::config
