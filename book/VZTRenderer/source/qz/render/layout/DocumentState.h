// The visited link targets of a document, kept apart from the document so that every layer
// that draws links can read them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace qz {

class IDocument;

// The visited link targets of one document; one per document at a time, kept in a
// process-wide registry of weak references by document.
class DocumentState {
  public:
    // The document's state; with create, a new one when none lives. Empty otherwise.
    static std::shared_ptr<DocumentState> get(const IDocument* document, bool create);

    // True when the target was not in the set yet.
    bool insert(int32_t linkTarget);
    bool contains(int32_t linkTarget) const;
    // A copy of the set.
    std::set<int32_t> targets() const;

  private:
    mutable std::mutex mutex_;
    std::set<int32_t> visited_;
};

}  // namespace qz
