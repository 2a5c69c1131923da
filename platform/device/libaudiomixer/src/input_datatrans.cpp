// The stream-queue input: blocks to 20 ms frames, and the commands of its client.
#include <errno.h>
#include <plog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mixer/inputs.h"

namespace mixer {

namespace {
// Cuts the blocks of a stream queue into frames of fixed length for the mixer and carries out the
// commands that the client leaves in the queue. Process fills one frame per call and uses
// fetchBlock to take blocks, with readPos and bytesLeft keeping the place in a block that spans
// frames. The state decides whether frames are produced; commands change it, and so do queue
// errors and the end of a drain or pause delay.
constexpr unsigned kBlockingReadMs = 320;
constexpr uint32_t kUnderflowLogAbove = 15;
}  // namespace

// A null queue is accepted, and Process then returns no frames.
InputDataTrans::InputDataTrans(std::shared_ptr<DataTrans> q, unsigned r, unsigned ch, unsigned ss,
                               const std::string& m)
    : Input(r, ch, ss, m), queue(std::move(q)) {
    std::memset(curBufId, 0, sizeof curBufId);
    if (queue) name = queue->GetName();
    state = IO_ACTIVE;
}

tInOutCmd InputDataTrans::GetCmd() {
    return queue ? queue->GetCmd() : CMD_NONE;
}

// Returns 0 for a command it knows and 1 otherwise. The acknowledgement comes after the action, so
// a client waiting in SetCmd continues only when the new state is in force; an unknown command is
// not acknowledged here.
int InputDataTrans::HandleCmd(tInOutCmd cmd) {
    if (!queue) return 1;
    switch (cmd) {
        case CMD_PAUSE:  // the fade and the pause delay come from the playback side
            break;
        case CMD_DRAIN:
            Drain();
            break;
        case CMD_FLUSH:
            Flush();
            break;
        case CMD_RESUME:
            Resume();
            break;
        case CMD_STOP:
            Stop();
            break;
        default:
            return 1;
    }
    queue->CmdExecuted(cmd);
    return 0;
}

// Has no effect in IO_HANGUP or IO_FAULT, so neither state can be left this way. It also lifts the
// queue's stopped flag, so the client can get write buffers again.
void InputDataTrans::Resume() {
    if (state != IO_STOPPED && state != IO_DRAINING && state != IO_PAUSING && state != IO_PAUSED)
        return;
    pauseDelay = 0;
    state = IO_ACTIVE;
    underflow = 0;
    if (queue) queue->Resume();
}

// Process takes 20 off the delay for each call. A delay of 50 goes to 30, then 10, and the third
// call pauses the input. A delay of 0 pauses at once.
void InputDataTrans::PauseDelay(unsigned ms) {
    if (state == IO_PAUSED || state == IO_HANGUP || state == IO_FAULT || state == IO_STOPPED)
        return;
    pauseDelay = ms;
    state = ms > 0 ? IO_PAUSING : IO_PAUSED;
}

// Frames keep coming until the queue runs empty, at which point fetchBlock changes the state to
// IO_PAUSED.
void InputDataTrans::Drain() {
    if (state == IO_PAUSED || state == IO_HANGUP || state == IO_FAULT || state == IO_STOPPED)
        return;
    pauseDelay = 0;
    state = IO_DRAINING;
}

void InputDataTrans::Flush() {
    if (state == IO_HANGUP || state == IO_FAULT || state == IO_STOPPED) return;
    pauseDelay = 0;
    // readPos points into a queue block, so the block is given back and the pointer dropped before
    // the queue resets its ring.
    if (readPos && queue) queue->ReleaseReadBuff();
    readPos = nullptr;
    bytesLeft = 0;
    std::memset(curBufId, 0, sizeof curBufId);
    if (queue) queue->Flush();
    state = IO_PAUSED;
}

void InputDataTrans::Stop() {
    if (queue) queue->Stop();
    state = IO_STOPPED;
}

// Takes the next block; false when filling has to stop (stop set) or be tried again.
bool InputDataTrans::fetchBlock(AudioFrame& frame, bool& stop) {
    int error = 0;
    unsigned length = 0;
    char* id = nullptr;
    // A wait of 0 makes an empty queue return EAGAIN at once, so a non-blocking mixer pass is not
    // held up.
    char* block = queue->GetReadBuff(error, length, blockingRead ? kBlockingReadMs : 0, &id);
    if (block) {
        std::memset(curBufId, 0, sizeof curBufId);
        if (id) std::strncpy(curBufId, id, kBufIdSize - 1);
        // GetReadBuff returned a heap copy of the id. It may be null, which free accepts.
        std::free(id);
        UtilConcatBufId(frame.bufId, curBufId, ' ');
        bytesLeft = length;
        readPos = block;
        if (underflow != 0) {
            // Only gaps above 15 frames are logged, so the shortest one reported is 16 frames, or
            // 320 ms.
            if (underflow > kUnderflowLogAbove)
                plog_info("Mixer_InputDataTrans:Process:EAGAIN:Stop %d ms",
                          static_cast<int>(underflow * 20));
            underflow = 0;
        }
        return true;
    }
    switch (error) {
        case EAGAIN:
        case ETIMEDOUT:
            // An empty queue is the normal end of a drain, and it also cuts a pause delay short,
            // as nothing is left to play.
            if (state == IO_DRAINING || state == IO_PAUSING) {
                state = IO_PAUSED;
                pauseDelay = 0;
                underflow = 0;
            }
            if (underflow++ == 0) plog_debug(0, "Mixer_InputDataTrans:Process:EAGAIN:Start");
            stop = true;
            return false;
        case EINTR:
            plog_info("Mixer_InputDataTrans:Process:EINTR:");
            // stop stays false, so the loop in Process tries the read again for the same frame.
            return false;
        case EHOSTDOWN:
            state = IO_HANGUP;
            plog_info("Mixer_InputDataTrans:Process:EHOSTDOWN Last Frame:");
            stop = true;
            return false;
        default:
            plog_info("Mixer_InputDataTrans:Process:EFAULT:");
            state = IO_FAULT;
            stop = true;
            return false;
    }
}

// Returns null when there is nothing to play. A frame may draw on several blocks: with 640-byte
// frames and 400-byte blocks, the first takes 400 and 240 bytes, and the remaining 160 start the
// next frame.
FramePtr InputDataTrans::Process() {
    if (!queue) return nullptr;
    if (state == IO_PAUSED || state == IO_HANGUP || state == IO_FAULT) {
        // No block is fetched in these states, so a hang-up would go unnoticed without asking the
        // queue.
        if (queue->IsHungUp()) state = IO_HANGUP;
        return nullptr;
    }
    auto frame = std::make_shared<AudioFrame>(sampleSize, rate, numCh, kFrameLenMs);
    // A block left over from the last frame also supplies the start of this one, so its id goes in
    // before any new block is fetched.
    UtilConcatBufId(frame->bufId, curBufId, ' ');
    uint32_t filled = 0;
    bool stop = false;
    while (filled < frame->length && !stop) {
        if (!readPos) {
            fetchBlock(*frame, stop);
            continue;
        }
        uint32_t n = std::min(bytesLeft, frame->length - filled);
        std::memcpy(frame->data + filled, readPos, n);
        readPos += n;
        bytesLeft -= n;
        filled += n;
        queue->SubCount(n);
        // A block of length 0 copies nothing and is released here at once, so it cannot stall the
        // loop.
        if (bytesLeft == 0) {
            queue->ReleaseReadBuff();
            readPos = nullptr;
            std::memset(curBufId, 0, sizeof curBufId);
        }
    }
    if (filled < frame->length) {
        // A partly filled frame is completed with zeros and still returned, so the last samples
        // before a gap or hang-up are heard.
        std::memset(frame->data + filled, 0, frame->length - filled);
        std::memset(curBufId, 0, sizeof curBufId);
        if (filled == 0) frame.reset();
    }
    if (state == IO_PAUSING) {
        if (pauseDelay > 20) {
            pauseDelay -= 20;
        } else {
            pauseDelay = 0;
            state = IO_PAUSED;
        }
    }
    return frame;
}

}  // namespace mixer
