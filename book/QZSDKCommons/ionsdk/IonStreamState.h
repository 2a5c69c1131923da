// Binding of Ion user streams to the book SDK's byte streams.
#pragma once

#include <memory>

#include "ion_stream.h"
#include "ion_types.h"
#include "qzio/SimpleStreams.h"

namespace ionsdk {

// Bytes moved between an Ion user stream and its byte stream in one handler call.
inline constexpr unsigned int kIonStreamBufferSize = 4096;

// The handler state of an Ion user stream: the byte stream it reads from or writes to, and
// the window that the user stream's current and limit pointers point into. A state serves
// one direction: readers set `stream`, writers set `outStream`.
struct IonStreamState {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    std::shared_ptr<qzio::__ISimpleOStream> outStream;
    unsigned char buffer[kIonStreamBufferSize];
};

// Refills the window from the state's input stream; 4 (end of data) with an empty window
// when the stream has no more bytes or there is no stream.
ion_error_code ion_stream_reader_handler(_ion_user_stream* userStream);

// Drains the window into the state's output stream and points the window at the whole
// buffer again; 40 when the stream takes fewer bytes than it was given.
ion_error_code ion_stream_writer_handler(_ion_user_stream* userStream);

}  // namespace ionsdk
