// Speaks to the JPEG XR helper program directly, as the decoder does, but with requests the
// decoder never sends: a wrong magic number or operation, a stated size larger or smaller than
// what follows, or bytes with no request built at all. The helper must answer every request
// with one well-formed reply (refused, or the image's size and, for a decode, exactly its
// pixels) and exit with status 0.
//
// The first byte picks the request: bits 0-1 the operation (header, decode, an unknown one, or
// the bytes sent as they are), bit 2 a wrong magic number, bits 3-4 the stated size (exact, one
// more, one less, zero). The rest is the image file.
//
// A helper that dies by a signal is counted as in the decoder's fuzzer (JxrHelperCrashes.h).
// A helper that runs out of time is killed and not counted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "JxrHelperCrashes.h"
#include "qz/images/JxrHelperClient.h"
#include "qz/images/JxrHelperProtocol.h"

extern char** environ;

namespace {

namespace proto = qz::jxrhelper;

// Larger answers are read no further: the image's pixels are not what is tested here.
constexpr size_t kMaxAnswerBytes = size_t{16} << 20;
constexpr auto kHelperTime = std::chrono::seconds(5);

[[noreturn]] void finding(const char* what, int value) {
    std::fprintf(stderr, "JPEG XR helper: %s (%d)\n", what, value);
    std::abort();
}

// The bytes sent to the helper, built from the input.
std::vector<uint8_t> requestOf(const uint8_t* data, size_t size) {
    const uint8_t form = data[0];
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    std::vector<uint8_t> bytes;
    if ((form & 3) != 3) {
        proto::JxrRequest request;
        request.magic = (form & 4) != 0 ? proto::kMagic ^ 0x01000000u : proto::kMagic;
        request.op = (form & 3) == 0   ? proto::Op::kHeader
                     : (form & 3) == 1 ? proto::Op::kDecode
                                       : static_cast<proto::Op>(7);
        static const int64_t kSizeChange[4] = {0, 1, -1, 0};
        const int claim = (form >> 3) & 3;
        request.codedSize = claim == 3 ? 0 : uint64_t(int64_t(length) + kSizeChange[claim]);
        const auto* head = reinterpret_cast<const uint8_t*>(&request);
        bytes.assign(head, head + sizeof request);
    }
    bytes.insert(bytes.end(), file, file + length);
    return bytes;
}

struct HelperEnd {
    bool finished = false;  // false: out of time or the answer was too long
    int status = 0;         // from waitpid
    std::vector<uint8_t> answer;
};

pid_t startHelper(int& channel) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], proto::kChannelFd);
    const std::string& program = proto::programPath();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (program.empty() ||
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return -1;
    }
    channel = pair[0];
    return pid;
}

// Sends the request while reading what comes back, until the helper closes its end.
bool exchange(int channel, const std::vector<uint8_t>& request, std::vector<uint8_t>& answer) {
    const auto deadline = std::chrono::steady_clock::now() + kHelperTime;
    size_t sent = 0;
    bool sending = true;
    uint8_t block[64 * 1024];
    for (;;) {
        if (sending && sent == request.size()) {
            shutdown(channel, SHUT_WR);
            sending = false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{channel, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
        if (sending && (p.revents & POLLOUT) != 0) {
            const ssize_t n = send(channel, request.data() + sent, request.size() - sent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
            // A helper that stopped reading has its answer on the way.
            if (n < 0 && errno != EAGAIN && errno != EINTR) sending = false;
            if (n > 0) sent += size_t(n);
        }
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = recv(channel, block, sizeof block, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return true;
        if (n > 0) answer.insert(answer.end(), block, block + n);
        if (answer.size() > kMaxAnswerBytes) return false;
    }
}

HelperEnd runHelper(const std::vector<uint8_t>& request) {
    HelperEnd end;
    int channel = -1;
    const pid_t pid = startHelper(channel);
    if (pid < 0) finding("cannot start the helper", errno);
    end.finished = exchange(channel, request, end.answer);
    close(channel);
    if (!end.finished) kill(pid, SIGKILL);
    while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

// True when the helper may take the request: its magic number, a known operation and a stated
// size from 1 to what follows the request.
bool takeable(const std::vector<uint8_t>& request, proto::Op& op) {
    proto::JxrRequest head;
    if (request.size() < sizeof head) return false;
    std::memcpy(&head, request.data(), sizeof head);
    op = head.op;
    return head.magic == proto::kMagic && (op == proto::Op::kHeader || op == proto::Op::kDecode) &&
           head.codedSize > 0 && head.codedSize <= request.size() - sizeof head;
}

// The answer is one reply and, for a decode that succeeded, exactly the image's pixels.
void checkAnswer(const std::vector<uint8_t>& request, const std::vector<uint8_t>& answer) {
    proto::JxrReply reply;
    if (answer.size() < sizeof reply) finding("short reply, bytes", int(answer.size()));
    std::memcpy(&reply, answer.data(), sizeof reply);
    if (reply.magic != proto::kMagic) finding("reply with a wrong magic number", 0);
    uint64_t pixels = 0;
    if (reply.status == proto::Status::kOk) {
        proto::Op op = proto::Op::kHeader;
        if (!takeable(request, op)) finding("a bad request was answered", 0);
        if (reply.channels != 1 && reply.channels != 3) finding("channels", int(reply.channels));
        const uint64_t area = uint64_t(reply.width) * reply.height;
        if (area == 0 || area > proto::kMaxPixels) finding("image size", int(reply.width));
        if (op == proto::Op::kDecode) pixels = area * reply.channels;
    } else if (reply.status != proto::Status::kRefused) {
        finding("unknown reply status", int(reply.status));
    }
    if (answer.size() - sizeof reply != pixels) finding("answer bytes", int(answer.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jxrfuzz::HelperCrashes::instance().readCommandLine(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<uint8_t> request = requestOf(data, size);
    const HelperEnd end = runHelper(request);
    if (WIFSIGNALED(end.status)) {
        jxrfuzz::HelperCrashes::instance().died(data, size, WTERMSIG(end.status));
        return 0;
    }
    if (!end.finished) return 0;
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
        finding("exit status", WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1);
    }
    checkAnswer(request, end.answer);
    return 0;
}
