// The two user-stream handlers and the blob stream, driven directly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "IonBytes.h"
#include "ionsdk/BlobStream.h"
#include "ionsdk/IonParserConfig.h"
#include "ionsdk/IonStreamState.h"
#include "qzio/OutputStreams.h"

namespace {

using namespace iontest;
using ionsdk::IonStreamState;
using ionsdk::kIonStreamBufferSize;

// Calls the stream handlers by hand, with a _ion_user_stream whose state is an IonStreamState, and
// checks the blob stream and its mode rule directly. A handler moves bytes between the buffer in
// the state and the stream behind it, then sets curr and limit to the window that may be used
// next. Each call carries on where the last one stopped, so the order of the calls within a test
// matters.
TEST(IonStreamHandlers, ReaderFillsTheWindowInBlocks) {
    // Ten bytes more than one buffer give a full window, then a window of 10, then the end of the
    // input.
    Bytes data(kIonStreamBufferSize + 10);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    auto state = std::make_unique<IonStreamState>();
    state->stream = streamOf(data);
    _ion_user_stream user{nullptr, nullptr, state.get(), ionsdk::ion_stream_reader_handler};

    ASSERT_EQ(ionsdk::ion_stream_reader_handler(&user), 0);
    EXPECT_EQ(user.curr, state->buffer);
    EXPECT_EQ(user.limit - user.curr, static_cast<long>(kIonStreamBufferSize));
    ASSERT_EQ(ionsdk::ion_stream_reader_handler(&user), 0);
    EXPECT_EQ(user.limit - user.curr, 10);
    // Byte i holds i modulo 256, so the first byte of the second window must be the buffer size
    // cut to eight bits.
    EXPECT_EQ(user.curr[0], static_cast<uint8_t>(kIonStreamBufferSize));
    // The end of the input is reported as 4 with a null limit, so no old window is left to read
    // from. A missing stream or state gives the same code.
    EXPECT_EQ(ionsdk::ion_stream_reader_handler(&user), 4);
    EXPECT_EQ(user.limit, nullptr);

    state->stream.reset();
    EXPECT_EQ(ionsdk::ion_stream_reader_handler(&user), 4);
    _ion_user_stream stateless{nullptr, nullptr, nullptr, ionsdk::ion_stream_reader_handler};
    EXPECT_EQ(ionsdk::ion_stream_reader_handler(&stateless), 4);
}

// Takes at most `room` bytes in all.
class TightStream : public qzio::__ISimpleOStream {
  public:
    explicit TightStream(size_t room) : room_(room) {}
    unsigned int writeBytes(unsigned char const* data, unsigned int count) override {
        // Never more than the room left is taken, so the subtraction cannot wrap. With room 5 and
        // three bytes held, a write of 4 takes 2.
        unsigned int n = count < room_ - bytes.size() ? count : unsigned(room_ - bytes.size());
        bytes.insert(bytes.end(), data, data + n);
        return n;
    }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long) override { return false; }
    unsigned long long position() const override { return bytes.size(); }
    Bytes bytes;

  private:
    size_t room_;
};

TEST(IonStreamHandlers, WriterDrainsTheWindowAndReportsShortWrites) {
    auto out = std::make_shared<TightStream>(5);
    auto state = std::make_unique<IonStreamState>();
    state->outStream = out;
    _ion_user_stream user{nullptr, nullptr, state.get(), ionsdk::ion_stream_writer_handler};

    ASSERT_EQ(ionsdk::ion_stream_writer_handler(&user), 0);  // the first call only sets the window
    EXPECT_TRUE(out->bytes.empty());
    EXPECT_EQ(user.curr, state->buffer);
    EXPECT_EQ(user.limit, state->buffer + kIonStreamBufferSize);

    // Moving curr forward is how bytes are handed over: the handler writes out what lies between
    // the start of the buffer and curr.
    for (char c : std::string("abc")) *user.curr++ = static_cast<uint8_t>(c);
    ASSERT_EQ(ionsdk::ion_stream_writer_handler(&user), 0);
    EXPECT_EQ(out->bytes, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(user.curr, state->buffer);

    for (char c : std::string("defg")) *user.curr++ = static_cast<uint8_t>(c);
    // Only two of the four bytes still fit, and the short write comes back as 40.
    EXPECT_EQ(ionsdk::ion_stream_writer_handler(&user), 40);
}

TEST(BlobStream, StaysInsideTheBlob) {
    Bytes source = {'0', '1', '2', '3', '4', '5', '6', '7'};
    // The blob covers source bytes 2 to 5. Positions count from the start of the blob, so position
    // 3 below is source byte 5.
    ionsdk::BlobStream blob(streamOf(source), 2, 4);
    EXPECT_TRUE(blob.isValid());
    EXPECT_EQ(blob.dataLength(), 4u);
    unsigned char got[16] = {};
    EXPECT_EQ(blob.readBytes(got, sizeof got), 4u);
    EXPECT_EQ(std::string(got, got + 4), "2345");
    EXPECT_EQ(blob.position(), 4u);
    EXPECT_EQ(blob.readBytes(got, sizeof got), 0u);
    // Seeking to the length itself is refused and leaves the position alone, here at the end.
    EXPECT_FALSE(blob.seekAbsolute(4));
    EXPECT_EQ(blob.position(), 4u);
    ASSERT_TRUE(blob.seekAbsolute(3));
    EXPECT_EQ(blob.readBytes(got, 1), 1u);
    EXPECT_EQ(got[0], '5');
    EXPECT_FALSE(blob.isCloneable());
}

TEST(BlobStream, ClaimBeyondTheSourceReadsWhatThereIs) {
    // Starting at offset 1 of a two-byte source leaves one byte, whatever length is claimed.
    ionsdk::BlobStream blob(streamOf({'a', 'b'}), 1, 1000);
    unsigned char got[16] = {};
    EXPECT_EQ(blob.readBytes(got, sizeof got), 1u);
    EXPECT_EQ(blob.readBytes(got, sizeof got), 0u);
}

TEST(BlobStreamConfig, ModeRule) {
    ionsdk::IonParserBlobStreamConfig config;
    config.selected[20] = {30, 31};
    struct Case {
        int mode;
        uint32_t field, annotation;
        bool streamed;
    };
    // Mode 0 refuses even a selected pair and mode 1 accepts even an unselected one. Modes 2 and 7
    // accept only an annotation listed under its own field.
    for (Case c : {Case{0, 20, 30, false}, Case{1, 0, 0, true}, Case{1, 99, 0, true},
                   Case{2, 20, 30, true}, Case{2, 20, 31, true}, Case{2, 20, 0, false},
                   Case{2, 21, 30, false}, Case{7, 20, 31, true}}) {
        config.mode = c.mode;
        EXPECT_EQ(config.isBlobStreamingEnabledForSymbolWithAnnotation(c.field, c.annotation),
                  c.streamed)
            << c.mode << " " << c.field << " " << c.annotation;
    }
}

}  // namespace
