// The policy that decides how content is split into pages; the default one splits normally.
#pragma once

namespace qz {

class PaginationLayoutPolicy {
  public:
    virtual ~PaginationLayoutPolicy() = default;
    // Whether content under the policy may be split across pages.
    virtual bool splitsContent() const { return true; }
    // Whether content may overflow the page when it fits nowhere (an overflow policy always;
    // a pagination policy only at its most relaxed level).
    virtual bool allowsVerticalOverflow() const { return false; }
    // Whether the page ends after content that overflowed it (a pagination policy yes, an
    // overflow policy no).
    virtual bool endsPageAfterOverflow() const { return true; }
};

}  // namespace qz
