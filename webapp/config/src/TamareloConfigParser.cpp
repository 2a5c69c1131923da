// TamareloConfigParser: parsing, the widget root, localisation, element dispatch and the W3C
// elements.
#include <algorithm>
#include <stdexcept>

#include "webappconfig/ConfigParser.h"

namespace quorin::tamarelo::config {

TamareloConfigParser::TamareloConfigParser(const std::vector<std::string>& locales,
                                           std::shared_ptr<XmlParser> xmlParser,
                                           std::shared_ptr<IRIParser> iriParser,
                                           std::shared_ptr<IDNConverter> idnConverter,
                                           std::shared_ptr<UnicodeUtil> unicodeUtil)
    : locales_(locales),
      xmlParser_(xmlParser ? std::move(xmlParser)
                           : throw std::invalid_argument("xmlParser cannot be NULL")),
      iriParser_(iriParser ? std::move(iriParser)
                           : throw std::invalid_argument("iriParser cannot be NULL")),
      idnConverter_(idnConverter ? std::move(idnConverter)
                                 : throw std::invalid_argument("idnConverter cannot be NULL")),
      unicodeUtil_(unicodeUtil ? std::move(unicodeUtil)
                               : throw std::invalid_argument("unicodeUtil cannot be NULL")),
      rules_(unicodeUtil_) {}

std::shared_ptr<Config> TamareloConfigParser::parse(const char* buffer, unsigned int size,
                                                    const char* url, const char* encoding) {
    if (buffer == nullptr) throw std::invalid_argument("buffer cannot be NULL");
    std::shared_ptr<XmlDocument> document;
    try {
        document = xmlParser_->parse(buffer, size, url, encoding);
    } catch (const ParseException& e) {
        throw ConfigException(e.what(), e.getLine(), e.getColumn());
    }
    return process(document, locales_);
}

std::shared_ptr<Config> TamareloConfigParser::parse(const char* path, const char* encoding) {
    if (path == nullptr) throw std::invalid_argument("path cannot be NULL");
    std::shared_ptr<XmlDocument> document;
    try {
        document = xmlParser_->parse(path, encoding);
    } catch (const ParseException& e) {
        throw ConfigException(e.what(), e.getLine(), e.getColumn());
    }
    return process(document, locales_);
}

std::shared_ptr<Config> TamareloConfigParser::process(std::shared_ptr<XmlDocument> document,
                                                      const std::vector<std::string>& locales) {
    if (!document) throw std::invalid_argument("document cannot be NULL");
    config_ = std::make_shared<BasicConfig>();
    config_->document() = document;
    std::shared_ptr<XmlNode> root = document->getDocumentElement();
    if (!root || !rules_.xmlNodeHasName(root, kWidgetsNamespace, "widget"))
        throw ConfigException(
            std::string("Document root is not a 'widget' from '") + kWidgetsNamespace + "'.",
            root ? static_cast<int>(root->getLineNumber()) : 0, 0);
    config_->userAgentLocales() = locales;
    config_->quorAuthMode() = 0;
    processRootAttributes(root);
    if (root->getFirstElementChild())
        for (const auto& node : localisedElements(root)) dispatch(node);
    return config_;
}

bool TamareloConfigParser::isIri(const std::string& text) {
    return iriParser_->tryParse(text.c_str(), iri_);
}

Option<std::string> TamareloConfigParser::attribute(const std::shared_ptr<XmlNode>& node,
                                                    const char* name) const {
    return rules_.getSingleAttributeValue(node, nullptr, name);
}

void TamareloConfigParser::processRootAttributes(const std::shared_ptr<XmlNode>& root) {
    std::vector<std::string>& locales = config_->userAgentLocales();
    Option<std::string> defaultLocale = attribute(root, "defaultlocale");
    if (defaultLocale.hasValue() && !defaultLocale.get().empty() &&
        std::find(locales.begin(), locales.end(), defaultLocale.get()) == locales.end())
        locales.push_back(defaultLocale.get());
    locales.push_back("*");

    Option<std::string> id = attribute(root, "id");
    if (id.hasValue() && isIri(id.get())) config_->id() = id;

    Option<LocalizableString> version =
        rules_.getSingleDisplayableAttributeValue(root, nullptr, "version");
    if (version.hasValue() && !version.get().empty()) config_->version() = version;

    Option<std::string> appId =
        rules_.getSingleAttributeValue(root, kPruvetNamespace, "applicationId");
    if (appId.hasValue() && rules_.isValidPruvetApplicationId(appId.get().c_str()))
        config_->pruvetApplicationId() = appId;

    Option<std::string> appVersion =
        rules_.getSingleAttributeValue(root, kPruvetNamespace, "applicationVersion");
    if (appVersion.hasValue()) {
        try {
            config_->pruvetApplicationVersion() =
                rules_.parseNonNegativeInteger(appVersion.get().c_str());
        } catch (const std::invalid_argument&) {
        } catch (const std::overflow_error&) {
        }
    }

    config_->height() = parseWidthOrHeight(rules_, attribute(root, "height"));
    config_->width() = parseWidthOrHeight(rules_, attribute(root, "width"));

    Option<std::string> viewmodes = attribute(root, "viewmodes");
    if (viewmodes.hasValue()) {
        std::vector<std::string> modes;
        for (const std::string& mode : rules_.parseListOfKeywords(viewmodes.get().c_str()))
            if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
        config_->windowModes() = modes;
    }
}

std::vector<std::shared_ptr<XmlNode>> TamareloConfigParser::localisedElements(
    const std::shared_ptr<XmlNode>& root) {
    std::vector<std::shared_ptr<XmlNode>> ordered;
    const std::vector<std::string> locales = config_->userAgentLocales();
    for (const std::string& locale : locales) {
        for (auto child = root->getFirstElementChild(); child;
             child = child->getNextElementSibling()) {
            bool selected = locale == "*" ? !rules_.xmlNodeHasExplicitLang(child)
                                          : rules_.xmlNodeHasExplicitLang(child, locale.c_str());
            if (selected) ordered.push_back(child);
        }
    }
    return ordered;
}

void TamareloConfigParser::dispatch(const std::shared_ptr<XmlNode>& node) {
    config_->elements().emplace_back(node, rules_);
    using W3cAction = void (TamareloConfigParser::*)(const std::shared_ptr<XmlNode>&);
    static const std::pair<const char*, W3cAction> w3c[] = {
        {"name", &TamareloConfigParser::processName},
        {"description", &TamareloConfigParser::processDescription},
        {"license", &TamareloConfigParser::processLicense},
        {"icon", &TamareloConfigParser::processIcon},
        {"author", &TamareloConfigParser::processAuthor},
        {"preference", &TamareloConfigParser::processPreference},
        {"content", &TamareloConfigParser::processContent},
        {"param", nullptr},
        {"feature", &TamareloConfigParser::processFeature},
        {"access", &TamareloConfigParser::processAccess},
    };
    for (const auto& [name, action] : w3c) {
        if (!rules_.xmlNodeHasName(node, kWidgetsNamespace, name)) continue;
        if (action != nullptr) (this->*action)(node);
        return;
    }
    using ExtensionAction = bool (TamareloConfigParser::*)(std::shared_ptr<XmlNode>);
    static const std::pair<const char*, ExtensionAction> extensions[] = {
        {"cookiejar", &TamareloConfigParser::processCookieJar},
        {"auth", &TamareloConfigParser::processAuth},
        {"network", &TamareloConfigParser::processNetwork},
        {"gestures", &TamareloConfigParser::processGestures},
        {"permissions", &TamareloConfigParser::processPermissions},
        {"chrome", &TamareloConfigParser::processChrome},
        {"settings", &TamareloConfigParser::processSettings},
        {"messaging", &TamareloConfigParser::processMessaging},
        {"resources", &TamareloConfigParser::processLocalResources},
        {"export", &TamareloConfigParser::processExport},
    };
    for (const auto& [name, action] : extensions) {
        if (!rules_.xmlNodeHasName(node, kPruvetNamespace, name)) continue;
        (this->*action)(node);
        return;
    }
    setError("!Error: ConfigParser::processWidgetElements, Found unknown xml element");
}

void TamareloConfigParser::processName(const std::shared_ptr<XmlNode>& node) {
    if (config_->name().hasValue()) return;
    config_->name() = rules_.getTextContent(node, true);
    config_->shortName() = rules_.getSingleDisplayableAttributeValue(node, nullptr, "short");
}

void TamareloConfigParser::processDescription(const std::shared_ptr<XmlNode>& node) {
    if (config_->description().hasValue()) return;
    config_->description() = rules_.getTextContent(node, false);
}

void TamareloConfigParser::processLicense(const std::shared_ptr<XmlNode>& node) {
    if (config_->license().hasValue()) return;
    Option<std::string> href = attribute(node, "href");
    if (href.hasValue() && !isIri(href.get())) href.reset();
    config_->license() = Config::License{rules_.getTextContent(node, false), href};
}

void TamareloConfigParser::processIcon(const std::shared_ptr<XmlNode>& node) {
    Option<std::string> src = attribute(node, "src");
    if (!src.hasValue() || src.get().empty()) return;
    for (const Config::Icon& icon : config_->icons())
        if (icon.src == src.get()) return;
    config_->icons().push_back(Config::Icon{src.get(),
                                            parseWidthOrHeight(rules_, attribute(node, "height")),
                                            parseWidthOrHeight(rules_, attribute(node, "width"))});
}

void TamareloConfigParser::processAuthor(const std::shared_ptr<XmlNode>& node) {
    if (config_->author().hasValue()) return;
    Option<std::string> href = attribute(node, "href");
    if (href.hasValue() && !isIri(href.get())) href.reset();
    config_->author() =
        Config::Author{attribute(node, "email"), href, rules_.getTextContent(node, true)};
}

void TamareloConfigParser::processPreference(const std::shared_ptr<XmlNode>& node) {
    Option<std::string> name = attribute(node, "name");
    if (!name.hasValue() || name.get().empty()) return;
    for (const Config::Preference& p : config_->preferences())
        if (p.name == name.get()) return;
    bool readonly = false;
    Option<std::string> ro = attribute(node, "readonly");
    if (ro.hasValue()) {
        try {
            readonly = rules_.parseBoolean(ro.get().c_str());
        } catch (const std::invalid_argument&) {
        }
    }
    config_->preferences().push_back(
        Config::Preference{name.get(), attribute(node, "value"), readonly});
}

void TamareloConfigParser::processContent(const std::shared_ptr<XmlNode>& node) {
    if (config_->startFile().hasValue() || contentSeen_) return;
    contentSeen_ = true;
    Option<std::string> src = attribute(node, "src");
    if (!src.hasValue() || src.get().empty()) return;
    Option<std::string> encoding = attribute(node, "encoding");
    Option<std::string> type = attribute(node, "type");
    config_->startFile() =
        Config::StartFile{src.get(), encoding.hasValue() ? encoding.get() : std::string(),
                          type.hasValue() ? type.get() : std::string()};
}

void TamareloConfigParser::processFeature(const std::shared_ptr<XmlNode>& node) {
    Option<std::string> name = attribute(node, "name");
    if (!name.hasValue()) return;
    bool required = true;
    Option<std::string> req = attribute(node, "required");
    if (req.hasValue()) {
        try {
            required = rules_.parseBoolean(req.get().c_str());
        } catch (const std::invalid_argument&) {
        }
    }
    if (!isIri(name.get())) {
        if (required)
            throw ConfigException("Feature name is not a valid IRI.",
                                  static_cast<int>(node->getLineNumber()), 0);
        return;
    }
    Config::Feature feature{name.get(), required, {}};
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (!rules_.xmlNodeHasName(child, kWidgetsNamespace, "param")) continue;
        Option<std::string> paramName = attribute(child, "name");
        Option<std::string> value = attribute(child, "value");
        if (paramName.hasValue() && !paramName.get().empty() && value.hasValue())
            feature.params.emplace_back(paramName.get(), value.get());
    }
    config_->features().push_back(feature);
}

void TamareloConfigParser::processAccess(const std::shared_ptr<XmlNode>& node) {
    Option<std::string> origin = attribute(node, "origin");
    if (!origin.hasValue()) return;
    Config::AccessRequest request;
    request.element = std::make_shared<Element>(node, rules_);
    if (origin.get() == "*") {
        request.allOrigins = true;
        config_->accessRequestList().push_back(request);
        return;
    }
    if (!isIri(origin.get())) return;
    const IRI& iri = iri_.get();
    if (!iri.hasHost() || iri.getHost().empty() || iri.hasUserInfo() ||
        (iri.hasPath() && !iri.getPath().empty()) || iri.hasQuery() || iri.hasFragment())
        return;
    Option<std::string> subdomains = attribute(node, "subdomains");
    if (subdomains.hasValue()) {
        try {
            request.subdomains = rules_.parseBoolean(subdomains.get().c_str());
        } catch (const std::invalid_argument&) {
            return;
        }
    }
    request.scheme = iri.getScheme();
    if (iri.getPort() > 0 && iri.getPort() <= 65535)
        request.port = static_cast<unsigned short>(iri.getPort());
    else if (iri.getPort() > 65535)
        return;
    else if (request.scheme == "http")
        request.port = 80;
    else if (request.scheme == "https")
        request.port = 443;
    else
        return;
    if (!idnConverter_->tryConvertToASCII(iri.getHost().c_str(), request.host)) return;
    config_->accessRequestList().push_back(request);
}

}  // namespace quorin::tamarelo::config
