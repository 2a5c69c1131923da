// A host of the engine for the tests: a folder with the test voice's database and language-data
// files, an instance with the test language loaded, and the test voice loaded through its
// library.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tts_language.h"
#include "tts_params.h"
#include "tts_stream.h"
#include "tts_voice.h"
#include "voxdb_writer.h"

namespace speechtest {

using Section = std::pair<std::string, std::string>;

// A language-data file: the first `first_area` sections in the buffered area, the rest after.
inline std::string langdat_bytes(const std::vector<Section>& sections, size_t first_area = 0) {
    auto put = [](std::string* out, const Section& s) {
        std::string name = s.first;
        name.resize(16, '\0');
        *out += name;
        const uint32_t n = static_cast<uint32_t>(s.second.size());
        for (int shift : {24, 16, 8, 0}) out->push_back(static_cast<char>((n >> shift) & 0xFF));
        *out += s.second;
    };
    std::string a1, a2;
    for (size_t i = 0; i < sections.size(); ++i) put(i < first_area ? &a1 : &a2, sections[i]);
    if (!first_area) return a2;
    std::string out = LANGDAT_MAGIC;
    const uint32_t n = static_cast<uint32_t>(a1.size());
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((n >> shift) & 0xFF));
    return out + a1 + a2;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The folder lives as long as the test program and is removed at its exit.
struct HostDir {
    std::string path;
    pid_t owner = getpid();
    HostDir() {
        path = ::testing::TempDir() + "speech_host_" + std::to_string(getpid()) + "/";
        mkdir(path.c_str(), 0700);
        testvoice::write_file(path + "tess.vox", testvoice::build(testvoice::make_test_voice()));
        write_bytes(path + "lang_xx_tl.dat",
                    langdat_bytes({{"lang_code", "xx-TL"}, {"prm_lexicon", "# no rules\n"}}));
    }
    ~HostDir() {
        // A child that a death check forked exits through here too: only the owner cleans up.
        if (getpid() != owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

inline const std::string& host_dir() {
    static const HostDir dir;
    return dir.path;
}

struct Host {
    tts_instance* instance = tts_create();
    tts_language_handle* language = nullptr;
    tts_voice* voice = nullptr;

    Host() {
        const std::string data = host_dir() + "lang_xx_tl.dat";
        const char* paths[] = {data.c_str(), nullptr};
        language = tts_load_language(instance, SPEECH_TESTLANG_PLUGIN, paths);
        voice =
            tts_load_voice(instance, SPEECH_TESTVOICE_PLUGIN, (host_dir() + "tess.vox").c_str());
    }
    ~Host() {
        tts_unload_voice(voice);
        tts_destroy(instance);
    }
    int param(const char* command, int value) { return tts_voice_param(voice, command, &value); }
    int get(const char* command) {
        int v = -12345;
        tts_voice_param(voice, command, &v);
        return v;
    }
};

// Everything a stream gives for a text, pulled in one call.
struct Spoken {
    std::vector<int16_t> samples;
    std::vector<tts_mark> marks;
};

inline Spoken speak(tts_voice* voice, const char* text) {
    Spoken out;
    tts_streamer* s = tts_streamer_start(voice, text, -1.0f);
    if (!s) return out;
    if (tts_wave* w = tts_streamer_synth(s, -1)) {
        out.samples.assign(w->samples, w->samples + w->sample_count);
        out.marks.assign(w->marks, w->marks + w->mark_count);
        for (tts_mark& m : out.marks) m.text = nullptr;
        tts_wave_delete(w);
    }
    tts_streamer_stop(s);
    return out;
}

}  // namespace speechtest
