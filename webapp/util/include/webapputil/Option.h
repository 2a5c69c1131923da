// Option<T>: an optional value kept inside the object, in a one-slot allocator.
#pragma once

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "webapputil/NotCopyable.h"

namespace quorin::tamarelo::util {

namespace internal {

// Room for exactly one T; hands it out once until it is given back.
template <typename T>
class StackAllocator : public NotCopyable {
  public:
    StackAllocator() { std::memset(storage_, 0, sizeof storage_); }
    virtual ~StackAllocator() = default;

    void* allocate() {
        // A second request before deallocate throws, so a live value is not overwritten by a new
        // one.
        if (inUse_) throw std::bad_alloc();
        inUse_ = true;
        return storage_;
    }
    void deallocate(void* p) {
        if (p == nullptr) return;
        // Only the address that allocate handed out is accepted; null was already ignored above.
        if (p != static_cast<void*>(storage_)) throw std::bad_alloc();
        inUse_ = false;
        std::memset(storage_, 0, sizeof storage_);
    }
    bool inUse() const { return inUse_; }

  private:
    bool inUse_ = false;
    // Raw bytes with T's size and alignment, so T needs no default constructor and none runs while
    // the slot is free.
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace internal

// value_ is also the flag: null means empty, otherwise it points into this object's own
// allocator_. A memberwise copy would therefore point into the other Option, which is why copying
// and assignment build a fresh T in this one.
template <typename T>
class Option {
  public:
    Option() = default;
    Option(const T& value) { emplace(value); }  // NOLINT: implicit, as the framework uses it
    Option(const Option& other) {
        if (other.value_ != nullptr) emplace(*other.value_);
    }
    ~Option() { reset(); }

    Option& operator=(const T& value) {
        // Covers opt = opt.get(), where reset() would destroy the source before it is copied.
        if (value_ == &value) return *this;
        // Copied before reset() because value may be a part of the T held now. If this copy
        // throws, the old value stays; if the one in emplace throws, the Option is left empty.
        T copy(value);
        reset();
        emplace(copy);
        return *this;
    }
    Option& operator=(const Option& other) {
        if (this == &other) return *this;
        if (other.value_ == nullptr) {
            reset();
            return *this;
        }
        T copy(*other.value_);
        reset();
        emplace(copy);
        return *this;
    }

    bool hasValue() const { return value_ != nullptr; }
    explicit operator bool() const { return hasValue(); }

    T& get() {
        if (value_ == nullptr)
            throw std::logic_error("Attempt to obtain value when there is None.");
        return *value_;
    }
    const T& get() const {
        if (value_ == nullptr)
            throw std::logic_error("Attempt to obtain value when there is None.");
        return *value_;
    }

    // Text types only: the value's text, or "none" when empty.
    const char* c_str() const { return value_ == nullptr ? "none" : value_->c_str(); }

    // An empty Option equals no value, not even a default-built T.
    bool operator==(const T& other) const { return value_ != nullptr && *value_ == other; }

    void reset() {
        if (value_ == nullptr) return;
        // Placement new needs an explicit destructor call, and it must come before deallocate,
        // which zeroes the bytes.
        value_->~T();
        allocator_.deallocate(value_);
        value_ = nullptr;
    }

  private:
    // The Option must be empty here, or allocate throws std::bad_alloc.
    void emplace(const T& value) {
        void* slot = allocator_.allocate();
        try {
            value_ = new (slot) T(value);
        } catch (...) {
            // Frees the slot so that a later emplace can succeed; value_ was not assigned and
            // stays null.
            allocator_.deallocate(slot);
            throw;
        }
    }

    internal::StackAllocator<T> allocator_;
    T* value_ = nullptr;
};

}  // namespace quorin::tamarelo::util
