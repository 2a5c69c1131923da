// The Ion owner block in which the wrapper's Ion objects are allocated.
#pragma once

#include <mutex>

namespace ionsdk {

// Owns one Ion owner block, made on first use; every Ion table and catalog allocated in
// it is freed with the chain. Tables made on a chain must be destroyed before it.
class IonAllocationChain {
  public:
    IonAllocationChain() = default;
    ~IonAllocationChain();
    IonAllocationChain(IonAllocationChain const&) = delete;
    IonAllocationChain& operator=(IonAllocationChain const&) = delete;

    // The owner block, made under the mutex when there is none; null without memory.
    void* createOwner() const;
    void* get() const { return createOwner(); }

  private:
    mutable void* owner_ = nullptr;
    mutable std::mutex mutex_;
};

}  // namespace ionsdk
