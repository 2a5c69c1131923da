// Content loaders: the loader and metadata interfaces, the decorator base, the path
// canonicalising layer and the factories of the folder and archive chains.
#pragma once

#include <gio/gio.h>

#include <ctime>
#include <memory>

#include "webapputil/NotCopyable.h"

namespace quorin::qwa {

class ContentInfo {
  public:
    virtual ~ContentInfo() = default;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual int32_t getLastModifiedTime() const = 0;
};

class ContentLoader : public tamarelo::util::NotCopyable {
  public:
    virtual ~ContentLoader() = default;
    // A new reference the caller releases; null when the entry does not exist.
    virtual GInputStream* get(const char* path) = 0;
    virtual std::shared_ptr<ContentInfo> getInfo(const char* path) const = 0;
    virtual bool exists(const char* path) const = 0;
};

class ContentLoaderDecorator : public ContentLoader {
  public:
    explicit ContentLoaderDecorator(std::shared_ptr<ContentLoader> source);
    std::shared_ptr<ContentInfo> getInfo(const char* path) const override {
        return source->getInfo(path);
    }

  protected:
    std::shared_ptr<ContentLoader> source;
};

class PathCanonicalizationLoader : public ContentLoaderDecorator {
  public:
    using ContentLoaderDecorator::ContentLoaderDecorator;
    GInputStream* get(const char* path) override;
    std::shared_ptr<ContentInfo> getInfo(const char* path) const override;
    bool exists(const char* path) const override;
    // The path without its leading slashes; null when nothing remains.
    const char* normalizePath(const char* path) const;
};

// True when path is not null, not empty and does not begin with first.
bool isValidPathArgument(const char* path, char first);

namespace content {

class ContentLoaderFactory {
  public:
    virtual ~ContentLoaderFactory() = default;
    virtual std::shared_ptr<ContentLoader> create(const char* uri) const = 0;
};

// Unpacked applications: a folder, with localized lookup.
class QuorinContentLoaderFactory : public ContentLoaderFactory, tamarelo::util::NotCopyable {
  public:
    QuorinContentLoaderFactory() = default;
    std::shared_ptr<ContentLoader> create(const char* uri) const override;
    bool isUnpacked(const char* path) const;
};

// Packaged feature widgets: one ".pvx" archive.
class FeatureWidgetContentLoaderFactory : public ContentLoaderFactory {
  public:
    FeatureWidgetContentLoaderFactory() = default;
    std::shared_ptr<ContentLoader> create(const char* uri) const override;
    bool isWidget(const char* path) const;
};

}  // namespace content
}  // namespace quorin::qwa
