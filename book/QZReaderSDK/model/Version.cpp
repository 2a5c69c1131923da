// A major.minor version where -1 stands for "any".
#include "model/Version.h"

namespace qzsdk {

// Compares versions in which -1 matches anything, and bases both equality operators on that.
// Equality is therefore not transitive: 1.2 equals 1.-1 and 1.-1 equals 1.3, yet 1.2 differs from
// 1.3.
bool Version::matches(IVersion const& other) const {
    int otherMajor = other.getMajorVersion();
    if (major_ == -1 || otherMajor == -1) return true;
    if (major_ != otherMajor) return false;
    int otherMinor = other.getMinorVersion();
    return minor_ == -1 || otherMinor == -1 || minor_ == otherMinor;
}

int createVersion(int major, int minor, std::shared_ptr<IVersion>& out) {
    out = std::make_shared<Version>(major, minor);
    return 0;
}

bool operator==(IVersion const& a, IVersion const& b) { return a.matches(b); }

bool operator==(std::shared_ptr<IVersion> const& a, std::shared_ptr<IVersion> const& b) {
    // Two null pointers are equal; a null never equals a version, not even -1.-1.
    if (!a || !b) return a.get() == b.get();
    return a->matches(*b);
}

}  // namespace qzsdk
