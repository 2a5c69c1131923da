// Device identity: type, code, board id, identity area and locale.
#include <durable_file.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <string>

#include "deviceutil.h"
#include "deviceutil_files.h"

using namespace deviceutil;

namespace {

// Answers questions about the device from small files and hands texts out as allocated strings.
// The device type comes from a stored file first; if that cannot be opened, the code text read
// from /proc/usid is looked up in a key file. The numeric code is built from the same code text,
// so both depend on how getDeviceCodeAsStringFromFile picks its characters. Readers of the stored
// type take a shared lock and setDeviceType an exclusive one.
const char kDeviceTypeFile[] = "/var/local/deviceType.txt";

// A base-32 digit of the alphabet without I and O, or -1.
int base32Digit(char c) {
    // Lower case counts as upper case. Each skipped letter moves the later ones down by one: H is
    // 17, J is 18, N is 22, P is 23 and X is 31. Y and Z give -1.
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'H') return c - 'A' + 10;
    if (c >= 'J' && c <= 'N') return c - 'A' + 10 - 1;
    if (c >= 'P' && c <= 'X') return c - 'A' + 10 - 2;
    return -1;
}

// Only a failed open answers 1, which sends getDeviceType on to the code lookup. A file that is
// empty, read short or 1 MiB and larger gives DEVUTIL_CANNOT_OPEN instead, with no second source
// tried.
int readDeviceTypeFile(char** type) {
    int fd = open(qzDevicePath(kDeviceTypeFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;  // not there: look the code up instead
    flock(fd, LOCK_SH);
    struct stat st;
    int rc = DEVUTIL_CANNOT_OPEN;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1 << 20)) {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        if (read(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
            rc = handOut(text, type);
    }
    flock(fd, LOCK_UN);
    close(fd);
    return rc;
}

int readIdme(const char* devicePath, size_t max, char** out) {
    if (!out) return DEVUTIL_NULL_PARAM;
    FILE* f = fopen(qzDevicePath(devicePath).c_str(), "r");
    if (!f) return DEVUTIL_CANNOT_OPEN;
    // Room for max characters and the NUL. fgets stops after a newline and keeps it in the text.
    char* line = static_cast<char*>(malloc(max + 1));
    if (!line) {
        fclose(f);
        return DEVUTIL_NO_MEMORY;
    }
    bool ok = fgets(line, static_cast<int>(max + 1), f) != nullptr;
    fclose(f);
    if (!ok) {
        free(line);
        return DEVUTIL_NULL_PARAM;
    }
    *out = line;
    return DEVUTIL_OK;
}

}  // namespace

// The first character selects the layout. G012AB is kind 2 and yields characters 3 to 5, 2AB; B012
// is kind 1 and yields characters 2 and 3, 12. Kind 2 therefore needs six bytes and kind 1 four.
// An empty file or another first character leaves the count at 0 and ends as a short read.
extern "C" int getDeviceCodeAsStringFromFile(const char* path, char** code, int* kind) {
    if (!path || !code || !kind) return DEVUTIL_NULL_PARAM;
    FILE* f = fopen(path, "rb");
    if (!f) return DEVUTIL_CANNOT_OPEN;
    char head[6] = {0};
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    size_t offset = 0, count = 0;
    *kind = -1;
    if (n > 0 && head[0] == 'G') {
        *kind = 2, offset = 3, count = 3;
    } else if (n > 0 && isxdigit(static_cast<unsigned char>(head[0]))) {
        *kind = 1, offset = 2, count = 2;
    }
    if (count == 0 || n < offset + count) return DEVUTIL_SHORT_READ;
    return handOut(std::string(head + offset, count), code);
}

extern "C" int getDeviceCodeFromFile(const char* path, int* code) {
    if (!path || !code) return DEVUTIL_NULL_PARAM;
    char* text = nullptr;
    int kind = -1;
    int rc = getDeviceCodeAsStringFromFile(path, &text, &kind);
    if (rc != DEVUTIL_OK) return rc;
    // Kind 1 text 12 becomes 18. Kind 2 text 1B2 becomes 1, then 1 * 32 + 11 = 43, then 43 * 32 +
    // 2 = 1378; three digits reach at most 32767. A bad digit makes the value 0 or -1, and the
    // check below rejects both, so a code of zero is never handed out.
    long value = 0;
    if (kind == 1) {
        char* end = nullptr;
        value = strtol(text, &end, 16);
        if (*end) value = 0;
    } else if (kind == 2) {
        for (const char* p = text; *p && value >= 0; ++p) {
            int digit = base32Digit(*p);
            value = digit < 0 ? -1 : value * 32 + digit;
        }
    } else {
        rc = DEVUTIL_OTHER_KIND;
    }
    free(text);
    if (rc != DEVUTIL_OK) return rc;
    if (value <= 0) return DEVUTIL_BAD_CODE;
    *code = static_cast<int>(value);
    return DEVUTIL_OK;
}

extern "C" int getDeviceCode(int* code) {
    return getDeviceCodeFromFile(qzDevicePath("/proc/usid").c_str(), code);
}

extern "C" int getDeviceType(char** type) {
    if (!type) return DEVUTIL_NULL_PARAM;
    *type = nullptr;
    int rc = readDeviceTypeFile(type);
    if (rc <= 0) return rc;
    char* code = nullptr;
    int kind = -1;
    rc = getDeviceCodeAsStringFromFile(qzDevicePath("/proc/usid").c_str(), &code, &kind);
    if (rc != DEVUTIL_OK) return rc;
    GKeyFile* keys = g_key_file_new();
    rc = DEVUTIL_CANNOT_OPEN;
    if (g_key_file_load_from_file(keys, qzDevicePath("/etc/deviceTypes.conf").c_str(),
                                  G_KEY_FILE_NONE, nullptr)) {
        // The key is the code text, not its number: a usid of B012 looks up 12 in the deviceType
        // group. A missing key leaves DEVUTIL_CANNOT_OPEN in place.
        gchar* value = g_key_file_get_value(keys, "deviceType", code, nullptr);
        if (value) rc = handOut(value, type);
        g_free(value);
    }
    g_key_file_free(keys);
    free(code);
    return rc;
}

// The stored type is replaced whole under the exclusive lock of the file it replaces (readers
// take the shared one): a reader, a kill or a failed write finds the old type or the new one.
// A first type has no file to lock yet, and none is made empty before its bytes are in.
extern "C" int setDeviceType(const char* type) {
    if (!type) return DEVUTIL_CANNOT_OPEN;
    const std::string path = qzDevicePath(kDeviceTypeFile);
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file may go on without a lock. Any other failure, such as a symbolic link
    // refused by O_NOFOLLOW, returns before the stored type is touched.
    if (fd < 0 && errno != ENOENT) return DEVUTIL_CANNOT_OPEN;
    if (fd >= 0) flock(fd, LOCK_EX);
    bool ok = qzReplaceFile(path, type, 0644) == 0;
    if (fd >= 0) {
        flock(fd, LOCK_UN);
        close(fd);
    }
    return ok ? DEVUTIL_OK : DEVUTIL_CANNOT_OPEN;
}

extern "C" int getBoardID(char** boardId) {
    if (!boardId) return DEVUTIL_NULL_PARAM;
    FILE* f = fopen(qzDevicePath("/proc/board_id").c_str(), "rb");
    if (!f) return DEVUTIL_CANNOT_OPEN;
    // Sixteen characters and the NUL. A shorter file is an error, and bytes after the sixteenth
    // are not read.
    char* text = static_cast<char*>(malloc(17));
    if (!text) {
        fclose(f);
        return DEVUTIL_NO_MEMORY;
    }
    size_t n = fread(text, 1, 16, f);
    fclose(f);
    if (n < 16) {
        free(text);
        return DEVUTIL_SHORT_READ;
    }
    text[16] = '\0';
    *boardId = text;
    return DEVUTIL_OK;
}

// Answers the status of one full read; the id itself is freed at once.
extern "C" int cacheBoardID(void) {
    char* id = nullptr;
    int rc = getBoardID(&id);
    free(id);
    return rc;
}

extern "C" char* returnBoardID(void) {
    char* id = nullptr;
    return getBoardID(&id) == DEVUTIL_OK ? id : nullptr;
}

extern "C" int getDeviceTypeIdFromIdme(char** typeId) {
    return readIdme("/proc/idme/device_type_id", 32, typeId);
}

extern "C" int getDsnFromIdme(char** serial) {
    return readIdme("/proc/idme/serial", 16, serial);
}

// LANG=en_US.UTF-8 and a newline become LANG=en_US and then en_US. A text without a newline, or
// without a dot before it, gives null.
extern "C" char* getDeviceLocale(void) {
    std::string text;
    if (!readPrefix("/var/local/system/locale", 63, &text)) return nullptr;
    size_t feed = text.find('\n');
    if (feed == std::string::npos) return nullptr;
    text.resize(feed);
    size_t dot = text.rfind('.');
    if (dot == std::string::npos) return nullptr;
    text.resize(dot);
    // Starts empty because sscanf writes nothing when the text does not begin with LANG=; the
    // caller then gets an empty string, not null.
    char language[32] = "";
    sscanf(text.c_str(), "LANG=%31s", language);
    return strdup(language);
}
