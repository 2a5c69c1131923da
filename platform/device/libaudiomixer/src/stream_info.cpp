// The mixer directory and its stream-info files.
#include <errno.h>
#include <plog.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mixer/discovery.h"

namespace mixer {

namespace {

// Keeps one small text file per audio stream in the mixer directory, plus an empty Ping file.
// Writers first check that the directory exists; UtilWriteFile then writes seven lines that
// UtilReadFile takes back in the same order, so the two must change together. Names from callers
// pass infoNameInDir before a path is opened or unlinked. The functions share no state besides the
// directory itself.
constexpr size_t kInfoLineSize = 200;
constexpr mode_t kMixerDirMode = 0755;

// A file name stays in the mixer directory: no separators past a leading one, no "..".
bool infoNameInDir(const std::string& name) {
    // One leading slash is dropped before the test: /client1 is judged as client1 and passes,
    // while /a/b still holds a slash and is refused. An empty name or a lone slash leaves nothing
    // and is refused too.
    std::string rest = !name.empty() && name[0] == '/' ? name.substr(1) : name;
    return !rest.empty() && rest != "." && rest != ".." && rest.find('/') == std::string::npos;
}

std::string infoPath(const std::string& name) {
    return UtilMixerDir() + (name.empty() || name[0] != '/' ? "/" : "") + name;
}

// Reads one line into text; false once the file ended or a line was too long to go on.
bool infoReadLine(FILE* file, std::string& text, bool& done) {
    text.clear();
    if (done) return false;
    char line[kInfoLineSize];
    if (!std::fgets(line, sizeof line, file)) {
        done = true;
        return false;
    }
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[n - 1] = '\0';
    } else if (n == kInfoLineSize - 1) {
        // fgets stores at most 199 characters here, so a full buffer without a newline means the
        // line goes on, and the next call would return its remainder as the next field. A short
        // last line without a newline is still accepted.
        done = true;  // the rest of the file is not read
    }
    text = line;
    return true;
}

// Text that is no number gives 0, and digits before other text count: abc gives 0, 12x gives 12.
long infoNumber(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

std::string UtilMixerDir() {
    return qzDevicePath("/var/run/mixer");
}

bool UtilCheckDir() {
    std::string dir = UtilMixerDir();
    struct stat st;
    // lstat looks at a symbolic link itself, so a link in this place counts as no directory and is
    // unlinked below without touching its target.
    if (lstat(dir.c_str(), &st) != 0) {
        plog_error("Mixer_Utils:UtilCheckDir:mixer directory doesn't exist so create it:");
        // EEXIST means something appeared here after the lstat, such as another process making the
        // directory, and is accepted as success.
        if (mkdir(dir.c_str(), kMixerDirMode) != 0 && errno != EEXIST) {
            plog_error("Mixer_Utils:UtilCheckDir:failed to create mixer directory:");
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) return true;
    if (unlink(dir.c_str()) != 0 || mkdir(dir.c_str(), kMixerDirMode) != 0) {
        plog_error("Mixer_Utils:UtilCheckDir:failed to remove mixer directory:");
        return false;
    }
    plog_info("Mixer_Utils:UtilCheckDir:Deleted mixer directory and created back:");
    return true;
}

int UtilReadFile(const std::string& name, sStreamInfo& info) {
    plog_debug(0, "Mixer_Utils:ReadFile:%s:", name.c_str());
    std::string path = UtilMixerDir() + "/" + name;
    FILE* file = infoNameInDir(name) ? std::fopen(path.c_str(), "r") : nullptr;
    if (!file) {
        plog_error("Mixer_Utils:AddStream:Failed to open %s:", path.c_str());
        return -1;
    }
    bool done = false;
    std::string line;
    infoReadLine(file, info.name, done);
    infoReadLine(file, info.text, done);
    infoReadLine(file, line, done);
    // A missing line leaves the text empty, which becomes 0 here, so a short file still returns
    // success with zero or empty fields.
    info.number = static_cast<int>(infoNumber(line));
    infoReadLine(file, line, done);
    info.first = static_cast<unsigned>(infoNumber(line));
    infoReadLine(file, line, done);
    info.second = static_cast<unsigned>(infoNumber(line));
    infoReadLine(file, line, done);
    info.third = static_cast<unsigned>(infoNumber(line));
    infoReadLine(file, info.meta, done);
    std::fclose(file);
    return 0;
}

int UtilWriteFile(const sStreamInfo& info) {
    UtilCheckDir();
    if (!infoNameInDir(info.name)) return -1;
    FILE* file = std::fopen(infoPath(info.name).c_str(), "w");
    if (!file) return -1;
    std::fprintf(file, "%s\n%s\n%d\n%u\n%u\n%u\n%s\n", info.name.c_str(), info.text.c_str(),
                 info.number, info.first, info.second, info.third, info.meta.c_str());
    std::fflush(file);
    std::fclose(file);
    return 0;
}

void UtilRemoveFile(const std::string& name) {
    if (!infoNameInDir(name)) return;
    std::string path = infoPath(name);
    plog_debug(0, "Mixer_Utils:file being removed %s::", path.c_str());
    unlink(path.c_str());
}

void UtilPing() {
    UtilCheckDir();
    FILE* file = std::fopen((UtilMixerDir() + "/Ping").c_str(), "w");
    if (!file) return;
    std::fflush(file);
    std::fclose(file);
}

}  // namespace mixer
