// One-line summary of a finished transfer's timings and sizes.
#include <stdio.h>

#include "tlsrevoke.h"

extern "C" int get_curl_stats(CURL* transfer, char* buffer, int size) {
    struct Entry {
        const char* label;
        CURLINFO info;
    };
    static const Entry kEntries[] = {
        {"total(s)=", CURLINFO_TOTAL_TIME},
        {"DNS(s)@", CURLINFO_NAMELOOKUP_TIME},
        {"connect(s)@", CURLINFO_CONNECT_TIME},
        {"SSL(s)@", CURLINFO_APPCONNECT_TIME},
        {"pretrans(s)@", CURLINFO_PRETRANSFER_TIME},
        {"first-byte-rcvd(s)@", CURLINFO_STARTTRANSFER_TIME},
        {"time-to-redirect(s)=", CURLINFO_REDIRECT_TIME},
        {"size_upload(b)=", CURLINFO_SIZE_UPLOAD},
        {"size_download(b)=", CURLINFO_SIZE_DOWNLOAD},
        {"speed_download(bps)=", CURLINFO_SPEED_DOWNLOAD},
        {"speed_upload(bps)=", CURLINFO_SPEED_UPLOAD},
    };
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    int used = 0;
    for (const Entry& e : kEntries) {
        double value = 0;
        curl_easy_getinfo(transfer, e.info, &value);
        int n =
            snprintf(buffer + used, static_cast<size_t>(size - used), "%s%.02f,", e.label, value);
        if (n < 0 || n >= size - used) return size - 1;  // cut, still terminated
        used += n;
    }
    return used;
}
