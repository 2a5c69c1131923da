// The widget configuration parser: ConfigParser, its ConfigException, and TamareloConfigParser,
// which reads "config.xml" with the W3C rules and the framework's extension elements.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "webappconfig/Config.h"
#include "webapputil/Iri.h"

namespace quorin::tamarelo::config {

using util::IDNConverter;
using util::IRI;
using util::IRIParser;
using util::XmlParser;

// The name of the configuration document inside a package.
inline constexpr const char* kConfigDocumentName = "config.xml";

class ConfigParser {
  public:
    class ConfigException : public std::runtime_error {
      public:
        ConfigException(const std::string& message, int line, int column)
            : std::runtime_error(message), line_(line), column_(column) {}
        int getLine() const { return line_; }
        int getColumn() const { return column_; }

      private:
        int line_;
        int column_;
    };

    virtual ~ConfigParser() = default;
    virtual std::shared_ptr<Config> parse(const char* buffer, unsigned int size, const char* url,
                                          const char* encoding) = 0;
    virtual std::shared_ptr<Config> parse(const char* path, const char* encoding) = 0;
};

class TamareloConfigParser : public ConfigParser {
  public:
    TamareloConfigParser(const std::vector<std::string>& locales,
                         std::shared_ptr<XmlParser> xmlParser, std::shared_ptr<IRIParser> iriParser,
                         std::shared_ptr<IDNConverter> idnConverter,
                         std::shared_ptr<UnicodeUtil> unicodeUtil);

    std::shared_ptr<Config> parse(const char* buffer, unsigned int size, const char* url,
                                  const char* encoding) override;
    std::shared_ptr<Config> parse(const char* path, const char* encoding) override;
    virtual std::shared_ptr<Config> process(std::shared_ptr<XmlDocument> document,
                                            const std::vector<std::string>& locales);

    void setError(const std::string& text) { lastError_ = text; }
    void setError(const char* text) { lastError_ = text != nullptr ? text : ""; }
    const std::string& getLastError() const { return lastError_; }

    // The extension element handlers; false when an error ended the handler early.
    bool processCookieJar(std::shared_ptr<XmlNode> node);
    bool processAuth(std::shared_ptr<XmlNode> node);
    bool processNetwork(std::shared_ptr<XmlNode> node);
    bool processGestures(std::shared_ptr<XmlNode> node);
    bool processPermissions(std::shared_ptr<XmlNode> node);
    bool processChrome(std::shared_ptr<XmlNode> node);
    bool processSettings(std::shared_ptr<XmlNode> node);
    bool processMessaging(std::shared_ptr<XmlNode> node);
    bool processLocalResources(std::shared_ptr<XmlNode> node);
    bool processExport(std::shared_ptr<XmlNode> node);

  private:
    void processRootAttributes(const std::shared_ptr<XmlNode>& root);
    std::vector<std::shared_ptr<XmlNode>> localisedElements(const std::shared_ptr<XmlNode>& root);
    void dispatch(const std::shared_ptr<XmlNode>& node);
    bool isIri(const std::string& text);
    void processName(const std::shared_ptr<XmlNode>& node);
    void processDescription(const std::shared_ptr<XmlNode>& node);
    void processLicense(const std::shared_ptr<XmlNode>& node);
    void processIcon(const std::shared_ptr<XmlNode>& node);
    void processAuthor(const std::shared_ptr<XmlNode>& node);
    void processPreference(const std::shared_ptr<XmlNode>& node);
    void processContent(const std::shared_ptr<XmlNode>& node);
    void processFeature(const std::shared_ptr<XmlNode>& node);
    void processAccess(const std::shared_ptr<XmlNode>& node);
    bool isPruvetChild(const std::shared_ptr<XmlNode>& child, const char* name) const;
    Option<std::string> attribute(const std::shared_ptr<XmlNode>& node, const char* name) const;
    void applySetting(const std::string& name, const std::string& value,
                      const std::string& densityName);

    std::vector<std::string> locales_;
    std::shared_ptr<XmlParser> xmlParser_;
    std::shared_ptr<IRIParser> iriParser_;
    std::shared_ptr<IDNConverter> idnConverter_;
    std::shared_ptr<UnicodeUtil> unicodeUtil_;
    ConfigRules rules_;
    std::shared_ptr<BasicConfig> config_;
    Option<IRI> iri_;
    bool contentSeen_ = false;
    std::string lastError_;
};

}  // namespace quorin::tamarelo::config

namespace quorin::qwa::config {

class LocalizedElementParser {
  public:
    // The text of every W3C element of that name among the root's children, per language
    // ("*" for none); the first element of each language wins.
    static std::map<std::string, std::string> getLocalizedElementMap(const char* buffer,
                                                                     unsigned int size,
                                                                     const char* elementName,
                                                                     bool normalize);
};

}  // namespace quorin::qwa::config
