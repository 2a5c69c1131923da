// Host-loaded pronunciation lexicons.
#include "tts_pls.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "pls_lexicon.h"
#include "tts_error.h"
#include "tts_fetch.h"
#include "tts_voice.h"
#include "ufw_support.h"

namespace {

// The bytes of a lexicon named by a URI or a path; false after the error is set.
bool pls_read_location(tts_voice* voice, const char* location, std::string* bytes) {
    // These two prefixes go to the fetcher, which is given its own error text; other locations are
    // opened as file paths.
    if (ufw_str_has_prefix(location, "file://") || ufw_str_has_prefix(location, "http://"))
        return fetch_voice_resource(voice, location, bytes, "Failed fetching PLS lexicon file");
    FILE* file = fopen(location, "rb");
    if (!file) {
        tts_set_error_fmt(9, "%s() failed: %s", "file_open", strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before the append, so the collected bytes never exceed FETCH_MAX_BYTES.
        if (bytes->size() + n > FETCH_MAX_BYTES) {
            fclose(file);
            tts_set_error_fmt(9, "%s() failed: %s", "file_read", strerror(EFBIG));
            return false;
        }
        bytes->append(buffer, n);
    }
    fclose(file);
    return true;
}

// Finds the lowest positive id not in use: with 1 and 3 taken it gives 2. The id of an unloaded
// lexicon can therefore come back for a later one.
int pls_free_id(ufw_array* list) {
    for (int id = 1;; ++id) {
        bool used = false;
        for (int i = 0; i < ufw_array_size(list) && !used; ++i)
            used = static_cast<tts_pls_slot*>(ufw_array_at(list, i))->id == id;
        if (!used) return id;
    }
}

}  // namespace

extern "C" {

void tts_pls_slot_release(void* slot, size_t) {
    pls_lexicon_free(static_cast<tts_pls_slot*>(slot)->lexicon);
}

// Returns the new lexicon's id, which is 1 or more, or -1 with the error set.
int tts_pls_load(tts_voice* voice, const char* location) {
    if (!voice || !location) {
        tts_set_error(8);
        return -1;
    }
    std::string bytes;
    if (!pls_read_location(voice, location, &bytes)) return -1;
    input_message* messages = nullptr;
    pls_lexicon* lexicon = pls_parse(bytes.data(), bytes.size(), voice->info->language_code,
                                     &messages, 0);
    // The messages are joined into a string of their own before the list is freed, as both
    // outcomes below use them.
    const std::string joined = message_list_join(messages);
    message_list_free(messages);
    if (!lexicon) {
        tts_set_error_fmt(5, "%s", joined.empty() ? "Failed parsing PLS lexicon file" : joined.c_str());
        return -1;
    }
    ufw_array* list = voice->settings->lexicons;
    tts_pls_slot slot{pls_free_id(list), lexicon};
    ufw_array_push(list, &slot);
    // A lexicon that parsed with messages is still loaded and its id returned, but the error is
    // set to code 5 with their text. Callers should judge success by the id.
    if (joined.empty())
        tts_set_error(0);
    else
        tts_set_error_fmt(5, "%s", joined.c_str());
    return slot.id;
}

// Returns 1 when the id was found and removed, 0 when no lexicon has it, and -1 for a null voice.
int tts_pls_unload(tts_voice* voice, int id) {
    if (!voice) {
        tts_set_error(8);
        return -1;
    }
    ufw_array* list = voice->settings->lexicons;
    for (int i = 0; i < ufw_array_size(list); ++i)
        if (static_cast<tts_pls_slot*>(ufw_array_at(list, i))->id == id) {
            // The slot's lexicon is not freed here; that is left to the list's element release.
            // Ids are unique within the list, so the search can stop.
            ufw_array_erase(list, i, 1);
            return 1;
        }
    return 0;
}

}  // extern "C"
