// The cursors the decoration map hands out: over an item's rectangles and over the map's items.
#pragma once

#include <iterator>
#include <memory>
#include <vector>

#include "qz/render/resources/DecorationItems.h"

namespace qz {

// Walks a vector of RectInfo, yielding each record's rectangle.
class ClientIteratorRectInfoImpl : public IClientIterator<Rectangle> {
  public:
    using Base = std::vector<RectInfo>::const_iterator;
    explicit ClientIteratorRectInfoImpl(Base at) : at_(at) {}
    void next() override { ++at_; }
    const Rectangle* get() const override { return &at_->rect; }
    bool equals(const IClientIterator<Rectangle>& other) const override {
        const auto* same = dynamic_cast<const ClientIteratorRectInfoImpl*>(&other);
        return same != nullptr && same->at_ == at_;
    }
    long distance(const IClientIterator<Rectangle>& other) const override {
        const auto* same = dynamic_cast<const ClientIteratorRectInfoImpl*>(&other);
        return same != nullptr ? static_cast<long>(std::distance(same->at_, at_)) : 0;
    }
    Base base() const { return at_; }

  private:
    Base at_;
};

// Walks a list of shared pointers, yielding the raw pointers.
template <class T, class ListIterator>
class SharedPtrClientIteratorImpl : public IClientIterator<T> {
  public:
    explicit SharedPtrClientIteratorImpl(ListIterator at) : at_(at) {}
    void next() override { ++at_; }
    const T* get() const override { return at_->get(); }
    bool equals(const IClientIterator<T>& other) const override {
        const auto* same = dynamic_cast<const SharedPtrClientIteratorImpl*>(&other);
        return same != nullptr && same->at_ == at_;
    }

  private:
    ListIterator at_;
};

}  // namespace qz
