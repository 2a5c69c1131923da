/* The seam for the device's character devices: open, ioctl, mmap and close. */
#ifndef QZ_DEVSEAM_H
#define QZ_DEVSEAM_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Like open(2), ioctl(2), mmap(2), munmap(2) and close(2). In builds with tests a device model
 * of the test program answers the paths and descriptors it claims. */
int qz_dev_open(const char* path, int flags);
int qz_dev_ioctl(int fd, unsigned long request, void* arg);
void* qz_dev_mmap(size_t length, int prot, int flags, int fd, off_t offset);
int qz_dev_munmap(void* address, size_t length);
int qz_dev_close(int fd);

#ifdef __cplusplus
}

namespace devseam {

/* A device model: the test program defines qz_devseam_current() returning the one in use. */
class Model {
  public:
    virtual ~Model() = default;
    /* -2 when the path is not the model's; else a descriptor or -1 with errno. */
    virtual int open(const char* path, int flags) = 0;
    virtual bool owns(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    /* MAP_FAILED with errno on failure. */
    virtual void* mmap(size_t length, int fd, off_t offset) = 0;
    virtual bool unmap(void* address, size_t length) = 0;
    virtual int close(int fd) = 0;
};

}  // namespace devseam

/* Defined by a test program (exported), null when no model is installed. */
extern "C" devseam::Model* qz_devseam_current(void);
#endif

#endif /* QZ_DEVSEAM_H */
