// A named, versioned feature of a namespace that a book needs or a reader supports.
#pragma once

#include <memory>

#include "model/VersionInfo.h"
#include "qzds/StringTable.h"

namespace qzsdk {

class IFeature {
  public:
    virtual ~IFeature() = default;
    virtual qzds::ImmutableString const& getNamespace() const = 0;
    virtual qzds::ImmutableString const& getKey() const = 0;
    virtual std::shared_ptr<IVersionInfo> const& getVersionInfo() const = 0;
    virtual int setVersionInfo(std::shared_ptr<IVersionInfo> const& info) = 0;
};

class Feature : public IFeature {
  public:
    Feature() : versionInfo_(std::make_shared<VersionInfo>()) {}

    qzds::ImmutableString const& getNamespace() const override { return namespace_; }
    qzds::ImmutableString const& getKey() const override { return key_; }
    std::shared_ptr<IVersionInfo> const& getVersionInfo() const override { return versionInfo_; }
    int setVersionInfo(std::shared_ptr<IVersionInfo> const& info) override {
        versionInfo_ = info;
        return 0;
    }
    void setNamespace(qzds::ImmutableString const& name) { namespace_ = name; }
    void setKey(qzds::ImmutableString const& key) { key_ = key; }

  private:
    qzds::ImmutableString namespace_;
    qzds::ImmutableString key_;
    std::shared_ptr<IVersionInfo> versionInfo_;
};

// A new feature with the namespace and key and a default version information; 0.
int createFeature(qzds::ImmutableString const& nameSpace, qzds::ImmutableString const& key,
                  std::shared_ptr<IFeature>& out);

// 0 when the supported feature covers the required one, 1 when its version does not,
// 2 when either is absent or their namespaces or keys differ.
int isFeatureSupported(std::shared_ptr<IFeature> const& required,
                       std::shared_ptr<IFeature> const& supported);

}  // namespace qzsdk
