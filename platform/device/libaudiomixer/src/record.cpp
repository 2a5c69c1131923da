// The record thread: messages, copies of the capture frames to every record stream, pacing.
#include <plog.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "mixer/record.h"

namespace mixer {

namespace {

constexpr int kRecordPriority = 70;
constexpr uint64_t kRecordPacingUs = 15000;

// An equal frame with its own data, for a stream whose algorithms may change it.
FramePtr recordCopyFrame(const AudioFrame& f) {
    auto copy = std::make_shared<AudioFrame>(f.sampleSize, f.rate, f.numCh, f.frameLenMs);
    copy->samplesPerCh = f.samplesPerCh;
    if (copy->length != f.length) {
        delete[] copy->data;
        copy->data = new char[f.length ? f.length : 1];
        copy->length = f.length;
    }
    copy->capacity = f.capacity;
    std::memcpy(copy->data, f.data, f.length);
    std::memcpy(copy->bufId, f.bufId, kBufIdSize);
    return copy;
}

}  // namespace

Record::Record() : msgQ(std::make_shared<MsgQ>()) {}

Record::~Record() {
    DeInit();
}

uint64_t Record::GetTimeUS() {
    return MonotonicUs();
}

int Record::Init(Connect* connect) {
    if (!connect) return -1;
    connection = connect;
    runFlag = 1;
    int rc = pthread_create(&thread, nullptr, RecordrunLoop, this);
    if (rc != 0) {
        runFlag = 0;
        plog_error("Mixer_Record:::pthread_create failed:%d", rc);
        return -1;
    }
    started_ = true;
    return 0;
}

void Record::DeInit() {
    runFlag = 0;
    if (started_) {
        msgQ->sendMsg(std::make_shared<MsgPing>());
        pthread_join(thread, nullptr);
        started_ = false;
    }
    input.reset();
}

void Record::Start() {
    input = connection ? connection->GetRecordDefaultInput() : nullptr;
    plog_info("Mixer_Record:Process:Start %d:", input ? static_cast<int>(input->state) : -1);
    lastPacingUs_ = GetTimeUS();
}

void* RecordrunLoop(void* arg) {
    auto& r = *static_cast<Record*>(arg);
    plog_info("Mixer_Record:runLoop:Start:");
    struct sched_param param;
    std::memset(&param, 0, sizeof param);
    param.sched_priority = kRecordPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    r.Start();
    while (r.runFlag) r.Cycle();
    plog_warn("Mixer_Record:runLoop:Exiting!!!:");
    return nullptr;
}

void Record::Cycle() {
    while (runFlag) {
        MsgPtr msg = msgQ->getMsg(idle() || !input);
        if (!msg) break;
        handleMsg(msg);
        if (idle() && input && input->state == IO_ACTIVE) {
            input->Pause();
            plog_info("Mixer_Record:Process:Pause:");
        }
    }
    if (!runFlag || idle()) return;
    if (!input) {
        Start();
        return;
    }
    if (input->state == IO_PAUSED) {
        plog_info("Mixer_Record:Process:Resume:");
        input->Resume();
    }
    FramePtr frame = input->Process();
    if (!frame) {
        plog_warn("Mixer_Record:runLoop:Input Error:");
        input.reset();
        input = connection ? connection->GetRecordDefaultInput() : nullptr;
        return;
    }
    feedStreams(frame);
}

void Record::feedStreams(const FramePtr& frame) {
    bool single = streams.size() == 1;
    for (auto it = streams.begin(); it != streams.end();) {
        FramePtr copy = single ? frame : recordCopyFrame(*frame);
        FramePtr result = (*it)->Process(copy);
        int state = IO_FAULT;
        if (result)
            state = (*it)->ProcessOut(result);
        else
            plog_warn("Mixer_Record:runLoop:Algo Error:");
        if (state == IO_HANGUP || state == IO_FAULT) {
            plog_warn("Mixer_Record:runLoop:Erasing %s:", (*it)->GetName().c_str());
            it = streams.erase(it);
        } else {
            ++it;
        }
    }
    if (!streams.empty()) {
        uint64_t elapsed = GetTimeUS() - lastPacingUs_;
        if (elapsed < kRecordPacingUs) usleep(static_cast<useconds_t>(kRecordPacingUs - elapsed));
        lastPacingUs_ = GetTimeUS();
    } else {
        plog_info("Mixer_Record:Process:Pause:");
        input->Pause();
    }
}

void Record::handleMsg(const MsgPtr& msg) {
    switch (msg->type) {
        case MSG_NEW_OUTPUT:
            if (auto m = std::dynamic_pointer_cast<MsgNewOutput>(msg)) {
                auto stream = std::make_shared<StreamOut>();
                stream->SetOutput(m->output);
                if (connection) connection->AddRecordAlgos(stream, m);
                streams.push_back(stream);
                return;
            }
            break;
        case MSG_ENABLE_MIC:
            if (auto m = std::dynamic_pointer_cast<MsgEnableMic>(msg)) {
                micEnable = static_cast<unsigned>(m->enable);
                plog_info("Mixer_Record:handleMsg:MicEnable=%d:", m->enable);
                return;
            }
            break;
        case MSG_PING:
            return;
        case MSG_WRITE_INFO:
            if (auto m = std::dynamic_pointer_cast<MsgWriteInfo>(msg)) return WriteInfo(m->path);
            break;
        default:
            break;
    }
    plog_error("Mixer_Record:handleMsg:Unsupported type %u:", msg->type);
}

void Record::WriteInfo(const std::string& path) {
    std::ofstream out(path, std::ios::app);
    if (!out) {
        plog_warn("Mixer_Record:WriteInfo:Could not open %s:", path.c_str());
        return;
    }
    out << "State info "
        << "Mixer_Record"
        << ":\n"
        << "Input: " << (input ? input->name : "") << "\t"
        << MixerIO::GetStateStr(input ? input->state : IO_FAULT) << "\n"
        << "Mic Enable: " << micEnable << "\n"
        << "Number of streams: " << streams.size() << "\n";
    int index = 0;
    for (const auto& s : streams)
        out << index++ << "\t" << s->GetMeta() << "\t" << s->GetName() << "\n";
    out << std::string(49, '=') << "\n";
}

}  // namespace mixer
