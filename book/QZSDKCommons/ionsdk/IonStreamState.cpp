// Binding of Ion user streams to the book SDK's byte streams.
#include "ionsdk/IonStreamState.h"

namespace ionsdk {

namespace {

// Connects Ion's pull and push callbacks to byte streams through the one buffer in IonStreamState.
// Reading fills the buffer and sets the window to the bytes received; writing drains what was put
// there and offers the whole buffer again.
constexpr ion_error_code kEndOfData = 4;
constexpr ion_error_code kShortWrite = 40;

}  // namespace

ion_error_code ion_stream_reader_handler(_ion_user_stream* userStream) {
    if (userStream == nullptr) return kEndOfData;
    auto* state = static_cast<IonStreamState*>(userStream->handler_state);
    if (state == nullptr || !state->stream) return kEndOfData;
    userStream->curr = state->buffer;
    unsigned int count = state->stream->readBytes(state->buffer, kIonStreamBufferSize);
    if (count > kIonStreamBufferSize) count = 0;  // a broken stream claims more than it got
    if (count == 0) {
        userStream->limit = nullptr;
        return kEndOfData;
    }
    userStream->limit = state->buffer + count;
    return 0;
}

ion_error_code ion_stream_writer_handler(_ion_user_stream* userStream) {
    if (userStream == nullptr) return kShortWrite;
    auto* state = static_cast<IonStreamState*>(userStream->handler_state);
    if (state == nullptr) return kShortWrite;
    unsigned char* const end = state->buffer + kIonStreamBufferSize;
    // A window that does not yet end at the buffer's end is a first call, with nothing to drain.
    // Otherwise curr marks the fill level: at buffer + 100, 100 bytes are written, and a shorter
    // write leaves the window as it was.
    if (userStream->curr != nullptr && userStream->limit == end) {
        if (!state->outStream) return kShortWrite;
        auto pending = static_cast<unsigned int>(userStream->curr - state->buffer);
        if (pending > 0 && state->outStream->writeBytes(state->buffer, pending) < pending) {
            return kShortWrite;
        }
    }
    userStream->curr = state->buffer;
    userStream->limit = end;
    return 0;
}

}  // namespace ionsdk
