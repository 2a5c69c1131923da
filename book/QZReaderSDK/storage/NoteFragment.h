// The fragments and payloads that book storages and database storages hand each other: a
// payload owning a malloc buffer, a payload over a shared byte vector, a fragment with its
// properties, and the input stream that reads a payload's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qzio/InputStreams.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

// Owns `data` (from malloc, or null) and frees it.
class NotePayload : public IPayload {
  public:
    NotePayload(std::uint8_t* data, unsigned size, int kind)
        : data_(data), size_(size), kind_(kind) {}
    ~NotePayload() override;
    NotePayload(NotePayload const&) = delete;
    NotePayload& operator=(NotePayload const&) = delete;

    std::uint8_t const* getData() const override { return data_; }
    unsigned getSize() const override { return size_; }
    int getKind() const override { return kind_; }

  private:
    std::uint8_t* data_;
    unsigned size_;
    int kind_;
};

// Shares a byte vector; always of kind 0.
class VectorNotePayload : public IPayload {
  public:
    explicit VectorNotePayload(std::shared_ptr<std::vector<std::uint8_t>> bytes)
        : bytes_(std::move(bytes)) {}
    std::uint8_t const* getData() const override {
        return bytes_ && !bytes_->empty() ? bytes_->data() : nullptr;
    }
    unsigned getSize() const override { return bytes_ ? static_cast<unsigned>(bytes_->size()) : 0; }
    int getKind() const override { return 0; }

  private:
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};

class NoteFragmentProperty : public IFragmentProperty {
  public:
    NoteFragmentProperty(std::string key, std::string value)
        : key_(std::move(key)), value_(std::move(value)) {}
    std::string const& getPropertyKey() const override { return key_; }
    std::string const& getPropertyValue() const override { return value_; }

  private:
    std::string key_;
    std::string value_;
};

class NoteFragment : public IFragment {
  public:
    NoteFragment(std::string const& id, std::shared_ptr<IPayload> const& payload)
        : id_(id), payload_(payload) {}
    std::shared_ptr<IPayload> getPayload() const override { return payload_; }
    void setPayload(std::shared_ptr<IPayload> const& payload) override { payload_ = payload; }
    char const* getId() const override { return id_.c_str(); }
    std::shared_ptr<Properties> getProperties() const override { return properties_; }
    void addProperty(std::shared_ptr<IFragmentProperty> const& property) override;

  private:
    std::string id_;
    std::shared_ptr<IPayload> payload_;
    std::shared_ptr<Properties> properties_;
};

// Takes ownership of `data`; always 0.
int makeBufferPayload(std::shared_ptr<IPayload>& payload, std::uint8_t* data, unsigned size,
                      int kind);
// Shares `bytes`; always 0.
int makeVectorPayload(std::shared_ptr<IPayload>& payload,
                      std::shared_ptr<std::vector<std::uint8_t>> const& bytes);

// A buffer stream over a payload's bytes that keeps the payload alive.
class __SimpleIStream_NotePayload_Buffer : public qzio::__SimpleIStream_Buffer {
  public:
    explicit __SimpleIStream_NotePayload_Buffer(std::shared_ptr<IPayload> payload);
    ~__SimpleIStream_NotePayload_Buffer() override = default;

    using qzio::__SimpleIStream_Buffer::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count, int& error) const override;
    bool isCloneable() override { return false; }
    int clone(std::shared_ptr<qzio::__ISimpleIStream>& copy) override;

  private:
    std::shared_ptr<IPayload> payload_;
};

}  // namespace qzsdk
