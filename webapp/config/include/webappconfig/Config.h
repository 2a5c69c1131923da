// The configuration of a web application: the read-only Config, its implementation BasicConfig,
// the nested records and settings, and Element, a kept element of the document.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "webappconfig/ConfigRules.h"

namespace quorin::tamarelo::config {

using util::XmlDocument;

// Holds what a web application's configuration document says. Code that builds a configuration
// fills a BasicConfig through accessors that hand out its fields for writing; readers take the
// same object as a Config and get const references to those fields. Element pairs a shared XML
// node with its own copy of the rules, so that parts of the document can still be asked for by
// name after the typed fields are filled. The references point into the configuration object,
// which has to outlive them.
class Element {
  public:
    Element(std::shared_ptr<XmlNode> node, const ConfigRules& rules);
    virtual ~Element() = default;
    // A copy shares the XML node and has its own rules. With copying declared here there is no
    // implicit move, so a vector of elements copies them when it grows.
    Element(const Element&) = default;
    Element& operator=(const Element&) = default;

    virtual Option<std::string> getName() const;
    virtual Option<std::string> getNamespace() const;
    virtual LocalizableString getTextContent(bool normalize) const;
    virtual LocalizableString getTextContent() const;
    virtual Option<std::string> getSingleAttributeValue(const char* name,
                                                        const char* namespaceUri) const;
    virtual Option<std::string> getSingleAttributeValue(const char* name) const;
    virtual Option<LocalizableString> getSingleDisplayableAttributeValue(
        const char* name, const char* namespaceUri) const;
    virtual Option<LocalizableString> getSingleDisplayableAttributeValue(const char* name) const;

    // Returns a reference to the member; copy the pointer to keep the node beyond the life of this
    // element.
    const std::shared_ptr<XmlNode>& node() const { return node_; }

  private:
    std::shared_ptr<XmlNode> node_;
    ConfigRules rules_;
};

// The reading side. Apart from getElements, which builds a new vector, the getters return
// references into the implementing object, so reading copies nothing but a reference must not
// outlive the configuration.
class Config {
  public:
    // The two contact fields can be missing one by one, while the name is a plain member; a
    // document without an author is expressed by the Option around the whole record.
    struct Author {
        Option<std::string> email;
        Option<std::string> href;
        LocalizableString name;
    };
    struct License {
        LocalizableString text;
        Option<std::string> href;
    };
    // The fields are plain strings, so one that was not filled in reads as empty. Whether there is
    // a start file at all is told by the Option that getStartFile returns.
    struct StartFile {
        std::string src;
        std::string encoding;
        std::string type;
    };
    // Either dimension can be missing without the other, and a missing one differs from a given 0.
    struct Icon {
        std::string src;
        Option<unsigned int> height;
        Option<unsigned int> width;
    };
    struct Preference {
        std::string name;
        // An Option, so a preference without a value can be told from one whose value is the empty
        // string.
        Option<std::string> value;
        bool readonly = false;
    };
    struct Feature {
        std::string name;
        // Starts as true: whoever fills the record has to clear it for an optional feature.
        bool required = true;
        // A vector of pairs and not a map, so parameters keep their order and a name may occur
        // more than once.
        std::vector<std::pair<std::string, std::string>> params;
    };
    // A fresh record grants nothing: allOrigins and subdomains are false, the scheme and host are
    // empty and the port is 0 until they are filled in.
    struct AccessRequest {
        bool allOrigins = false;
        std::string scheme;
        std::string host;
        unsigned short port = 0;
        bool subdomains = false;
        // Null until set, so check it before use. The pointer shares ownership, and the element
        // lives on with a copied request.
        std::shared_ptr<Element> element;
    };
    struct Export {
        std::string resourcePath;
    };
    // The switches start off, so a configuration that says nothing about cookies leaves them
    // false.
    struct CookieJarSettings {
        bool persistent = false;
        bool usePrivateCookies = false;
        bool useDeviceCookies = false;
        bool useAuthCookies = false;
        bool useAccessToken = false;
        bool useAuthCookiesForRegionalStack = false;
    };
    // The numbers have working defaults and the switches start off. By the default limits, three
    // hosts with 8 connections each reach the total of 24, and the proxy limit of 24 equals that
    // total.
    struct NetSettings {
        std::list<std::string> userAgents;
        std::list<std::string> httpHeaders;
        std::string errorPage;
        std::string overrideProxy;
        // In seconds, as the suffix says; a value in milliseconds has to be divided by 1000 first.
        unsigned int idleConnectionsTimeout_sec = 25;
        unsigned int maxConnectionsPerHost = 8;
        unsigned int maxConnections = 24;
        unsigned int maxConnectionsPerProxy = 24;
        unsigned int maxKeepAliveProxyConnections = 8;
        bool initialDNS = false;
        bool enableCaching = false;
        bool enableWrsProxy = false;
        bool allowTlsFallback = false;
    };
    struct Gesture {
        bool enabled = false;
        std::string properties;
    };
    // One independent record per gesture; a gesture is off, with empty properties, until its own
    // record is filled.
    struct GestureSettings {
        Gesture flick, swipe, drag, pinchzoom, tap, multi_tap, hold;
    };
    // The defaults are not uniform: saveContext is the one switch that starts true, and the
    // numeric fields start at values of their own.
    struct AppSettings {
        bool internetRequired = false;
        int defaultFontSize = 0;
        // Starts at -1, which no font size can be, so a minimum of 0 that was set can be told from
        // none.
        int minimumFontSize = -1;
        bool enforce96DPI = false;
        bool flattenFrames = false;
        // Starts at 0 and not 1, so a reader has to check it before scaling by it.
        float zoomFactor = 0.0f;
        bool saveContext = true;
        bool debug = false;
        bool enableW3CStd = false;
        bool disableQwaFeatures = false;
        bool inspector = false;
        bool screenReaderSupported = false;
        bool tirroWebViewParserSupported = false;
    };
    // Quotas start at 0 and paths empty. The database part has a switch next to its quota and
    // path, while local storage and the application cache have none here.
    struct LocalResources {
        std::map<std::string, std::string> other;
        unsigned int LocalStorageQuota = 0;
        std::string LocalStoragePath;
        bool DatabaseStorage = false;
        unsigned int DatabaseStorageQuota = 0;
        std::string DatabaseStoragePath;
        std::string ApplicationCachePath;
        unsigned int ApplicationCacheQuota = 0;
        double ApplicationCacheLoadDelay = 0.0;
        bool AllowHTTPSApplicationManifestCrossDomain = false;
    };

    // Virtual, so a BasicConfig may be deleted through a pointer to Config.
    virtual ~Config() = default;
    virtual const Option<Author>& getAuthor() const = 0;
    virtual const std::vector<Feature>& getFeatures() const = 0;
    virtual const std::vector<Icon>& getIcons() const = 0;
    virtual const Option<StartFile>& getStartFile() const = 0;
    virtual const Option<LocalizableString>& getDescription() const = 0;
    virtual const Option<unsigned int>& getHeight() const = 0;
    virtual const Option<unsigned int>& getWidth() const = 0;
    virtual const Option<std::string>& getId() const = 0;
    virtual const Option<License>& getLicense() const = 0;
    virtual const Option<LocalizableString>& getName() const = 0;
    virtual const std::vector<Preference>& getPreferences() const = 0;
    virtual const Option<LocalizableString>& getShortName() const = 0;
    virtual const std::vector<std::string>& getWindowModes() const = 0;
    virtual const std::vector<std::string>& getUserAgentLocales() const = 0;
    virtual const Option<LocalizableString>& getVersion() const = 0;
    virtual const Option<std::string>& getPruvetApplicationId() const = 0;
    virtual const Option<unsigned int>& getPruvetApplicationVersion() const = 0;
    virtual const std::vector<AccessRequest>& getAccessRequestList() const = 0;
    // Every kept element of that name; a null namespace matches elements without one.
    virtual std::vector<const Element*> getElements(const char* name,
                                                    const char* namespaceUri) const = 0;
    virtual const CookieJarSettings& getCookieJarSettings() const = 0;
    // Even this int is returned by reference: a held reference sees later writes through
    // quorAuthMode(), so copy it where a fixed value is needed.
    virtual const int& getQuorAuthMode() const = 0;
    virtual const NetSettings& getNetSettings() const = 0;
    virtual const GestureSettings& getGestureSettings() const = 0;
    // The map is const, so look names up with find or count, not with []. A name that is not in it
    // differs from one set to false.
    virtual const std::map<std::string, bool>& getAppPermissions() const = 0;
    virtual const std::string& getChromeSettings() const = 0;
    virtual const AppSettings& getAppSettings() const = 0;
    virtual const std::map<std::string, bool>& getMessagingPermissions() const = 0;
    virtual const LocalResources& getLocalResources() const = 0;
    // Unordered, so the order met when iterating must not be relied on.
    virtual const std::unordered_map<std::string, Export>& getExports() const = 0;
};

// Stores the values and checks none of them. A field can be read through its get method and
// changed through the short-named accessor on the same member, so features().push_back(f) shows at
// once in getFeatures(). Nothing here locks, so finish filling the object before other threads
// read it. A copy has its own lists but shares the XML document.
class BasicConfig : public Config {
  public:
    BasicConfig() = default;

    const Option<Author>& getAuthor() const override { return author_; }
    const std::vector<Feature>& getFeatures() const override { return features_; }
    const std::vector<Icon>& getIcons() const override { return icons_; }
    const Option<StartFile>& getStartFile() const override { return startFile_; }
    const Option<LocalizableString>& getDescription() const override { return description_; }
    const Option<unsigned int>& getHeight() const override { return height_; }
    const Option<unsigned int>& getWidth() const override { return width_; }
    const Option<std::string>& getId() const override { return id_; }
    const Option<License>& getLicense() const override { return license_; }
    const Option<LocalizableString>& getName() const override { return name_; }
    const std::vector<Preference>& getPreferences() const override { return preferences_; }
    const Option<LocalizableString>& getShortName() const override { return shortName_; }
    const std::vector<std::string>& getWindowModes() const override { return windowModes_; }
    const std::vector<std::string>& getUserAgentLocales() const override {
        return userAgentLocales_;
    }
    const Option<LocalizableString>& getVersion() const override { return version_; }
    const Option<std::string>& getPruvetApplicationId() const override {
        return pruvetApplicationId_;
    }
    const Option<unsigned int>& getPruvetApplicationVersion() const override {
        return pruvetApplicationVersion_;
    }
    const std::vector<AccessRequest>& getAccessRequestList() const override {
        return accessRequestList_;
    }
    std::vector<const Element*> getElements(const char* name,
                                            const char* namespaceUri) const override;
    const CookieJarSettings& getCookieJarSettings() const override { return cookieJarSettings_; }
    const int& getQuorAuthMode() const override { return quorAuthMode_; }
    const NetSettings& getNetSettings() const override { return netSettings_; }
    const GestureSettings& getGestureSettings() const override { return gestureSettings_; }
    const std::map<std::string, bool>& getAppPermissions() const override {
        return appPermissions_;
    }
    const std::string& getChromeSettings() const override { return chromeSettings_; }
    const AppSettings& getAppSettings() const override { return appSettings_; }
    const std::map<std::string, bool>& getMessagingPermissions() const override {
        return messagingPermissions_;
    }
    const LocalResources& getLocalResources() const override { return localResources_; }
    const std::unordered_map<std::string, Export>& getExports() const override { return exports_; }

    // The accessors from here on return writable references and are not part of Config, so code
    // that holds a const Config cannot change the values through it.
    virtual Option<Author>& author() { return author_; }
    virtual std::vector<Feature>& features() { return features_; }
    virtual std::vector<Icon>& icons() { return icons_; }
    virtual Option<StartFile>& startFile() { return startFile_; }
    virtual Option<LocalizableString>& description() { return description_; }
    virtual Option<unsigned int>& height() { return height_; }
    virtual Option<unsigned int>& width() { return width_; }
    virtual Option<std::string>& id() { return id_; }
    virtual Option<License>& license() { return license_; }
    virtual Option<LocalizableString>& name() { return name_; }
    virtual std::vector<Preference>& preferences() { return preferences_; }
    virtual Option<LocalizableString>& shortName() { return shortName_; }
    virtual std::vector<std::string>& windowModes() { return windowModes_; }
    virtual std::vector<std::string>& userAgentLocales() { return userAgentLocales_; }
    virtual Option<LocalizableString>& version() { return version_; }
    virtual Option<std::string>& pruvetApplicationId() { return pruvetApplicationId_; }
    virtual Option<unsigned int>& pruvetApplicationVersion() { return pruvetApplicationVersion_; }
    virtual std::vector<AccessRequest>& accessRequestList() { return accessRequestList_; }
    virtual CookieJarSettings& cookieJarSettings() { return cookieJarSettings_; }
    virtual int& quorAuthMode() { return quorAuthMode_; }
    virtual NetSettings& netSettings() { return netSettings_; }
    virtual GestureSettings& gestureSettings() { return gestureSettings_; }
    virtual std::map<std::string, bool>& appPermissions() { return appPermissions_; }
    virtual std::string& chromeSettings() { return chromeSettings_; }
    virtual AppSettings& appSettings() { return appSettings_; }
    virtual std::map<std::string, bool>& messagingPermissions() { return messagingPermissions_; }
    virtual LocalResources& localResources() { return localResources_; }
    virtual std::unordered_map<std::string, Export>& exports() { return exports_; }

    // Not virtual and without a const form: the document and the list of kept elements are reached
    // on a writable BasicConfig.
    std::shared_ptr<XmlDocument>& document() { return document_; }
    // Adding to this vector can move its elements to new memory, so fill it before taking pointers
    // to them.
    std::vector<Element>& elements() { return elements_; }

  private:
    // Declared ahead of the elements and the access requests. Members are destroyed in reverse
    // order, so those let go of their nodes before this share of the document is released.
    std::shared_ptr<XmlDocument> document_;
    std::vector<Element> elements_;
    Option<Author> author_;
    std::vector<Feature> features_;
    std::vector<Icon> icons_;
    Option<StartFile> startFile_;
    Option<LocalizableString> description_;
    Option<unsigned int> height_;
    Option<unsigned int> width_;
    Option<std::string> id_;
    Option<License> license_;
    Option<LocalizableString> name_;
    std::vector<Preference> preferences_;
    Option<LocalizableString> shortName_;
    std::vector<std::string> windowModes_;
    std::vector<std::string> userAgentLocales_;
    Option<LocalizableString> version_;
    Option<std::string> pruvetApplicationId_;
    Option<unsigned int> pruvetApplicationVersion_;
    std::vector<AccessRequest> accessRequestList_;
    CookieJarSettings cookieJarSettings_;
    // Stays 0 unless set through quorAuthMode(), so a reader cannot tell a written 0 from an
    // untouched field.
    int quorAuthMode_ = 0;
    NetSettings netSettings_;
    GestureSettings gestureSettings_;
    std::map<std::string, bool> appPermissions_;
    // Starts non-empty, so getChromeSettings gives "system" when nothing was written; clearing the
    // string is not the same as leaving it alone.
    std::string chromeSettings_ = "system";
    AppSettings appSettings_;
    std::map<std::string, bool> messagingPermissions_;
    LocalResources localResources_;
    std::unordered_map<std::string, Export> exports_;
};

}  // namespace quorin::tamarelo::config
