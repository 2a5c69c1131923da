// A font stream over a font file, read through the book SDK's file input stream.
#include "qz/fonts/SimpleFontStream.h"

#include "qzio/InputStreams.h"

namespace qz::fontaccess {

// Adapts a file input stream to the font stream interface by forwarding each call to the held
// file. With a null file, reads, position and size give 0 and seek fails. Streams built over the
// same shared file also share its read position.
SimpleFontStream::SimpleFontStream(const char* path)
    : file_(std::make_shared<qzio::__SimpleIStream_File>(path)) {}

SimpleFontStream::SimpleFontStream(std::shared_ptr<qzio::__SimpleIStream_File> file)
    : file_(std::move(file)) {}

SimpleFontStream::~SimpleFontStream() = default;

bool SimpleFontStream::hasSource() {
    return file_ != nullptr;
}

unsigned SimpleFontStream::read(uint8_t* buffer, unsigned count) {
    return file_ ? file_->readBytes(buffer, count) : 0;
}

bool SimpleFontStream::isValid() {
    // Stricter than hasSource, which only checks that a file object is held.
    return file_ && file_->isValid();
}

uint64_t SimpleFontStream::position() {
    return file_ ? file_->position() : 0;
}

bool SimpleFontStream::seek(uint64_t position) {
    return file_ && file_->seekAbsolute(position);
}

uint64_t SimpleFontStream::size() {
    return file_ ? file_->dataLength() : 0;
}

}  // namespace qz::fontaccess
