// The discovery thread: inotify on the mixer directory, new streams and pings to the program.
#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <metricrec.h>
#include <plog.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "mixer/discovery.h"

namespace mixer {

namespace {

// Watches the mixer directory with inotify on its own thread and turns files written there into
// streams or pings for the Connect object. Init sets up the watch and starts DiscoveryrunLoop,
// which splits each read into events and passes file names to AddStream. The running flag and the
// inotify descriptor are shared with that thread, so DeInit must clear the flag, wake the thread
// and join it before it closes the descriptor.
constexpr size_t kEventBufferSize = 160;
constexpr unsigned kInterruptsPerMetric = 10;

// Returns 0 even if the removal fails, because any other value would end the nftw walk and leave
// the remaining entries untouched.
int discoveryRemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// Removes the directory and everything in it, without following links.
void discoveryRemoveTree(const std::string& dir) {
    // FTW_DEPTH visits the contents before their directory, so each directory can be empty by the
    // time remove reaches it. The walk keeps at most 16 directories open at once.
    nftw(dir.c_str(), discoveryRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Reads one buffer of events; false when the thread has to end.
bool discoveryRead(Discovery& d, char* buffer, ssize_t& got) {
    unsigned interrupts = 0;
    for (;;) {
        got = read(d.inotifyFd, buffer, kEventBufferSize);
        if (got > 0) return true;
        if (got == 0) continue;
        if (errno != EINTR) {
            plog_error("Mixer_Discovery:Failed to read inotify:reason = %s:", strerror(errno));
            return false;
        }
        if (++interrupts % kInterruptsPerMetric == 0) {
            record_device_metric("Discovery", "DiscoveryRunLoop", "InotifyInterrupt", 1, nullptr, 0,
                                 0);
            plog_error("Mixer_Discovery:Read Retry count:%u:", interrupts);
            usleep(5000);
        }
    }
}

}  // namespace

Discovery::Discovery() = default;

Discovery::~Discovery() {
    DeInit();
}

// On failure it returns false and leaves whatever was already opened in the members, where DeInit
// closes it.
bool Discovery::Init(Connect* connect) {
    plog_info("Mixer_Discovery:DIscovery Init:Enter:");
    if (!UtilCheckDir()) return false;
    connection = connect;
    inotifyFd = inotify_init1(IN_CLOEXEC);
    if (inotifyFd < 0) {
        plog_error("Mixer_Discovery:Init Failed:inotify_init1 failed:");
        return false;
    }
    plog_info("Mixer_Discovery:Discovery Init:Inotify Init Succeeded:");
    std::string dir = UtilMixerDir();
    // IN_CLOSE_WRITE comes only once a writer has closed its file, so AddStream does not read a
    // file before its writer's first close. IN_DELETE_SELF tells the thread that the directory
    // itself is gone.
    watchFd = inotify_add_watch(inotifyFd, dir.c_str(), IN_CLOSE_WRITE | IN_DELETE_SELF);
    if (watchFd < 0) {
        plog_error("Mixer_Discovery:Init Failed:inotify_add_watch failed:");
        return false;
    }
    plog_info("Mixer_Discovery:Discovery Init:Watch Added successfully on mixer directory:");
    DIR* listing = opendir(dir.c_str());
    if (!listing) {
        plog_error("Mixer_Discovery:Discovery Init:opendir failed!:");
        return false;
    }
    plog_info("Mixer_Discovery:Discovery Init:opendir succeeded!:");
    // Files already present are only logged. Streams come from the events that arrive after the
    // watch was added.
    while (struct dirent* entry = readdir(listing))
        if (entry->d_type == DT_REG)
            plog_debug(0, "Mixer_Discovery:Discovered filename is %s::", entry->d_name);
    closedir(listing);
    // Running from before the thread starts, so an early DeInit is never missed.
    running = 1;
    if (pthread_create(&thread, nullptr, DiscoveryrunLoop, this) != 0) {
        running = 0;
        plog_error("Mixer_Discovery:Discovery Init:Discovery Thread failed to create:");
        return false;
    }
    started_ = true;
    plog_info("Mixer_Discovery:Discovery Init:Discovery Thread successfully created:");
    return true;
}

// Also run by the destructor. The invalid descriptors and the cleared started_ keep a second call
// from closing or joining twice.
bool Discovery::DeInit() {
    running = 0;
    if (inotifyFd >= 0 && watchFd >= 0) {
        // Removing the watch makes the kernel queue an IN_IGNORED event. That wakes a thread
        // blocked in read, which then finds running at 0 and leaves.
        int rc = inotify_rm_watch(inotifyFd, watchFd);
        if (rc != 0)
            plog_error(
                "Mixer_Discovery:Failed to remove watch:inotify_rm_watch failed with ret %d:", rc);
    }
    watchFd = -1;
    // Without a connection or a started thread the directory is left alone, so destroying an
    // object that was never set up does not delete it.
    if (connection || started_) discoveryRemoveTree(UtilMixerDir());
    if (started_) {
        // The join has to come before the close, or the thread could read from a closed descriptor
        // or from one reused elsewhere.
        pthread_join(thread, nullptr);
        started_ = false;
    }
    if (inotifyFd >= 0) close(inotifyFd);
    inotifyFd = -1;
    return true;
}

// A file named Ping is a signal and is removed at once. Any other file describes a stream; it
// stays in place if the stream is accepted and is removed if it cannot be read, is refused or
// there is no connection.
void Discovery::AddStream(const std::string& name) {
    if (name == "Ping") {
        UtilRemoveFile(name);
        plog_debug(0, "Mixer_Discovery:AddStream:%s:", name.c_str());
        if (connection) connection->Ping();
        return;
    }
    sStreamInfo info;
    if (UtilReadFile(name, info) != 0) {
        UtilRemoveFile(name);
        return;
    }
    if (!connection || connection->AddNewStream(name, info) != 0) UtilRemoveFile(name);
}

void* DiscoveryrunLoop(void* arg) {
    auto& d = *static_cast<Discovery*>(arg);
    plog_info("Mixer_Discovery:Discovery Thread:started:");
    // The events are read in place through a cast, so the buffer needs the alignment of
    // inotify_event.
    alignas(struct inotify_event) char buffer[kEventBufferSize];
    while (d.running) {
        ssize_t got = 0;
        // running is checked again after the read, since DeInit may have cleared it while the
        // thread was blocked.
        if (!discoveryRead(d, buffer, got) || !d.running) break;
        bool leave = false;
        for (ssize_t at = 0;
             at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got && !leave;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // Events vary in length. A 16-byte header with len 16 takes 32 bytes, so the next
            // event starts at offset 32.
            ssize_t next = at + static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if (next > got) break;
            // The kernel pads names with nulls and counts the padding in len, so strnlen finds the
            // real end. Events on the directory itself have len 0 and get an empty name.
            std::string name = ev->len ? std::string(ev->name, strnlen(ev->name, ev->len)) : "";
            if (ev->mask & IN_CLOSE_WRITE) {
                d.AddStream(name);
            } else if (ev->mask & IN_DELETE_SELF) {
                d.running = 0;
                plog_error("Mixer_Discovery:runLoop:IN_DELETE_SELF:Exiting");
                leave = true;
            } else {
                plog_error("Mixer_Discovery:runLoop:Unhandled Evt %x %s:", ev->mask, name.c_str());
            }
            at = next;
        }
    }
    plog_info("Mixer_Discovery:Discovery Thread:exiting!!:");
    return nullptr;
}

}  // namespace mixer
