// Fuzzes what other services write to the host's properties: introspection requests ("uiQuery")
// and module lists ("load", "unload").
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <string>

#include <shaltor.h>

extern "C" {
uint32_t g_shaltor_plog_mask = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ShaltorConf conf;
    static int readFd = -1;
    // The record and its pipe are set up once and reused, so each input must leave queue and pipe
    // empty for the next.
    if (readFd < 0) {
        shaltor_init_conf(&conf);
        int fds[2];
        // Non-blocking ends let the drain loop stop when the pipe is empty instead of waiting in
        // read.
        if (pipe2(fds, O_NONBLOCK) != 0) return 0;
        readFd = fds[0];
        conf.wakeup_fd = fds[1];
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    shaltor_event_callback_zelm_set(nullptr, "uiQuery", text.c_str(), &conf);
    shaltor_event_callback_loaders_set(nullptr, size % 2 ? "load" : "unload", text.c_str(), &conf);
    // Events left here would add up across inputs until the queue refuses new ones.
    shaltor_event_destroy_Q(&conf.queue);
    char drain[4096];
    while (read(readFd, drain, sizeof drain) > 0) {
    }
    return 0;
}
