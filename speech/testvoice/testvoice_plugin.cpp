// The test voice as a voice library: registering opens the voice database at the data path
// and describes the voice. Built twice more: without a language code, to show what the engine
// does with a voice it cannot place, and without an unregister function (the library then
// releases its voice when it is unloaded).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "join_cost.h"
#include "testvoice_glue.h"
#include "tts_error.h"
#include "tts_plugin.h"
#include "voxdb.h"

namespace {

// Where the unregistration of a voice is recorded, for the tests to see.
std::string& testvoice_marker() {
    static std::string path;
    return path;
}

#ifdef TESTVOICE_WITHOUT_UNREGISTER
tts_voice_holder& testvoice_last() {
    static tts_voice_holder holder = nullptr;
    return holder;
}
#endif

}  // namespace

extern "C" {

__attribute__((visibility("default"))) tts_voice_holder register_voice(const char* path) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    if (access(path, R_OK) != 0) return nullptr;  // errno tells why
    auto* holder = new ufw_featset*(ufw_featset_new());
    ufw_featset* f = *holder;
#ifndef TESTVOICE_WITHOUT_LANGUAGE_CODE
    ufw_featset_put_string(f, "language_code", "xx-TL");
#endif
    ufw_featset_put_string(f, "voice_name", "Tess");
    ufw_featset_put_string(f, "voice_name_ascii", "Tess T");
    ufw_featset_put_string(f, "voice_gender", "female");
    ufw_featset_put_string(f, "eng_version", TTS_ENGINE_VERSION);
    ufw_featset_put_string(f, "language_name", "Testlang");
    if (!voxdb_register(f, path)) {
        ufw_featset_delete(f);
        delete holder;
        errno = EINVAL;
        return nullptr;
    }
    ufw_featset_put_string(f, "name", "tess");  // after the database, which checks names
    ufw_featset_put(f, "diphone_graph_func",
                    ufw_value_new_userdata(reinterpret_cast<void*>(&testvoice::graph)));
    testvoice_marker() = std::string(path) + ".unregistered";
#ifdef TESTVOICE_WITHOUT_UNREGISTER
    testvoice_last() = holder;
#endif
    return holder;
}

#ifndef TESTVOICE_WITHOUT_UNREGISTER
__attribute__((visibility("default"))) void unregister_voice(tts_voice_holder holder) {
    if (!holder) return;
    ufw_featset_delete(*holder);
    delete holder;
    if (FILE* m = fopen(testvoice_marker().c_str(), "w")) fclose(m);
}
#else
__attribute__((destructor)) static void testvoice_unload() {
    if (!testvoice_last()) return;
    ufw_featset_delete(*testvoice_last());
    delete testvoice_last();
}
#endif

}  // extern "C"
