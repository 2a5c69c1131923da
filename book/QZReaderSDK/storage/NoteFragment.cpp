// The fragments and payloads that book storages and database storages hand each other, and
// the input stream that reads a payload's bytes.
#include "storage/NoteFragment.h"

#include <cstdlib>

namespace qzsdk {

namespace {
// An empty payload still gets a valid (empty) stream.
constexpr unsigned char kNoBytes[1] = {0};
}  // namespace

NotePayload::~NotePayload() {
    std::free(data_);
}

void NoteFragment::addProperty(std::shared_ptr<IFragmentProperty> const& property) {
    if (!property) return;
    if (!properties_) properties_ = std::make_shared<Properties>();
    properties_->push_back(property);
}

int makeBufferPayload(std::shared_ptr<IPayload>& payload, std::uint8_t* data, unsigned size,
                      int kind) {
    payload = std::make_shared<NotePayload>(data, size, kind);
    return 0;
}

int makeVectorPayload(std::shared_ptr<IPayload>& payload,
                      std::shared_ptr<std::vector<std::uint8_t>> const& bytes) {
    payload = std::make_shared<VectorNotePayload>(bytes);
    return 0;
}

__SimpleIStream_NotePayload_Buffer::__SimpleIStream_NotePayload_Buffer(
    std::shared_ptr<IPayload> payload)
    : qzio::__SimpleIStream_Buffer(payload && payload->getData() ? payload->getData() : kNoBytes,
                                   payload && payload->getData() ? payload->getSize() : 0, false),
      payload_(std::move(payload)) {}

unsigned int __SimpleIStream_NotePayload_Buffer::readBytes(unsigned char* buffer,
                                                           unsigned int count, int& error) const {
    error = 0;
    return readBytes(buffer, count);
}

int __SimpleIStream_NotePayload_Buffer::clone(std::shared_ptr<qzio::__ISimpleIStream>& copy) {
    copy.reset();
    return 1;
}

}  // namespace qzsdk
