// The session token shared between local services, and its constant-time comparison.
#include <errno.h>
#include <fcntl.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include "deviceutil.h"

namespace {

// Reads a shared token from a file and compares tokens. The file is opened and checked by
// openTrusted, then read whole into a buffer the caller must free; each failure is logged and
// gives null. The size limit bounds both the check and the buffer.
const size_t kTokenLimit = 64 * 1024;

// Opens the token file only when root (the device owner) owns it as a regular file closed to
// everyone else.
int openTrusted(const char* path) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // The checks use the open descriptor, so they apply to the very file that is read. Mode 0600
    // passes; 0640 leaves 040 under the mask and is refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != qz_device_owner() ||
        (st.st_mode & 077) != 0 || static_cast<size_t>(st.st_size) > kTokenLimit) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" char* get_vexo33_session_token(void) {
    int fd = openTrusted(qzDevicePath("/tmp/session_token").c_str());
    if (fd < 0) {
        plog_error("def:vexo33_security:%s:Unable to read token file : %s",
                   "get_vexo33_session_token", strerror(errno));
        return nullptr;
    }
    char* text = static_cast<char*>(malloc(kTokenLimit + 1));
    ssize_t total = 0, n = 0;
    // At the limit the count asked for is 0, read returns 0 and the loop ends, so a file that
    // grows after the check cannot overrun the buffer.
    while (text && (n = read(fd, text + total, kTokenLimit - static_cast<size_t>(total))) > 0)
        total += n;
    // Saved first because close may change errno.
    int err = errno;
    close(fd);
    if (!text || n < 0) {
        plog_error("def:vexo33_security:%s:Unable to read token file : %s",
                   "get_vexo33_session_token", strerror(text ? err : ENOMEM));
        free(text);
        return nullptr;
    }
    if (total == 0) {
        plog_error("def:vexo33_security:%s:Token file seems to be empty!",
                   "get_vexo33_session_token");
        free(text);
        return nullptr;
    }
    text[total] = '\0';
    return text;
}

extern "C" int verify_token(const char* token, const char* candidate, size_t length) {
    if (!token || !candidate || strlen(token) != length) return 1;
    // Differences collect without an early exit: a against c leaves 2, and later equal bytes
    // cannot clear it. The candidate must have length readable bytes.
    unsigned char diff = 0;
    volatile const unsigned char* a = reinterpret_cast<const unsigned char*>(token);
    volatile const unsigned char* b = reinterpret_cast<const unsigned char*>(candidate);
    for (size_t i = 0; i < length; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff != 0;
}
