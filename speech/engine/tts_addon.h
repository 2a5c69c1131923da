// Add-ons: files of unit blacklists for particular voice databases, attached to the voices of
// an instance while the add-on is loaded.
#pragma once

#include "blacklist.h"
#include "tts_engine.h"
#include "tts_file.h"

extern "C" {

struct tts_addon {
    char* sdk_version;
    ufw_array* entries;  // blacklist_entry; deleting one frees its name and blacklist
};

tts_addon* addon_parse(file_buffer* reader);
void addon_free(tts_addon* addon);
tts_addon* tts_load_addon(tts_instance* instance, const void* buffer, size_t length);
tts_addon* tts_load_addon_file(tts_instance* instance, const char* path);
int tts_unload_addon(tts_instance* instance, tts_addon* addon);

}  // extern "C"
