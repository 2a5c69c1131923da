// Device-file calls, answered by the test program's device model in builds with tests.
#include "devseam.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

devseam::Model* seamModel() {
#ifdef QZ_DEVICE_SEAM
    using Current = devseam::Model* (*)();
    static const Current current =
        reinterpret_cast<Current>(dlsym(RTLD_DEFAULT, "qz_devseam_current"));
    return current ? current() : nullptr;
#else
    return nullptr;
#endif
}

}  // namespace

extern "C" int qz_dev_open(const char* path, int flags) {
    if (devseam::Model* m = seamModel()) {
        int fd = m->open(path, flags);
        if (fd != -2) return fd;
    }
    return ::open(path, flags | O_CLOEXEC);
}

extern "C" int qz_dev_ioctl(int fd, unsigned long request, void* arg) {
    devseam::Model* m = seamModel();
    if (m && m->owns(fd)) return m->ioctl(fd, request, arg);
    return ::ioctl(fd, request, arg);
}

extern "C" void* qz_dev_mmap(size_t length, int prot, int flags, int fd, off_t offset) {
    devseam::Model* m = seamModel();
    if (m && m->owns(fd)) return m->mmap(length, fd, offset);
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

extern "C" int qz_dev_munmap(void* address, size_t length) {
    devseam::Model* m = seamModel();
    if (m && m->unmap(address, length)) return 0;
    return ::munmap(address, length);
}

extern "C" int qz_dev_close(int fd) {
    devseam::Model* m = seamModel();
    if (m && m->owns(fd)) return m->close(fd);
    return ::close(fd);
}
