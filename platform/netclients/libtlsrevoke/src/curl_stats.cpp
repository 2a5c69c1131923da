// One-line summary of a finished transfer's timings and sizes.
#include <stdio.h>

#include "tlsrevoke.h"

extern "C" int get_curl_stats(CURL* transfer, char* buffer, int size) {
    // Sizes and speeds are read in their curl_off_t form (the double one is deprecated) and
    // printed like the times.
    struct Entry {
        const char* label;
        CURLINFO info;
        bool offT;
    };
    static const Entry kEntries[] = {
        {"total(s)=", CURLINFO_TOTAL_TIME, false},
        {"DNS(s)@", CURLINFO_NAMELOOKUP_TIME, false},
        {"connect(s)@", CURLINFO_CONNECT_TIME, false},
        {"SSL(s)@", CURLINFO_APPCONNECT_TIME, false},
        {"pretrans(s)@", CURLINFO_PRETRANSFER_TIME, false},
        {"first-byte-rcvd(s)@", CURLINFO_STARTTRANSFER_TIME, false},
        {"time-to-redirect(s)=", CURLINFO_REDIRECT_TIME, false},
        {"size_upload(b)=", CURLINFO_SIZE_UPLOAD_T, true},
        {"size_download(b)=", CURLINFO_SIZE_DOWNLOAD_T, true},
        {"speed_download(bps)=", CURLINFO_SPEED_DOWNLOAD_T, true},
        {"speed_upload(bps)=", CURLINFO_SPEED_UPLOAD_T, true},
    };
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    int used = 0;
    for (const Entry& e : kEntries) {
        double value = 0;
        if (e.offT) {
            curl_off_t whole = 0;
            curl_easy_getinfo(transfer, e.info, &whole);
            value = static_cast<double>(whole);
        } else {
            curl_easy_getinfo(transfer, e.info, &value);
        }
        int n =
            snprintf(buffer + used, static_cast<size_t>(size - used), "%s%.02f,", e.label, value);
        if (n < 0 || n >= size - used) return size - 1;  // cut, still terminated
        used += n;
    }
    return used;
}
