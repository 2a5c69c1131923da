// File helpers, time arithmetic and the temperature conversion.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "powerkit.h"
#include "powerkit_log.h"

extern "C" {

int util_get_monotonic_time(struct timeval* out) {
    struct timespec ts;
    int rc = clock_gettime(CLOCK_MONOTONIC, &ts);
    if (rc != 0) {
        plog_error("def:monotime::Failed to get monotonic time");
        return rc;
    }
    out->tv_sec = ts.tv_sec;
    out->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

int comp_times(const struct timeval* a, const struct timeval* b) {
    if (a->tv_sec != b->tv_sec) return a->tv_sec < b->tv_sec ? -1 : 1;
    if (a->tv_usec != b->tv_usec) return a->tv_usec < b->tv_usec ? -1 : 1;
    return 0;
}

int64_t diff_micro(const struct timeval* a, const struct timeval* b) {
    int64_t d = (int64_t{a->tv_sec} - b->tv_sec) * 1000000 + (int64_t{a->tv_usec} - b->tv_usec);
    return d < 0 ? -d : d;
}

int elapsed_time_mirco(const struct timeval* start) {
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0) return 0;
    return static_cast<int>((int64_t{now.tv_sec} - start->tv_sec) * 1000000 +
                            (now.tv_usec - start->tv_usec));
}

int util_read_proc_entry(const char* path, char* buffer, int length) {
    FILE* file = path ? fopen(path, "r") : nullptr;
    if (!file) {
        plog_warn("def:fo:fname=%s:Failed to open file", path ? path : "(null)");
        return -1;
    }
    size_t want = length > 0 ? static_cast<size_t>(length) : 0;
    size_t got = fread(buffer, 1, want, file);
    int result = 0;
    if (got < want) {
        if (ferror(file))
            result = -3;
        else
            buffer[got] = '\0';
    } else {
        result = -4;  // no room left for the end of the file
    }
    fclose(file);
    return result;
}

int util_read_text_from_file(const char* path, char** buffer) {
    if (!buffer || *buffer) return -2;
    FILE* file = path ? fopen(path, "r") : nullptr;
    if (!file) return -1;
    std::string content;
    char chunk[4096];
    size_t n;
    try {
        while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, n);
    } catch (...) {
        fclose(file);
        return -3;
    }
    fclose(file);
    // The file's bytes and a terminating zero, so the text can be read as a string.
    char* out = static_cast<char*>(malloc(content.size() + 1));
    if (!out) return -3;
    memcpy(out, content.data(), content.size());
    out[content.size()] = '\0';
    *buffer = out;
    return 0;
}

int util_read_int_from_file(const char* path, int* value) {
    FILE* file = path ? fopen(path, "r") : nullptr;
    if (!file) {
        plog_warn("def:fo:fname=%s:Failed to open file", path ? path : "(null)");
        return -1;
    }
    int read = fscanf(file, "%d", value);
    fclose(file);
    if (read == EOF) {
        plog_error("def:fo:fname=%s:Failed to read value", path);
        return -1;
    }
    return 0;
}

int util_write_int_to_file(const char* path, int value) {
    FILE* file = path ? fopen(path, "w") : nullptr;
    if (!file) {
        plog_warn("def:fo:fname=%s:Failed to open file", path ? path : "(null)");
        return -1;
    }
    bool ok = fprintf(file, "%d", value) > 0;
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        plog_error("def:fw:fname=%s:Failed to write to file", path);
        return -1;
    }
    return 0;
}

int util_write_file(const char* path, const char* text) {
    if (!text || !path || !path[0]) return 1;
    int fd = open(path, O_WRONLY);
    if (fd < 0) {
        plog_error("def:fo:fname=%sn errno=%d:Failed to open file", path, errno);
        return 1;
    }
    size_t length = strlen(text);
    ssize_t written = write(fd, text, length);
    close(fd);
    if (written != static_cast<ssize_t>(length)) {
        plog_error("def:fw:fname=%s:Failed to write to file", path);
        return 1;
    }
    return 0;
}

int util_convert_temp_C_to_F(int celsius) {
    return celsius * 9 / 5 + 32;
}

}  // extern "C"
