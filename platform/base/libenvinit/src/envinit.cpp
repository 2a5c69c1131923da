// At load, sets the locale and time-zone variables from the device's settings files. Only the
// locale and time-zone names are taken from them.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <string>

namespace {

bool allowed(const std::string& name) {
    return name == "LANG" || name == "LANGUAGE" || name == "TZ" || name.rfind("LC_", 0) == 0;
}

void loadFile(const char* devicePath) {
    char path[4096];
    if (!qz_device_path(devicePath, path, sizeof path)) return;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > (1 << 20)) {
        close(fd);
        return;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
        const char* text = static_cast<const char*>(map);
        const char* end = text + size;
        for (const char* p = text; p < end;) {
            const char* eq = static_cast<const char*>(memchr(p, '=', static_cast<size_t>(end - p)));
            if (!eq) break;
            const char* feed =
                static_cast<const char*>(memchr(eq, '\n', static_cast<size_t>(end - eq)));
            if (!feed) break;
            std::string name(p, static_cast<size_t>(eq - p));
            std::string value(eq + 1, static_cast<size_t>(feed - eq - 1));
            if (allowed(name)) setenv(name.c_str(), value.c_str(), 1);
            p = feed + 1;
        }
        munmap(map, size);
    }
    close(fd);
}

__attribute__((constructor)) void loadEnvironment() {
    loadFile("/var/local/system/locale");
    loadFile("/var/local/system/tzVar");
}

}  // namespace
