// The visited link targets of documents, in a process-wide registry of weak references.
#include "qz/render/layout/DocumentState.h"

#include <functional>

#include "qz/base/KeyedWeakCache.h"

namespace qz {

namespace {

// Keeps one shared set of visited link targets per document address, each set behind its own
// mutex. The registry holds them weakly, so a set lasts only while some caller keeps its pointer.
// The registry itself is never deleted, so it stays usable during static destruction.
KeyedWeakCache<const IDocument*, DocumentState>& documentStates() {
    static auto* states = new KeyedWeakCache<const IDocument*, DocumentState>();
    return *states;
}

}  // namespace

std::shared_ptr<DocumentState> DocumentState::get(const IDocument* document, bool create) {
    // Stays empty without create, so the call can only find a living state.
    std::function<DocumentState*()> make;
    if (create) make = [] { return new DocumentState(); };
    return documentStates().get(document, make);
}

bool DocumentState::insert(int32_t linkTarget) {
    std::lock_guard<std::mutex> lock(mutex_);
    return visited_.insert(linkTarget).second;
}

bool DocumentState::contains(int32_t linkTarget) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return visited_.count(linkTarget) != 0;
}

std::set<int32_t> DocumentState::targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made before the lock is released.
    return visited_;
}

}  // namespace qz
