// Widget identifiers: the identifier, authority and data directory name of a running web
// application (ProductionWidgetId, BasicWidgetId) and the rules that derive them
// (FilenameWidgetIdParser, TirroWidgetIdParser).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "webapputil/NotCopyable.h"
#include "webapputil/UriUtil.h"

namespace quorin::qwa::config {

using tamarelo::util::NotCopyable;
using util::FilenameMunger;
using util::UriMunger;

class WidgetIdError : public std::runtime_error {
  public:
    explicit WidgetIdError(const std::string& message) : std::runtime_error(message) {}
};

class WidgetId {
  public:
    virtual ~WidgetId() = default;
    virtual const char* toString() const = 0;
    virtual const char* toAuthority() const = 0;
    virtual const char* toDirectoryName() const = 0;
    virtual const char* topLevelApplicationDataDirectory() const = 0;
};

class WidgetIdParser {
  public:
    virtual ~WidgetIdParser() = default;
    virtual std::string deriveWidgetIdAuthority(const char* widgetId) const = 0;
    virtual std::string deriveDirectoryName(const char* widgetId) const = 0;
};

class BasicWidgetId : public WidgetId, public NotCopyable {
  public:
    BasicWidgetId(const char* id, std::shared_ptr<WidgetIdParser> parser);
    const char* toString() const override { return id_.c_str(); }
    const char* toAuthority() const override { return authority_.c_str(); }
    const char* toDirectoryName() const override { return directoryName_.c_str(); }
    const char* topLevelApplicationDataDirectory() const override {
        return ".active_content_sandbox";
    }

  private:
    std::string id_;
    std::string authority_;
    std::string directoryName_;
};

class ProductionWidgetId : public WidgetId, public NotCopyable {
  public:
    explicit ProductionWidgetId(const char* pruvetApplicationId);
    const char* toString() const override { return applicationId_.c_str(); }
    const char* toAuthority() const override { return applicationId_.c_str(); }
    const char* toDirectoryName() const override { return applicationId_.c_str(); }
    const char* topLevelApplicationDataDirectory() const override { return ".active_content"; }

  private:
    std::string applicationId_;
};

class FilenameWidgetIdParser : public WidgetIdParser, public NotCopyable {
  public:
    explicit FilenameWidgetIdParser(std::shared_ptr<FilenameMunger> filenameMunger);
    std::string deriveWidgetIdAuthority(const char* widgetId) const override;
    std::string deriveDirectoryName(const char* widgetId) const override;

  private:
    std::shared_ptr<FilenameMunger> filenameMunger_;
};

class TirroWidgetIdParserImpl;

class TirroWidgetIdParser : public WidgetIdParser, public NotCopyable {
  public:
    TirroWidgetIdParser(std::shared_ptr<UriMunger> uriMunger,
                        std::shared_ptr<FilenameMunger> filenameMunger);
    ~TirroWidgetIdParser() override;
    std::string deriveWidgetIdAuthority(const char* widgetId) const override;
    std::string deriveDirectoryName(const char* widgetId) const override;
    virtual std::string createNormalizedWidgetId(const char* widgetId, bool reverseHost) const;

  private:
    std::unique_ptr<TirroWidgetIdParserImpl> impl_;
};

}  // namespace quorin::qwa::config
