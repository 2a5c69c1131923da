// Reads arbitrary bytes as a voice database: opening, registration, every unit's context and
// the audio of the first units.
#include <FuzzScratch.h>

#include <cstdint>
#include <string>

#include "context.h"
#include "voxdb.h"

// Writes the input to a scratch file, because registration takes a path, and registers it in a
// fresh feature set. If that works, the unit contexts are computed and the diphones are looked up
// by name. A separate handle then serves the audio and is closed before the feature set goes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("voice.db");
    if (!fuzzscratch::write(path, data, size)) return 0;
    ufw_featset* voice = ufw_featset_new();
    if (diphonedb* db = voxdb_register(voice, path.c_str())) {
        context_record r;
        for (int i = 0; i < db->num_units; ++i) voxdb_unit_context(db, &db->units[i], &r);
        for (int i = 0; i < db->num_diphones; ++i) diphonedb_find(db, db->diphones[i].name);
        if (voxdb_handle* h = voxdb_handle_open(db->db)) {
            // Audio is fetched for eight units at most, which bounds the work per input.
            for (int i = 0; i < 8 && i < db->db->num_units_audio; ++i) {
                track* t = voxdb_fetch_unit(h, i);
                if (t) track_find_pitchmarks(t);
                track_free(t);
            }
            voxdb_handle_close(h);
        }
    }
    ufw_featset_delete(voice);
    fuzzscratch::clearInput();
    return 0;
}
