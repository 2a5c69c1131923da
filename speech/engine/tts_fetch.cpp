// Resource fetching through the host's fetch function, libcurl and the allowed file folder.
#include "tts_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tts_error.h"
#include "tts_voice.h"
#include "ufw_support.h"

namespace {

// Fetches a resource into memory for a voice or another caller. A tts_fetch context carries the
// base URI, referrer, host function and file folder, which are set before fetch_uri runs.
// fetch_uri resolves the reference, offers it to the host function, and falls back to libcurl or a
// local file when the host declines. The body ends up in the context's response and failures pile
// up in its message list; both belong to the context. fetch_voice_resource wraps the whole cycle
// and turns the messages into the engine error.
constexpr const char* kFetchUserAgent =
    "TavriSpeech/" TTS_ENGINE_VERSION " (speech engine of the reader platform)";

struct fetch_buffer {
    char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

void fetch_add_message(tts_fetch* f, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void fetch_add_message(tts_fetch* f, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    input_message* m = message_newv(static_cast<uint32_t>(-1), -1, code, format, args);
    va_end(args);
    message_list_append(&f->messages, m);
}

// Release routine for responses built here, whose data and type come from the ufw allocators. A
// host function supplies its own routine in the response.
void fetch_release_owned(tts_fetch_response* r) {
    ufw_free(r->data);
    ufw_free(r->content_type);
}

// Zeroing the response also drops the release pointer, so a second call does not release the same
// data again.
void fetch_clear_response(tts_fetch* f) {
    if (f->response.release) f->response.release(&f->response);
    f->response = {};
}

size_t fetch_collect(char* bytes, size_t size, size_t count, void* user) {
    auto* b = static_cast<fetch_buffer*>(user);
    const size_t n = size * count;
    // libcurl aborts a transfer when the callback returns a count other than the one it was given,
    // so an oversized body ends with n - 1. The subtraction cannot wrap, because length never
    // exceeds the limit.
    if (n > FETCH_MAX_BYTES - b->length) return n ? n - 1 : 0;
    if (b->length + n > b->capacity) {
        // Doubles from 4096 until the new bytes fit: 10000 bytes in hand give 4096, 8192, 16384.
        size_t cap = b->capacity ? b->capacity : 4096;
        while (cap < b->length + n) cap *= 2;
        if (cap > FETCH_MAX_BYTES) cap = FETCH_MAX_BYTES;
        b->data = static_cast<char*>(ufw_realloc_array(b->data, cap, 1));
        b->capacity = cap;
    }
    memcpy(b->data + b->length, bytes, n);
    b->length += n;
    return n;
}

bool fetch_has_scheme(const char* uri, const char* scheme) {
    const size_t n = strlen(scheme);
    // The colon test keeps "http" from matching "https:", where the character at index 4 is "s".
    // It is reached only after n characters matched, so it stays within the string.
    return !strncasecmp(uri, scheme, n) && uri[n] == ':';
}

// Reads a file URL when it names a regular file inside the allowed folder.
int fetch_file(tts_fetch* f, const char* url) {
    // Skips "file:"; the caller has already matched that scheme.
    const char* path = url + 5;
    if (!strncmp(path, "//", 2)) {
        path += 2;
        // Skips 9 of the 10 matched characters so that the slash stays: "//localhost/a" becomes
        // "/a". Another host name leaves a path without a leading slash, which is refused below.
        if (!strncasecmp(path, "localhost/", 10)) path += 9;
        if (*path != '/') {
            fetch_add_message(f, 10, "Fetching \"%s\" is not allowed", url);
            return FETCH_FAILED;
        }
    }
    // Both paths are made canonical before they are compared, so ".." and symbolic links cannot
    // make a path look as if it lay under the folder. An empty folder setting, or a path that does
    // not exist, leaves a null here and ends as not allowed.
    char* real_root = f->file_root.empty() ? nullptr : realpath(f->file_root.c_str(), nullptr);
    char* real = real_root ? realpath(path, nullptr) : nullptr;
    const size_t root_len = real_root ? strlen(real_root) : 0;
    // A bare prefix is not enough: with the root "/data/tts", the path "/data/tts2/a" has "2" at
    // index 9 instead of a slash. The root "/" needs its own case because it already ends in the
    // slash.
    const bool inside = real && !strncmp(real, real_root, root_len) &&
                        (real[root_len] == '/' || (root_len == 1 && real_root[0] == '/'));
    // O_NOFOLLOW makes the open fail if the last component has become a symbolic link since it was
    // resolved.
    int fd = inside ? open(real, O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    // realpath allocates with malloc, so these go to free rather than ufw_free.
    free(real_root);
    free(real);
    if (!inside) {
        fetch_add_message(f, 10, "Fetching \"%s\" is not allowed", url);
        return FETCH_FAILED;
    }
    struct stat st {};
    // The checks use the open descriptor, so they describe the very file that is read below.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > FETCH_MAX_BYTES) {
        if (fd >= 0) close(fd);
        fetch_add_message(f, 10, "Couldn't read a file:// file");
        return FETCH_FAILED;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // At least one byte is allocated for an empty file; its length of 0 later makes fetch_uri
    // report it as empty.
    char* data = static_cast<char*>(ufw_alloc(size ? size : 1, 1));
    size_t got = 0;
    while (got < size) {
        const ssize_t r = read(fd, data + got, size - got);
        if (r <= 0) break;
        // read may deliver less than asked for, so the loop continues from got. The response takes
        // got as its length, not the size reported by fstat.
        got += static_cast<size_t>(r);
    }
    close(fd);
    f->response = {data, got, nullptr, fetch_release_owned, nullptr};
    return FETCH_SUCCESS;
}

CURL* fetch_handle(tts_fetch* f) {
    // The handle is created at the first web fetch and then reused until fetch_reset, so the
    // options below are set once per handle.
    if (f->transfer_handle) return static_cast<CURL*>(f->transfer_handle);
    CURL* h = curl_easy_init();
    if (!h) return nullptr;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, fetch_collect);
    // Makes an HTTP status of 400 or more fail the transfer instead of delivering the error page
    // as the resource.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kFetchUserAgent);
    // Documents reach only web servers, also through redirects.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which matters in a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (!f->referrer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, f->referrer.c_str());
    f->transfer_handle = h;
    return h;
}

int fetch_http(tts_fetch* f, const char* url, float timeout) {
    CURL* h = fetch_handle(f);
    if (!h) {
        fetch_add_message(f, 10, "Cannot initialize CURL");
        return FETCH_FAILED;
    }
    fetch_buffer b;
    // The buffer lives in this call's frame while the handle outlives it, so the pointer must be
    // set again before every transfer.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &b);
    curl_easy_setopt(h, CURLOPT_URL, url);
    // Rounds up because libcurl reads 0 as no time limit: 0.4 seconds becomes 1, not 0. Zero or a
    // negative time-out asks for no limit.
    double whole = timeout > 0 ? std::ceil(static_cast<double>(timeout)) : 0;
    if (whole >= static_cast<double>(LONG_MAX)) whole = 0;  // 2^63 and above do not fit
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(whole));
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        fetch_add_message(f, 10, "%s", curl_easy_strerror(rc));
        ufw_free(b.data);
        return FETCH_FAILED;
    }
    // The type string belongs to the handle, hence the copy. The collected data is handed over as
    // it is, and the release routine frees both.
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        f->response.content_type = ufw_strdup(type);
    f->response.data = b.data;
    f->response.length = b.length;
    f->response.release = fetch_release_owned;
    return FETCH_SUCCESS;
}

// Appends text with its spaces encoded according to where they stand: "a b?c d" gives "a%20b?c+d".
// Other characters pass through unchanged.
void uri_append_encoded(std::string* out, const char* text) {
    bool query = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '?') query = true;
        if (*p == ' ')
            *out += query ? "+" : "%20";
        else
            *out += *p;
    }
}

}  // namespace

tts_fetch* fetch_new(void) { return new tts_fetch; }

// Frees what the context owns before the assignment overwrites the raw pointers. Base, referrer,
// host function and file folder are cleared too, so they must be set again before reuse.
void fetch_reset(tts_fetch* f) {
    fetch_clear_response(f);
    if (f->transfer_handle) curl_easy_cleanup(static_cast<CURL*>(f->transfer_handle));
    message_list_free(f->messages);
    *f = tts_fetch{};
}

void fetch_free(tts_fetch* f) {
    if (!f) return;
    fetch_reset(f);
    delete f;
}

// Builds a context from the voice's features; the caller frees it with fetch_free. The base URI
// also serves as referrer, and without a file folder feature file URLs are refused.
tts_fetch* fetch_for_voice(tts_voice* voice) {
    tts_fetch* f = fetch_new();
    const ufw_featset* fs = tts_voice_features(voice);
    const char* base = ufw_featset_get_string_or(fs, "eng_ssml_base_uri", "");
    if (*base) {
        fetch_set_base(f, base);
        fetch_set_referrer(f, base);
    }
    if (ufw_value* fn = ufw_featset_lookup(fs, "eng_fetch_function")) {
        ufw_value* ud = ufw_featset_lookup(fs, "eng_fetch_user_data");
        fetch_set_function(f, reinterpret_cast<tts_fetch_function>(ufw_value_userdata(fn)),
                           ud ? ufw_value_userdata(ud) : nullptr);
    }
    fetch_set_file_root(f, ufw_featset_get_string_or(fs, "eng_fetch_file_root", ""));
    return f;
}

void fetch_set_base(tts_fetch* f, const char* uri) { f->base_uri = uri ? uri : ""; }

void fetch_set_referrer(tts_fetch* f, const char* uri) {
    // A local file's name never leaves the device as a referrer.
    f->referrer = uri && !fetch_has_scheme(uri, "file") ? uri : "";
    // fetch_handle reads the referrer only when it creates the handle, so an existing one has to
    // be updated here. A null value removes the header.
    if (f->transfer_handle)
        curl_easy_setopt(static_cast<CURL*>(f->transfer_handle), CURLOPT_REFERER,
                         f->referrer.empty() ? nullptr : f->referrer.c_str());
}

void fetch_set_function(tts_fetch* f, tts_fetch_function fn, void* user_data) {
    f->fetch_function = fn;
    f->user_data = user_data;
}

void fetch_set_file_root(tts_fetch* f, const char* folder) {
    f->file_root = folder ? folder : "";
}

int fetch_uri(tts_fetch* f, const char* uri, float timeout, int maxage, int maxstale) {
    char* resolved = uri ? uri_resolve(f->base_uri.c_str(), uri) : nullptr;
    // The fetch goes on, because the host function may still handle a reference that could not be
    // resolved. The message stays in the list even if it does.
    if (!resolved && f->base_uri.empty())
        fetch_add_message(f, 11, "Relative URI given, but base URI is not set");
    // While undecided, result is -1, which leads to the built-in fetching. -3 means that data was
    // delivered and still has to pass the empty check below.
    int result = -1;
    if (f->fetch_function) {
        fetch_clear_response(f);
        // The request and the resolved string last only for this call, so the host function must
        // copy whatever it wants to keep.
        tts_fetch_request request{f->user_data,
                                  maxage,
                                  maxstale,
                                  timeout,
                                  uri,
                                  f->base_uri.empty() ? nullptr : f->base_uri.c_str(),
                                  resolved};
        const int r = f->fetch_function(&request, &f->response, nullptr);
        if (r == 0) {
            fetch_add_message(f, 10, "External fetch function failed");
            result = FETCH_FAILED;
        } else if (r == 3) {
            // Host code 3 goes to the empty check and 2 leaves result at -1, so that the built-in
            // path runs. Other nonzero codes, such as 1 for an abort, are returned as they are.
            result = -3;
        } else if (r != 2) {
            result = r;
        }
    }
    if (result == -1) {
        if (!resolved) {
            result = FETCH_NOT_FETCHABLE;
        } else {
            // Releases anything the host function put into the response before it declined.
            fetch_clear_response(f);
            if (fetch_has_scheme(resolved, "http") || fetch_has_scheme(resolved, "https")) {
                result = fetch_http(f, resolved, timeout);
            } else if (fetch_has_scheme(resolved, "file")) {
                result = fetch_file(f, resolved);
            } else {
                fetch_add_message(f, 10, "Fetching \"%s\" is not allowed", resolved);
                result = FETCH_FAILED;
            }
            if (result == FETCH_SUCCESS) result = -3;
        }
    }
    if (result == -3) {
        if (!f->response.data || f->response.length == 0) {
            fetch_add_message(f, 10, "Fetched empty file");
            result = FETCH_FAILED;
        } else {
            result = FETCH_SUCCESS;
        }
    }
    ufw_free(resolved);
    return result;
}

// The pointer refers to the context's own response, so it goes stale with the next fetch_uri,
// fetch_reset or fetch_free.
const tts_fetch_response* fetch_response(const tts_fetch* f) {
    return f->response.data ? &f->response : nullptr;
}

input_message* fetch_messages(const tts_fetch* f) { return f->messages; }

char* uri_resolve(const char* base, const char* ref) {
    char scheme[16];
    char next = 0;
    // A reference counts as absolute when up to 15 scheme characters, "://" and at least one more
    // character follow each other. It is returned without space encoding.
    if (sscanf(ref, "%15[^?&/:]://%c", scheme, &next) == 2) return ufw_strdup(ref);
    if (!base || !*base) return nullptr;
    std::string b = base;
    const size_t slashes = b.find("//");
    const size_t authority = slashes == std::string::npos ? 0 : slashes + 2;
    std::string out;
    if (ref[0] == '/') {
        size_t cut = b.find('/', authority);
        const size_t q = b.find('?', authority);
        if (q != std::string::npos && (cut == std::string::npos || q < cut)) cut = q;
        out = b.substr(0, cut);
        uri_append_encoded(&out, ref);
        return ufw_strdup(out.c_str());
    }
    if (const size_t q = b.find('?'); q != std::string::npos) b.erase(q);
    const char* rest = ref;
    if (ref[0] != '?') {
        const size_t last = b.rfind('/');
        if (last != std::string::npos && last >= authority) b.erase(last);
        if (!strncmp(rest, "./", 2)) rest += 2;
        while (!strncmp(rest, "../", 3)) {
            rest += 3;
            const size_t up = b.rfind('/');
            if (up != std::string::npos && up >= authority) b.erase(up);
        }
    }
    out = b;
    if (rest[0] != '?') out += '/';
    uri_append_encoded(&out, rest);
    return ufw_strdup(out.c_str());
}

bool fetch_voice_resource(tts_voice* voice, const char* uri, std::string* bytes,
                          const char* failure_text) {
    tts_fetch* f = fetch_for_voice(voice);
    const int r = fetch_uri(f, uri, 120.0f, -1, -1);
    if (r == FETCH_SUCCESS) {
        const tts_fetch_response* resp = fetch_response(f);
        // Copied out because fetch_free below releases the response.
        bytes->assign(static_cast<const char*>(resp->data), resp->length);
    } else if (r == FETCH_ABORTED) {
        tts_set_error(7);
    } else {
        const std::string joined = message_list_join(fetch_messages(f));
        // Passed through "%s" since fetch messages can quote a URL, and a percent sign in it must
        // not be read as a format.
        tts_set_error_fmt(9, "%s", joined.empty() ? failure_text : joined.c_str());
    }
    fetch_free(f);
    return r == FETCH_SUCCESS;
}
