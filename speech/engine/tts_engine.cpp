// Engine instances and the process-wide live-instance count.
#include "tts_engine.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include "tts_addon.h"
#include "tts_language.h"

namespace {

// Creates and destroys engine instances, each owning its registries, their locks and a
// language-data cache, and counts the live ones. Each successful tts_create pairs one libcurl
// initialisation with the cleanup in tts_destroy.
int g_instances = 0;

}  // namespace

extern "C" {

tts_instance* tts_create(void) {
    // Runs before anything is allocated, so a failure leaves nothing to undo.
    CURLcode rc = curl_global_init(CURL_GLOBAL_ALL);
    if (rc != CURLE_OK) {
        tts_set_error_fmt(10, "CURL initialization error: %s", curl_easy_strerror(rc));
        return nullptr;
    }
    // Zeroed memory leaves the add-on and the language table null, which addon_register reads as
    // no add-on loaded.
    auto* in = static_cast<tts_instance*>(ufw_calloc(1, sizeof(tts_instance)));
    in->magic = TTS_INSTANCE_MAGIC;
    in->voices = ufw_array_new(sizeof(void*), nullptr, nullptr);
    in->voices_lock = mutex_new();
    in->langdat_cache = file_cache_new(langdat_build, langdat_free);
    in->languages = ufw_array_new(sizeof(void*), nullptr, nullptr);
    in->languages_lock = mutex_new();
    in->addon_lock = mutex_new();
    ++g_instances;
    return in;
}

// A null instance counts as success. Both refusals come before anything is freed. Unloading must
// shrink the language list, or the loop would not end, and it runs while the locks and the cache
// still exist.
int tts_destroy(tts_instance* in) {
    if (!in) return 1;
    if (in->magic != TTS_INSTANCE_MAGIC) {
        tts_set_error(8);
        return 0;
    }
    if (g_instances <= 0) {
        tts_set_error_fmt(10, "Free instances below 0");
        return 0;
    }
    // Language libraries still loaded go first, the most recently loaded first.
    while (ufw_array_size(in->languages) > 0)
        tts_unload_language(*static_cast<tts_language_handle**>(
            ufw_array_at(in->languages, ufw_array_size(in->languages) - 1)));
    // Frees only the list; the voices it points to are not destroyed here.
    ufw_array_delete(in->voices);
    mutex_free(in->voices_lock);
    ufw_array_delete(in->languages);
    mutex_free(in->languages_lock);
    ufw_free(in->language_table);
    file_cache_free(in->langdat_cache);
    mutex_free(in->addon_lock);
    addon_free(in->addon);
    in->magic = 0;
    in->voices = nullptr;
    in->languages = nullptr;
    in->language_table = nullptr;
    in->langdat_cache = nullptr;
    in->addon = nullptr;
    ufw_free(in);
    curl_global_cleanup();
    OPENSSL_thread_stop();  // releases this thread's TLS error state
    --g_instances;
    return 1;
}

int tts_instance_count(void) {
    return g_instances;
}

}  // extern "C"
