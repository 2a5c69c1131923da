// Add-ons.
#include "tts_addon.h"

#include <cstdlib>
#include <cstring>

#include "tts_error.h"
#include "tts_pattern.h"
#include "tts_voice.h"

namespace {

// Parses add-on text into a version string and a list of unit blacklists, each tied to a voice
// name and checksum, and applies them to the loaded voices of an instance. Both load calls wrap
// their input in a file_buffer and go through addon_load, addon_parse and addon_register;
// unloading detaches the lists before freeing them. An instance holds at most one add-on, guarded
// by addon_lock. voices_lock is taken while addon_lock is held, so code that needs both must keep
// that order.
const char* const kAddonHeader = "^TAVRI_ADDON;version=1;sdk_version=([0-9a-z-.]+);$";
// The captures are, in order, the fields 0, 1 and 2 that addon_read_entry uses: voice name,
// checksum and number of blacklist lines that follow.
const char* const kAddonEntry = "^voice=(.+);checksum=([0-9]+);num_lines=([0-9]+);$";

// Delete callback of the entries array: it frees what an entry holds, not the element itself.
void addon_entry_delete(void* element, size_t) {
    auto* e = static_cast<blacklist_entry*>(element);
    ufw_free(const_cast<char*>(e->dbname));
    blacklist_free(e->blacklist);
}

// Reads one entry after its header line; false when the entry is incomplete or not a
// blacklist.
bool addon_read_entry(line_reader* lr, char** fields, tts_addon* a) {
    char* end = nullptr;
    const long lines = strtol(fields[2], &end, 10);
    // strtol returns the largest long on overflow, which the upper bound also rejects; the bound
    // keeps the cast to int in range.
    if (*end || lines < 0 || lines > 100000000) return false;
    // After "voice=a;checksum=7;num_lines=2;" the next two lines are taken as blacklist text, and
    // the line after them must be another entry header.
    char* text = line_reader_read_lines(lr, static_cast<int>(lines));
    if (!text) return false;
    char message[256] = "";
    uint32_t* list = blacklist_from_text(text, message, sizeof message);
    ufw_free(text);
    if (!list) return false;
    blacklist_entry e{ufw_strdup(fields[0]), static_cast<uint32_t>(strtol(fields[1], nullptr, 10)),
                      list};
    // From here the array's delete callback is responsible for the duplicated name and the list.
    ufw_array_push(a->entries, &e);
    return true;
}

// The first line must be the version header. After it, a line that is not an entry header fails
// the whole add-on, and a file with no entries is accepted. On failure, what was read so far stays
// in the add-on for addon_parse to free.
bool addon_read(line_reader* lr, pcre* header, pcre* entry, tts_addon* a) {
    if (!line_reader_next(lr)) return false;
    char* line = line_reader_copy(lr);
    char** version = pattern_captures(header, line, 1);
    ufw_free(line);
    if (!version) return false;
    a->sdk_version = ufw_strdup(version[0]);
    pattern_captures_free(version, 1);
    while (line_reader_next(lr)) {
        line = line_reader_copy(lr);
        char** fields = pattern_captures(entry, line, 3);
        ufw_free(line);
        if (!fields) return false;
        const bool ok = addon_read_entry(lr, fields, a);
        pattern_captures_free(fields, 3);
        if (!ok) return false;
    }
    return true;
}

// Applies `change` to each loaded voice with the first entry that matches it.
void addon_for_voices(tts_instance* in, tts_addon* a,
                      int (*change)(const blacklist_entry*, ufw_featset*)) {
    mutex_lock(in->voices_lock);
    for (int v = 0; v < ufw_array_size(in->voices); ++v) {
        ufw_featset* f = tts_voice_features(*static_cast<tts_voice**>(ufw_array_at(in->voices, v)));
        for (int i = 0; i < ufw_array_size(a->entries); ++i)
            if (change(static_cast<const blacklist_entry*>(ufw_array_at(a->entries, i)), f)) break;
    }
    mutex_unlock(in->voices_lock);
}

tts_addon* addon_register(tts_instance* in, tts_addon* a) {
    if (strcmp(a->sdk_version, TTS_ENGINE_VERSION)) {
        tts_set_error_fmt(10, "Addon version mismatch: got %s, required %s", a->sdk_version,
                          TTS_ENGINE_VERSION);
        addon_free(a);
        return nullptr;
    }
    mutex_lock(in->addon_lock);
    const bool taken = in->addon != nullptr;
    // Testing and setting happen under one hold of the lock, so two loads at once cannot both
    // register.
    if (!taken) {
        in->addon = a;
        addon_for_voices(in, a, blacklist_attach_if_match);
    }
    mutex_unlock(in->addon_lock);
    if (taken) {
        addon_free(a);
        return nullptr;
    }
    return a;
}

// Consumes the buffer whether or not parsing succeeds.
tts_addon* addon_load(tts_instance* in, file_buffer* b) {
    tts_addon* a = addon_parse(b);
    file_buffer_free(b);
    if (!a) {
        tts_set_error_fmt(10, "Could not load addon");
        return nullptr;
    }
    return addon_register(in, a);
}

}  // namespace

extern "C" {

tts_addon* addon_parse(file_buffer* reader) {
    pcre* header = pattern_compile(kAddonHeader);
    pcre* entry = pattern_compile(kAddonEntry);
    auto* a = static_cast<tts_addon*>(ufw_calloc(1, sizeof(tts_addon)));
    a->entries = ufw_array_new(sizeof(blacklist_entry), nullptr, addon_entry_delete);
    line_reader* lr = line_reader_new(reader, "ASCII");
    const bool ok = header && entry && addon_read(lr, header, entry, a);
    line_reader_free(lr);
    pcre_free(header);
    pcre_free(entry);
    if (ok) return a;
    addon_free(a);
    return nullptr;
}

void addon_free(tts_addon* a) {
    if (!a) return;
    ufw_free(a->sdk_version);
    ufw_array_delete(a->entries);
    ufw_free(a);
}

tts_addon* tts_load_addon(tts_instance* in, const void* buffer, size_t length) {
    if (!in || !buffer || !length) {
        tts_set_error(8);
        return nullptr;
    }
    return addon_load(in, file_buffer_from_bytes(buffer, length));
}

tts_addon* tts_load_addon_file(tts_instance* in, const char* path) {
    if (!in || !path) {
        tts_set_error(8);
        return nullptr;
    }
    file_buffer* b = file_buffer_open(path);
    return b ? addon_load(in, b) : nullptr;
}

int tts_unload_addon(tts_instance* in, tts_addon* a) {
    if (!in || !a) {
        tts_set_error(8);
        return 0;
    }
    mutex_lock(in->addon_lock);
    if (in->addon != a) {
        mutex_unlock(in->addon_lock);
        tts_set_error(8);
        return 0;
    }
    // Detaching reads the entries, so it must come before addon_free.
    addon_for_voices(in, a, blacklist_detach_if_match);
    in->addon = nullptr;
    mutex_unlock(in->addon_lock);
    addon_free(a);
    return 1;
}

}  // extern "C"
