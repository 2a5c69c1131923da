// The framework's extension elements of configuration documents: cookie jar, authentication,
// network, gestures, permissions, chrome, settings, messaging, local resources and exports.
#include <devcaps.h>

#include <sstream>
#include <string>

#include "webappconfig/ConfigParser.h"
#include "webapputil/QwaLog.h"

namespace quorin::tamarelo::config {

namespace {

const char* orNone(const Option<std::string>& text) {
    return text.c_str();
}

// A number as standard stream extraction reads it: 0 when the text does not start with one.
template <typename T>
T streamNumber(const std::string& text) {
    std::istringstream in(text);
    T value{};
    in >> value;
    return in.fail() ? T{} : value;
}

struct KeyValue {
    Option<std::string> key;
    Option<std::string> value;
    bool complete() const { return key.hasValue() && value.hasValue(); }
};

// How the children of one extension element are read: the child element, its first attribute
// ("key" or "name", read with "value"), the log component and the two error texts.
struct ChildForm {
    const char* child;
    const char* first;
    const char* component;
    const char* wrongChild;
    const char* missing;
};

// The pair of a child; false, with the error recorded, for a wrong child or a missing attribute.
bool readChild(TamareloConfigParser& parser, const ConfigRules& rules,
               const std::shared_ptr<XmlNode>& child, const ChildForm& form, KeyValue& kv) {
    if (!rules.xmlNodeHasName(child, kPruvetNamespace, form.child)) {
        parser.setError(form.wrongChild);
        return false;
    }
    kv = KeyValue{rules.getSingleAttributeValue(child, nullptr, form.first),
                  rules.getSingleAttributeValue(child, nullptr, "value")};
    QWA_LOG_D(form.component, "%s = %s, value = %s", form.first, orNone(kv.key), orNone(kv.value));
    if (!kv.complete()) {
        parser.setError(form.missing);
        return false;
    }
    return true;
}

}  // namespace

bool TamareloConfigParser::isPruvetChild(const std::shared_ptr<XmlNode>& child,
                                         const char* name) const {
    return rules_.xmlNodeHasName(child, kPruvetNamespace, name);
}

bool TamareloConfigParser::processCookieJar(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    Config::CookieJarSettings& jar = config_->cookieJarSettings();
    const std::pair<const char*, bool Config::CookieJarSettings::*> flags[] = {
        {"persistent", &Config::CookieJarSettings::persistent},
        {"usePrivateCookies", &Config::CookieJarSettings::usePrivateCookies},
        {"useDeviceCookies", &Config::CookieJarSettings::useDeviceCookies},
        {"useAuthCookies", &Config::CookieJarSettings::useAuthCookies},
        {"useAccessToken", &Config::CookieJarSettings::useAccessToken},
        {"useAuthCookiesForRegionalStack",
         &Config::CookieJarSettings::useAuthCookiesForRegionalStack},
    };
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"asset", "key", "XmlConfigParser::processCookieJar",
                        "pruvet:cookiejar is missing pruvet:asset element ",
                        "pruvet:cookie, missing attributes for pruvet:asset element"},
                       kv))
            return false;
        if (kv.value.get() != "true") continue;
        for (const auto& [key, field] : flags)
            if (kv.key.get() == key) jar.*field = true;
    }
    return true;
}

bool TamareloConfigParser::processAuth(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    bool result = true;
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"asset", "key", "TamareloConfigParser::processAuth",
                        "pruvet:auth is missing pruvet:asset element ",
                        "pruvet:auth, missing attributes for pruvet:asset element"},
                       kv))
            return false;
        if (kv.value.get() == "token") {
            config_->quorAuthMode() = 1;
        } else {
            setError("Invalid certification key: ");
            result = false;
        }
    }
    return result;
}

bool TamareloConfigParser::processNetwork(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    Config::NetSettings& net = config_->netSettings();
    const std::pair<const char*, unsigned int Config::NetSettings::*> numbers[] = {
        {"idleConnectionsTimeout_sec", &Config::NetSettings::idleConnectionsTimeout_sec},
        {"maxConnections", &Config::NetSettings::maxConnections},
        {"maxConnectionsPerHost", &Config::NetSettings::maxConnectionsPerHost},
        {"maxConnectionsPerProxy", &Config::NetSettings::maxConnectionsPerProxy},
        {"maxKeepAliveProxyConnections", &Config::NetSettings::maxKeepAliveProxyConnections},
    };
    const std::pair<const char*, bool Config::NetSettings::*> flags[] = {
        {"initialDNS", &Config::NetSettings::initialDNS},
        {"enableCaching", &Config::NetSettings::enableCaching},
        {"enableWrsProxy", &Config::NetSettings::enableWrsProxy},
        {"allowTlsFallback", &Config::NetSettings::allowTlsFallback},
    };
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (isPruvetChild(child, "errorPage")) {
            Option<std::string> src = attribute(child, "src");
            QWA_LOG_D("TamareloConfigParser::processNetwork", "src = %s", orNone(src));
            if (!src.hasValue()) {
                setError("pruvet:network, missing 'src' attribute for pruvet:errorPage element");
                return false;
            }
            net.errorPage = src.get();
            continue;
        }
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"asset", "key", "TamareloConfigParser::processNetwork",
                        "pruvet:network unknown sub element",
                        "pruvet:network, missing attributes for pruvet:asset element"},
                       kv))
            return false;
        const std::string& key = kv.key.get();
        const std::string& value = kv.value.get();
        if (key == "user-agent") net.userAgents.push_back(value);
        if (key == "http-header") net.httpHeaders.push_back(value);
        if (key == "overrideProxy") net.overrideProxy = value;
        for (const auto& [name, field] : numbers)
            if (key == name) net.*field = rules_.parseNonNegativeInteger(value.c_str());
        for (const auto& [name, field] : flags)
            if (key == name) net.*field = value == "true";
    }
    return true;
}

bool TamareloConfigParser::processGestures(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    Config::GestureSettings& gestures = config_->gestureSettings();
    const std::pair<const char*, Config::Gesture Config::GestureSettings::*> names[] = {
        {"pinchzoom", &Config::GestureSettings::pinchzoom},
        {"flick", &Config::GestureSettings::flick},
        {"drag", &Config::GestureSettings::drag},
        {"swipe", &Config::GestureSettings::swipe},
        {"tap", &Config::GestureSettings::tap},
        {"multi_tap", &Config::GestureSettings::multi_tap},
        {"hold", &Config::GestureSettings::hold},
    };
    for (const auto& entry : names) (gestures.*entry.second).enabled = false;
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (!isPruvetChild(child, "param")) {
            setError("Invalid gesture's param format");
            return false;
        }
        Option<std::string> name = attribute(child, "name");
        Option<std::string> value = attribute(child, "value");
        Option<std::string> properties = attribute(child, "properties");
        QWA_LOG_D("TamareloConfigParser::processGestures", "name = %s, value = %s, properties = %s",
                  orNone(name), orNone(value), orNone(properties));
        if (!name.hasValue() || !value.hasValue()) {
            setError("pruvet:gestures, missing attributes for pruvet:param element");
            return false;
        }
        if (value.get() != "yes") continue;
        for (const auto& [gestureName, field] : names) {
            if (name.get() != gestureName) continue;
            (gestures.*field).enabled = true;
            if (properties.hasValue()) (gestures.*field).properties = properties.get();
        }
    }
    return true;
}

bool TamareloConfigParser::processPermissions(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (!isPruvetChild(child, "permission")) {
            setError("Invalid permissions param format");
            return false;
        }
        Option<std::string> name = attribute(child, "name");
        if (!name.hasValue()) {
            setError("pruvet:permission, missing attribute name for pruvet:permission element");
            return false;
        }
        Option<std::string> value = attribute(child, "value");
        bool allowed = !(value == std::string("no") || value == std::string("false"));
        QWA_LOG_D("TamareloConfigParser::processPermissions", "name = %s, allowed = %d",
                  name.get().c_str(), allowed ? 1 : 0);
        config_->appPermissions()[name.get()] = allowed;
    }
    return true;
}

bool TamareloConfigParser::processChrome(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    config_->chromeSettings() = "system";
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"asset", "key", "TamareloConfigParser::processChrome",
                        "pruvet:chrome unknown sub element",
                        "pruvet:chrome, missing attributes for pruvet:asset element"},
                       kv))
            return false;
        if (kv.key.get() == "configureSearchBar") config_->chromeSettings() = kv.value.get();
    }
    return true;
}

void TamareloConfigParser::applySetting(const std::string& name, const std::string& value,
                                        const std::string& densityName) {
    Config::AppSettings& s = config_->appSettings();
    const std::pair<const char*, bool Config::AppSettings::*> yesFlags[] = {
        {"internetRequired", &Config::AppSettings::internetRequired},
        {"screenReaderSupported", &Config::AppSettings::screenReaderSupported},
        {"tirroWebViewParserSupported", &Config::AppSettings::tirroWebViewParserSupported},
        {"enforce96DPI", &Config::AppSettings::enforce96DPI},
        {"flattenFrames", &Config::AppSettings::flattenFrames},
        {"disable-qwa-features", &Config::AppSettings::disableQwaFeatures},
        {"enableW3CStd", &Config::AppSettings::enableW3CStd},
        {"inspector", &Config::AppSettings::inspector},
    };
    for (const auto& [flagName, field] : yesFlags) {
        if (name != flagName) continue;
        if (value == "yes") s.*field = true;
        return;
    }
    if (name == "saveContext") {
        if (value == "no") s.saveContext = false;
    } else if (name == "debug") {
        if (value != "yes") return;
        s.debug = true;
#if QWA_DEVELOPER_BUILD
        // Verbose logging writes personal data: developer builds only.
        g_vexo33_log_mask = 0x0FFFFFFEu;
#endif
    } else if (name == densityName || (name == "defaultFontSize" && s.defaultFontSize == 0)) {
        int size = streamNumber<int>(value);
        if (size > 0)
            s.defaultFontSize = size;
        else
            setError("Invalid defaultFontSize value : " + value);
    } else if (name == "minimumFontSize") {
        int size = streamNumber<int>(value);
        if (size >= 0)
            s.minimumFontSize = size;
        else
            setError("Invalid minimum font size : " + value);
    } else if (name == "zoomFactor") {
        float zoom = streamNumber<float>(value);
        if (zoom > 0.0f)
            s.zoomFactor = zoom;
        else
            setError("Invalid zoom factor");
    }
}

bool TamareloConfigParser::processSettings(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    int status = 0;
    int dpi = devcap_get_int("screen", "dpi", &status);
    std::string densityName =
        status != 0 ? std::string("defaultFontSize") : "defaultFontSize" + std::to_string(dpi);
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"setting", "name", "TamareloConfigParser::processSettings",
                        "pruvet:settings unknown sub element",
                        "pruvet:settings, missing attributes for pruvet:settings element\n"},
                       kv))
            return false;
        applySetting(kv.key.get(), kv.value.get(), densityName);
    }
    return true;
}

bool TamareloConfigParser::processMessaging(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"app", "name", "TamareloConfigParser::processMessaging",
                        "pruvet:messaging unknown sub element",
                        "pruvet:messaging, missing attributes for pruvet:messaging element"},
                       kv))
            return false;
        config_->messagingPermissions()[kv.key.get()] =
            kv.value.get() == "yes" || kv.value.get() == "true";
    }
    return true;
}

bool TamareloConfigParser::processLocalResources(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    Config::LocalResources& res = config_->localResources();
    const std::pair<const char*, unsigned int Config::LocalResources::*> quotas[] = {
        {"LocalStorageQuota", &Config::LocalResources::LocalStorageQuota},
        {"DatabaseStorageQuota", &Config::LocalResources::DatabaseStorageQuota},
        {"ApplicationCacheQuota", &Config::LocalResources::ApplicationCacheQuota},
    };
    const std::pair<const char*, std::string Config::LocalResources::*> paths[] = {
        {"LocalStoragePath", &Config::LocalResources::LocalStoragePath},
        {"DatabaseStoragePath", &Config::LocalResources::DatabaseStoragePath},
        {"ApplicationCachePath", &Config::LocalResources::ApplicationCachePath},
    };
    for (auto child = node->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        KeyValue kv;
        if (!readChild(*this, rules_, child,
                       {"asset", "key", "TamareloConfigParser::processLocalResources",
                        "pruvet:resources unknown sub element",
                        "pruvet:resources, missing attributes for pruvet:resources element"},
                       kv))
            return false;
        const std::string& key = kv.key.get();
        const std::string& value = kv.value.get();
        bool known = false;
        for (const auto& [name, field] : quotas) {
            if (key != name) continue;
            res.*field = rules_.parseNonNegativeInteger(value.c_str());
            known = true;
        }
        for (const auto& [name, field] : paths) {
            if (key != name) continue;
            res.*field = value;
            known = true;
        }
        if (known) continue;
        if (key == "DatabaseStorage") {
            res.DatabaseStorage = value == "true" || value == "yes";
        } else if (key == "AllowHTTPSApplicationManifestCrossDomain") {
            res.AllowHTTPSApplicationManifestCrossDomain = value == "true";
        } else if (key == "ApplicationCacheLoadDelay") {
            double delay = streamNumber<double>(value);
            if (delay >= 0.0)
                res.ApplicationCacheLoadDelay = delay;
            else
                setError("Invalid ApplicationCacheLoadDelay: " + value);
        } else {
            res.other[key] = value;
        }
    }
    return true;
}

bool TamareloConfigParser::processExport(std::shared_ptr<XmlNode> node) {
    if (!node || !config_) return false;
    Option<std::string> resource = attribute(node, "resource");
    QWA_LOG_D("TamareloConfigParser::processExport", "resourcePath = %s", orNone(resource));
    if (!resource.hasValue()) {
        setError("Missing or invalid resource element");
        return false;
    }
    config_->exports().emplace(resource.get(), Config::Export{resource.get()});
    return true;
}

}  // namespace quorin::tamarelo::config
