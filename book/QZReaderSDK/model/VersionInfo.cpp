// The version information of a feature or a fragment: a version with lists of versions
// that are included or excluded besides it.
#include "model/VersionInfo.h"

namespace qzsdk {

namespace {

// Decides whether a reader supporting one version can handle content requiring another, by
// comparing the two majors and then consulting the include and exclude lists. List entries are
// compared with matches, so an entry 2.-1 covers every 2.x, and null entries are skipped.
bool listContains(VersionList const& list, std::shared_ptr<IVersion> const& version) {
    if (!version) return false;
    for (auto const& element : list) {
        if (element && element->matches(*version)) return true;
    }
    return false;
}

}  // namespace

int IVersionInfo::createInstance(std::shared_ptr<IVersion> const& version,
                                 std::shared_ptr<IVersionInfo>& out) {
    out = std::make_shared<VersionInfo>(version);
    return 0;
}

int VersionInfo::setVersion(std::shared_ptr<IVersion> const& version) {
    version_ = version;
    return 0;
}

int VersionInfo::setExcludedVersions(VersionList const& versions) {
    excluded_ = versions;
    return 0;
}

int VersionInfo::setIncludedVersions(VersionList const& versions) {
    included_ = versions;
    return 0;
}

int VersionInfo::checkSupported(IVersionInfo const& supported) const {
    return isVersionSupported(*this, supported);
}

int isVersionSupported(IVersionInfo const& required, IVersionInfo const& supported) {
    auto const& r = required.getVersion();
    auto const& s = supported.getVersion();
    // A version information without a version stands for any version.
    int rMajor = r ? r->getMajorVersion() : -1, rMinor = r ? r->getMinorVersion() : -1;
    int sMajor = s ? s->getMajorVersion() : -1, sMinor = s ? s->getMinorVersion() : -1;
    // Identical versions pass before the lists are read, so an exclude list naming that same
    // version has no effect here.
    if (rMajor == sMajor && rMinor == sMinor) return 0;
    // An older major passes only through the include list: with 3.0 required and 2.1 supported, an
    // entry such as 2.-1 is needed.
    if (sMajor < rMajor) return listContains(required.getIncludedVersions(), s) ? 0 : 1;
    // From here an older minor alone is no obstacle: 1.0 supported against 1.5 required passes
    // unless either side excludes the other.
    if (listContains(required.getExcludedVersions(), s)) return 1;
    if (listContains(supported.getExcludedVersions(), r)) return 1;
    return 0;
}

int setVersionList(VersionInfo& info, SymbolID field, VersionList const& versions) {
    if (field == qzSymbol("include")) return info.setIncludedVersions(versions);
    if (field == qzSymbol("exclude")) return info.setExcludedVersions(versions);
    return 19;
}

}  // namespace qzsdk
