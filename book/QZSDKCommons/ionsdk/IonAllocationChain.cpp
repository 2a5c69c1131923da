// The Ion owner block in which the wrapper's Ion objects are allocated.
#include "ionsdk/IonAllocationChain.h"

#include "ion_alloc.h"

namespace ionsdk {

IonAllocationChain::~IonAllocationChain() {
    if (owner_ != nullptr) _ion_free_owner(owner_);
}

void* IonAllocationChain::createOwner() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ == nullptr) owner_ = _ion_alloc_owner(0);
    return owner_;
}

}  // namespace ionsdk
