// The policy that decides how content is split into pages; the default one splits normally.
#pragma once

namespace qz {

class PaginationLayoutPolicy {
  public:
    virtual ~PaginationLayoutPolicy() = default;
    // Whether content under the policy may be split across pages.
    virtual bool splitsContent() const { return true; }
};

}  // namespace qz
