// The byte-queue and message-buffer inputs, and the silence test they share.
#include <plog.h>

#include <algorithm>
#include <cstring>

#include "mixer/inputs.h"

namespace mixer {

namespace {
// Reads mixer frames from two kinds of shared memory, a byte queue and a buffer of fixed-size
// messages. Both inputs open their source in the constructor, go to IO_FAULT if that fails, and
// return one frame or null from Process. Non-blocking reads that fall short add to underflow, a
// full read clears it, and more than kMaxUnderflows in a row count as a hang-up. Silent full
// frames from non-blocking reads are returned as null, so the mixer has nothing to mix for them.
constexpr uint32_t kMaxUnderflows = 1000;
constexpr int kBlockingWaitMs = 200;
}  // namespace

// A frame of length 0 counts as silent too, since all_of is true for an empty range.
bool FrameIsSilent(const AudioFrame& frame) {
    // Byte by byte over the sample data: the same answer for every sample size.
    return std::all_of(frame.data, frame.data + frame.length, [](char c) { return c == 0; });
}

InputShmQ::InputShmQ(const std::string& n, unsigned r, unsigned ch, unsigned ss,
                     const std::string& m)
    : Input(r, ch, ss, m) {
    name = n;
    handle = ShmQOpen(n.c_str());
    if (!handle) {
        plog_error("Mixer_InputShmQ:Contructor:Failed to open %s:", n.c_str());
        state = IO_FAULT;
    } else {
        state = IO_ACTIVE;
    }
}

InputShmQ::~InputShmQ() {
    if (handle) ShmQClose(handle);
}

// IO_HANGUP and IO_FAULT are final: neither Pause nor Resume leads out of them.
void InputShmQ::Pause() {
    if (state != IO_HANGUP && state != IO_FAULT) state = IO_PAUSED;
}

void InputShmQ::Resume() {
    if (state != IO_HANGUP && state != IO_FAULT) state = IO_ACTIVE;
}

// Reads only when a whole frame is waiting, so a short remainder stays in the queue for a later
// call. Such a remainder is not played once the queue has hung up.
FramePtr InputShmQ::Process() {
    if (state == IO_PAUSED || state == IO_HANGUP || state == IO_FAULT || !handle) return nullptr;
    auto frame = std::make_shared<AudioFrame>(sampleSize, rate, numCh, kFrameLenMs);
    int avail = ShmQDataAvail(handle);
    // The sign is tested before the cast, because a negative result would turn into a huge
    // unsigned size and look like plenty of data.
    if (avail >= 0 && static_cast<uint32_t>(avail) >= frame->length) {
        if (underflow != 0) {
            plog_info("Mixer_InputShmQ:Process:EAGAIN:Stop %d ms",
                      static_cast<int>(underflow * 20));
            underflow = 0;
        }
        int got = ShmQRead(handle, frame->data, frame->length, frame->length);
        // A full frame was reported as available just before, so a different read size is treated
        // as a fault and not as an underflow.
        if (got != static_cast<int>(frame->length)) {
            plog_warn("Mixer_InputShmQ:Process:shmQ:%d != %d", got,
                      static_cast<int>(frame->length));
            state = IO_FAULT;
            return nullptr;
        }
        return FrameIsSilent(*frame) ? nullptr : frame;
    }
    // Checked only after the data test, so whole frames still queued at a hang-up are played
    // first.
    if (ShmQIsHungUp(handle) != 0) {
        state = IO_HANGUP;
        plog_info("Mixer_InputShmQ:Process:shmQ:hangup");
        return nullptr;
    }
    if (underflow++ == 0) plog_info("Mixer_InputShmQ:Process:EAGAIN:Start");
    // The limit is passed on the 1001st short call in a row, about 20 seconds at 20 ms a frame.
    if (underflow > kMaxUnderflows) {
        state = IO_HANGUP;
        plog_info("Mixer_InputShmQ:Process:Too many underflow frames in a row:");
    }
    return nullptr;
}

InputShmB::InputShmB(const std::string& n, unsigned r, unsigned ch, unsigned ss,
                     const std::string& m)
    : Input(r, ch, ss, m) {
    name = n;
    handle = ShmbufOpen(n.c_str(), SHMBUF_READER);
    int size = handle ? ShmbufGetMsgSize(handle) : -1;
    // A size of 0 or less cannot divide a frame into messages, so it is treated like a failed
    // open. The handle may still be open then, and the destructor closes it.
    if (size > 0) {
        ShmbufReadStart(handle, 0);
        msgSize = static_cast<uint32_t>(size);
        state = IO_ACTIVE;
        plog_info("Mixer_InputShmB:Constructor:%s Opened:", n.c_str());
    } else {
        plog_error("Mixer_InputShmB:Constructor:Failed to open %s:", n.c_str());
        state = IO_FAULT;
    }
}

InputShmB::~InputShmB() {
    if (handle) ShmbufClose(handle);
    plog_info("Mixer_InputShmB:Destructor:%s Closed:", name.c_str());
}

void InputShmB::Pause() {
    if (state != IO_HANGUP && state != IO_FAULT) state = IO_PAUSED;
}

void InputShmB::Resume() {
    if (state == IO_HANGUP || state == IO_FAULT) return;
    state = IO_ACTIVE;
    // Messages have gone on arriving during the pause, so reading starts afresh and does not carry
    // on from the old position.
    if (handle) ShmbufReadStart(handle, 0);
    underflow = 0;
}

FramePtr InputShmB::Process() {
    if (state == IO_PAUSED || state == IO_HANGUP || state == IO_FAULT || !handle) return nullptr;
    auto frame = std::make_shared<AudioFrame>(sampleSize, rate, numCh, kFrameLenMs);
    // Only whole messages are read. A 640-byte frame with 256-byte messages takes 2 of them, 512
    // bytes, and the last 128 bytes are set to zero below.
    int wanted = msgSize ? static_cast<int>(frame->length / msgSize) : 0;
    if (wanted == 0) {
        // Messages larger than a frame cannot be carried.
        state = IO_FAULT;
        return nullptr;
    }
    uint32_t whole = static_cast<uint32_t>(wanted) * msgSize;
    std::memset(frame->data + whole, 0, frame->length - whole);
    if (blockingRead) {
        int got = ShmbufReadWait(handle, frame->data, wanted, kBlockingWaitMs);
        // In blocking mode a short read within the 200 ms wait ends the input at once; the
        // underflow count is not used here.
        if (got < wanted) {
            state = IO_HANGUP;
            plog_warn("Mixer_InputShmB:Process:Read %d for %d!!:", got, wanted);
            return nullptr;
        }
        return frame;
    }
    int got = ShmbufRead(handle, frame->data, wanted);
    if (got == wanted) {
        if (underflow != 0) {
            plog_info("Mixer_InputShmB:Process:EAGAIN:Stop %d ms",
                      static_cast<int>(underflow * 20));
            underflow = 0;
        }
        return FrameIsSilent(*frame) ? nullptr : frame;
    }
    if (got < 0) {
        // Fallen behind: nothing read is valid; go on from the newest message.
        ShmbufReadStart(handle, 0);
        // With got at 0 the failed read counts as an underflow and no frame is returned.
        got = 0;
    }
    if (underflow++ == 0) plog_info("Mixer_InputShmB:Process:EAGAIN:Start");
    if (underflow > kMaxUnderflows) {
        state = IO_HANGUP;
        plog_info("Mixer_InputShmB:Process:Too many underflow frames in a row:");
    }
    if (got == 0) return nullptr;
    // A partial read is still played: with 1 of 2 messages of 256 bytes, the first 256 bytes are
    // kept and the other 384 of a 640-byte frame are cleared. It counts as an underflow all the
    // same.
    std::memset(frame->data + static_cast<uint32_t>(got) * msgSize, 0,
                frame->length - static_cast<uint32_t>(got) * msgSize);
    return frame;
}

}  // namespace mixer
