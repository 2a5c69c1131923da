// Resource fetching: fetch contexts that resolve references against a base URI, offer each
// request to the host's fetch function and otherwise fetch http and https URLs through libcurl
// (and file URLs from the one folder the host allows), collecting failures as messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ssml_tree.h"

struct tts_voice;

extern "C" {

struct tts_fetch_response {
    void* data;
    size_t length;
    char* content_type;
    void (*release)(tts_fetch_response* response);
    void* spare;
};

struct tts_fetch_request {
    void* user_data;
    int32_t maxage;
    int32_t maxstale;
    float timeout;
    const char* uri;
    const char* base_uri;
    const char* resolved_uri;
};

// 0 failed, 1 aborted by the host, 2 not handled, 3 done (response filled).
typedef int (*tts_fetch_function)(tts_fetch_request* request, tts_fetch_response* response,
                                  void* reserved);

enum {
    FETCH_FAILED = 0,
    FETCH_ABORTED = 1,
    FETCH_NOT_FETCHABLE = 2,
    FETCH_SUCCESS = 3,
};

// The largest response a fetch collects.
enum : size_t { FETCH_MAX_BYTES = 134217728 };

}  // extern "C"

struct tts_fetch {
    void* transfer_handle = nullptr;
    tts_fetch_function fetch_function = nullptr;
    tts_fetch_response response{};
    void* user_data = nullptr;
    std::string referrer;
    std::string base_uri;
    input_message* messages = nullptr;
    // The folder under which file URLs may be read; empty when the host allows none.
    std::string file_root;
};

tts_fetch* fetch_new(void);
void fetch_reset(tts_fetch* f);
void fetch_free(tts_fetch* f);
tts_fetch* fetch_for_voice(tts_voice* voice);
void fetch_set_base(tts_fetch* f, const char* uri);
void fetch_set_referrer(tts_fetch* f, const char* uri);
void fetch_set_function(tts_fetch* f, tts_fetch_function fn, void* user_data);
void fetch_set_file_root(tts_fetch* f, const char* folder);
int fetch_uri(tts_fetch* f, const char* uri, float timeout, int maxage, int maxstale);
const tts_fetch_response* fetch_response(const tts_fetch* f);
input_message* fetch_messages(const tts_fetch* f);
// Resolves a reference against a base; a new string, or NULL.
char* uri_resolve(const char* base, const char* reference);

// Fetches a resource a voice names by URI (time-out 120 seconds) into *bytes; false after the
// engine error is set (7 when the host aborted, else 9 with the fetch messages joined, or
// `failure_text` when there are none).
bool fetch_voice_resource(tts_voice* voice, const char* uri, std::string* bytes,
                          const char* failure_text);
