// The fragments that the book exporter hands to a database store: a text id, a payload over
// bytes it owns, and (key, value) text properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "storage/IDBStorage.h"

namespace qzsdk {

// Keeps the bytes through a shared pointer instead of copying them, so whoever else holds the
// vector shares it, and later changes to it show through this payload.
class BytesPayload : public IPayload {
  public:
    BytesPayload(std::shared_ptr<std::vector<std::uint8_t>> bytes, int kind)
        : bytes_(std::move(bytes)), kind_(kind) {}
    std::uint8_t const* getData() const override {
        // An empty vector is answered like a missing one, with null data and size 0, so readers
        // should go by getSize() before using the pointer.
        return bytes_ && !bytes_->empty() ? bytes_->data() : nullptr;
    }
    unsigned getSize() const override { return bytes_ ? static_cast<unsigned>(bytes_->size()) : 0; }
    int getKind() const override { return kind_; }

  private:
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
    int kind_;
};

class TextProperty : public IFragmentProperty {
  public:
    TextProperty(std::string key, std::string value)
        : key_(std::move(key)), value_(std::move(value)) {}
    std::string const& getPropertyKey() const override { return key_; }
    std::string const& getPropertyValue() const override { return value_; }

  private:
    std::string key_;
    std::string value_;
};

class ExportFragment : public IFragment {
  public:
    ExportFragment(std::string id, std::shared_ptr<IPayload> payload)
        : id_(std::move(id)), payload_(std::move(payload)) {}
    std::shared_ptr<IPayload> getPayload() const override { return payload_; }
    void setPayload(std::shared_ptr<IPayload> const& payload) override { payload_ = payload; }
    // The pointer is good for as long as the fragment lives, as no method here changes id_.
    char const* getId() const override { return id_.c_str(); }
    // Null until the first property is added, so callers have to test it before iterating.
    std::shared_ptr<Properties> getProperties() const override { return properties_; }
    void addProperty(std::shared_ptr<IFragmentProperty> const& property) override {
        if (!property) return;
        if (!properties_) properties_ = std::make_shared<Properties>();
        // Appends without looking for an equal key, which lets one fragment carry several "child"
        // properties in the order they were added.
        properties_->push_back(property);
    }

  private:
    std::string id_;
    std::shared_ptr<IPayload> payload_;
    std::shared_ptr<Properties> properties_;
};

}  // namespace qzsdk
