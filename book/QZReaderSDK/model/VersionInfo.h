// The version information of a feature or a fragment: a version with lists of versions
// that are included or excluded besides it.
#pragma once

#include <memory>
#include <vector>

#include "model/Version.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

using VersionList = std::vector<std::shared_ptr<IVersion>>;

class IVersionInfo {
  public:
    virtual ~IVersionInfo() = default;
    virtual std::shared_ptr<IVersion> const& getVersion() const = 0;
    virtual VersionList const& getExcludedVersions() const = 0;
    virtual VersionList const& getIncludedVersions() const = 0;
    virtual int setVersion(std::shared_ptr<IVersion> const& version) = 0;
    virtual int setExcludedVersions(VersionList const& versions) = 0;
    virtual int setIncludedVersions(VersionList const& versions) = 0;

    // A new VersionInfo holding the version and two empty lists; 0.
    static int createInstance(std::shared_ptr<IVersion> const& version,
                              std::shared_ptr<IVersionInfo>& out);
};

class VersionInfo : public IVersionInfo {
  public:
    VersionInfo() : version_(std::make_shared<Version>()) {}
    explicit VersionInfo(std::shared_ptr<IVersion> version) : version_(std::move(version)) {}

    std::shared_ptr<IVersion> const& getVersion() const override { return version_; }
    VersionList const& getExcludedVersions() const override { return excluded_; }
    VersionList const& getIncludedVersions() const override { return included_; }
    int setVersion(std::shared_ptr<IVersion> const& version) override;
    int setExcludedVersions(VersionList const& versions) override;
    int setIncludedVersions(VersionList const& versions) override;

    // Whether a reader that supports `supported` can handle content that requires this
    // version information: 0 supported, 1 not.
    int checkSupported(IVersionInfo const& supported) const;

  private:
    std::shared_ptr<IVersion> version_;
    VersionList excluded_;
    VersionList included_;
};

// 0 when a reader supporting `supported` handles content requiring `required`, else 1.
int isVersionSupported(IVersionInfo const& required, IVersionInfo const& supported);

// For the field "include" replaces the included list, for "exclude" the excluded list;
// 19 for any other field.
int setVersionList(VersionInfo& info, SymbolID field, VersionList const& versions);

// The client's registry of the fragment versions it supports.
class IVersionInfoProvider {
  public:
    virtual ~IVersionInfoProvider() = default;
    // 0 with the version information supported for the fragment type; 13 when the
    // registry has no entry for it.
    virtual int getVersionInfo(SymbolID fragmentType, std::shared_ptr<IVersionInfo>& out) const = 0;
};

}  // namespace qzsdk
