// A major.minor version where -1 stands for "any".
#pragma once

#include <memory>

namespace qzsdk {

class IVersion {
  public:
    virtual ~IVersion() = default;
    virtual int getMajorVersion() const = 0;
    virtual int getMinorVersion() const = 0;
    virtual void setMajorVersion(int major) = 0;
    virtual void setMinorVersion(int minor) = 0;
    // True when either major is any, or the majors agree and the minors do not differ
    // where both are set.
    virtual bool matches(IVersion const& other) const = 0;
};

class Version : public IVersion {
  public:
    Version() = default;
    Version(int major, int minor) : major_(major), minor_(minor) {}

    int getMajorVersion() const override { return major_; }
    int getMinorVersion() const override { return minor_; }
    void setMajorVersion(int major) override { major_ = major; }
    void setMinorVersion(int minor) override { minor_ = minor; }
    bool matches(IVersion const& other) const override;

  private:
    int major_ = -1;
    int minor_ = -1;
};

// A new version; 0.
int createVersion(int major, int minor, std::shared_ptr<IVersion>& out);

bool operator==(IVersion const& a, IVersion const& b);
bool operator==(std::shared_ptr<IVersion> const& a, std::shared_ptr<IVersion> const& b);

}  // namespace qzsdk
