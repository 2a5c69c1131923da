// Reads the visible part of the frame buffer into a packed buffer.
#include "fbinfo.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <devseam.h>
#include <plog.h>
#include <sipc.h>

namespace {

// Takes a snapshot of the screen: opens the frame buffer device, asks for its geometry, maps it
// and copies the rows into a heap buffer that the caller frees. getScreenInfo runs these steps in
// order and, when one fails, releases what the earlier ones acquired. getScreenInfoEx starts from
// that copy and complements it if the window manager's epdcMode asks for it. The mapping is only
// read, so the screen itself never changes.
int openFrameBuffer() {
    int fd = qz_dev_open("/dev/fb0", O_RDWR);
    // Only a missing device leads to the second path. Any other error, such as denied permission,
    // is logged with its number and returned as it is.
    if (fd < 0 && errno == ENOENT) {
        fd = qz_dev_open("/dev/fb/0", O_RDWR);
    } else if (fd < 0) {
        plog_error("fbinfo:directFBOpenFailed:errno=%d:", errno);
    }
    return fd;
}

// Copies the visible rows; a virtual width below the visible one leaves the (cleared) buffer.
void copyRows(unsigned char* out, const unsigned char* fb, const fb_var_screeninfo& v,
              size_t mapped) {
    // Without extra columns the rows already lie back to back, so one copy of the whole mapping is
    // enough.
    if (v.xres == v.xres_virtual) {
        memcpy(out, fb, mapped);
        return;
    }
    if (v.xres_virtual < v.xres) {
        plog_warn(
            "fbinfo:FrameBufferResolutionWarning:xRes=%d,virtualXRes=%d:Framebuffer Virtual "
            "X Resolution shouldn't be smaller than Actual X Resolution",
            v.xres, v.xres_virtual);
        return;
    }
    // Source rows are a virtual width apart, output rows a visible width. With 1072 visible and
    // 1088 virtual columns at 8 bits, each step copies 1072 bytes and skips 16.
    size_t row = size_t{v.xres} * v.bits_per_pixel / 8;
    size_t sourceRow = size_t{v.xres_virtual} * v.bits_per_pixel / 8;
    for (uint32_t y = 0; y < v.yres; ++y) memcpy(out + y * row, fb + y * sourceRow, row);
}

}  // namespace

extern "C" unsigned char* getScreenInfo(int32_t* width, int32_t* height, int32_t* bpp) {
    if (!width || !height || !bpp) {
        plog_error("fbinfo:getScreenInfoFailed::input paramater was NULL");
        return nullptr;
    }
    int fd = openFrameBuffer();
    if (fd < 0) {
        plog_error("fbinfo:directFBOpenFailed::frame buffer could not be opened");
        return nullptr;
    }
    fb_var_screeninfo v{};
    if (qz_dev_ioctl(fd, FBIOGET_VSCREENINFO, &v) != 0) {
        plog_error("fbinfo:ioctlFailed::Can't retrieve frame buffer screen info");
        qz_dev_close(fd);
        return nullptr;
    }
    *width = static_cast<int32_t>(v.xres);
    *height = static_cast<int32_t>(v.yres);
    *bpp = static_cast<int32_t>(v.bits_per_pixel);
    // The virtual width is used because the mapping must reach the end of the last source row,
    // padding included.
    size_t size = size_t{v.yres} * v.bits_per_pixel * v.xres_virtual / 8;
    // Cleared, so that a frame buffer narrower than its picture gives no stale memory.
    auto* out = static_cast<unsigned char*>(calloc(size ? size : 1, 1));
    if (!out) {
        plog_error("fbinfo:mallocFailed::buf is NULL");
        qz_dev_close(fd);
        return nullptr;
    }
    void* fb = qz_dev_mmap(size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_LOCKED, fd, 0);
    if (fb == MAP_FAILED) {
        plog_error("fbinfo:mmapFailed::fbAddr is NULL");
        free(out);
        qz_dev_close(fd);
        return nullptr;
    }
    copyRows(out, static_cast<const unsigned char*>(fb), v, size);
    // The copy does not depend on the mapping or the descriptor, so both can go before it is
    // returned.
    qz_dev_munmap(fb, size);
    qz_dev_close(fd);
    return out;
}

extern "C" unsigned char* getScreenInfoEx(int32_t* width, int32_t* height, int32_t* bpp) {
    unsigned char* out = getScreenInfo(width, height, bpp);
    SipcHandleStruct* handle = SipcOpenNoName();
    char* mode = nullptr;
    if (handle && SipcGetStringProperty(handle, "com.vexo33.winmgr", "epdcMode", &mode) == 0 &&
        mode) {
        // The null test on the copy comes before the read of *bpp: a non-null copy means that the
        // three pointers were valid and have been filled in.
        if (strstr(mode, "INV") && out && *bpp == 8) {
            size_t n = size_t(*width) * size_t(*height);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(~out[i]);
        }
        SipcFreeString(mode);
    }
    // A missing window manager or property is not an error here; the copy is then returned without
    // inversion.
    if (handle) SipcClose(handle);
    return out;
}
