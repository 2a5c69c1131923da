// Real-time factor of the test voice: a paragraph of the test language synthesised end to end
// (linguistic modules, unit selection, waveform generation), whole and in streamed pieces, and
// a page spoken through the engine's interface (language and voice libraries, a stream pulled
// in pieces) against the same page through the pipeline alone.
// Counters: samples produced per CPU second and seconds of audio per CPU second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testlang.h"
#include "testvoice_glue.h"
#include "tts_language.h"
#include "tts_stream.h"
#include "ufw_run.h"
#include "voxdb_writer.h"

namespace {

const char* kParagraph =
    "hello moon, talk sun test. the moon talks to the sun; hello test moon sun talk. "
    "a small lamp in the rain sees no pilot, so the moon tells the sun to talk on.";

struct Voice {
    std::string path = "/tmp/speech_bench_voice_" + std::to_string(getpid());
    utt_voice_source* voice = nullptr;
    Voice() {
        testvoice::write_file(path, testvoice::build(testvoice::make_test_voice()));
        voice = testlang::make_voice();
        testvoice::attach(voice, path.c_str());
    }
    ~Voice() {
        testlang::free_voice(voice);
        unlink(path.c_str());
    }
};

void report(benchmark::State& state, int64_t samples) {
    state.counters["samples_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(samples) / 16000.0, benchmark::Counter::kIsRate);
}

void BM_SynthesiseWhole(benchmark::State& state) {
    Voice v;
    int64_t samples = 0;
    for (auto _ : state) {
        ufw_wave* w = ufw_text_to_wave(kParagraph, v.voice);
        samples += w ? w->num_samples : 0;
        ufw_wave_free(w);
    }
    report(state, samples);
}

void BM_SynthesiseStreamed(benchmark::State& state) {
    Voice v;
    int64_t samples = 0;
    for (auto _ : state) {
        ufw_utterance* u = ufw_utterance_from_text(kParagraph, v.voice);
        while (ufw_wave* w = ufw_synth_with_tags(u, 1024, nullptr)) {
            samples += w->num_samples;
            ufw_wave_free(w);
        }
        ufw_utterance_delete(u);
    }
    report(state, samples);
}

std::string page() {
    std::string p;
    for (int i = 0; i < 6; ++i) p += std::string(kParagraph) + (i % 2 ? "\n\n" : " ");
    return p;
}

// An engine instance with the test language and voice loaded from their libraries.
struct Engine {
    std::string dir = "/tmp/speech_bench_engine_" + std::to_string(getpid()) + "/";
    tts_instance* instance = nullptr;
    tts_voice* voice = nullptr;
    Engine() {
        mkdir(dir.c_str(), 0700);
        testvoice::write_file(dir + "tess.vox", testvoice::build(testvoice::make_test_voice()));
        // A language-data file of one empty lexicon section.
        std::string lang = "prm_lexicon";
        lang.resize(16, '\0');
        lang += std::string("\0\0\0\0", 4);
        if (FILE* f = fopen((dir + "lang_xx_tl.dat").c_str(), "wb")) {
            fwrite(lang.data(), 1, lang.size(), f);
            fclose(f);
        }
        instance = tts_create();
        const std::string data = dir + "lang_xx_tl.dat";
        const char* paths[] = {data.c_str(), nullptr};
        tts_load_language(instance, SPEECH_TESTLANG_PLUGIN, paths);
        voice = tts_load_voice(instance, SPEECH_TESTVOICE_PLUGIN, (dir + "tess.vox").c_str());
    }
    ~Engine() {
        tts_unload_voice(voice);
        tts_destroy(instance);
        unlink((dir + "tess.vox").c_str());
        unlink((dir + "lang_xx_tl.dat").c_str());
        rmdir(dir.c_str());
    }
};

// The page as one utterance pulled in pieces, with or without the audio tags marks come from.
void BM_PagePipelineAlone(benchmark::State& state) {
    Voice v;
    const std::string text = page();
    const bool with_tags = state.range(0) != 0;
    int64_t samples = 0;
    for (auto _ : state) {
        ufw_utterance* u = ufw_utterance_from_text(text.c_str(), v.voice);
        ufw_value* tags = nullptr;
        while (ufw_wave* w = ufw_synth_with_tags(u, 1024, with_tags ? &tags : nullptr)) {
            samples += w->num_samples;
            ufw_wave_free(w);
            ufw_value_release(tags);
            tags = nullptr;
        }
        ufw_utterance_delete(u);
    }
    report(state, samples);
}

// The page through a stream: samples into a buffer (no marks), or waves with marks.
void BM_PageThroughInterface(benchmark::State& state) {
    Engine e;
    if (!e.voice) {
        state.SkipWithError("the test voice did not load");
        return;
    }
    const std::string text = page();
    const bool with_marks = state.range(0) != 0;
    int64_t samples = 0;
    std::vector<int16_t> buffer(1024);
    for (auto _ : state) {
        tts_streamer* s = tts_streamer_start(e.voice, text.c_str(), -1.0f);
        if (with_marks) {
            while (tts_wave* w = tts_streamer_synth(s, 1024)) {
                samples += w->sample_count;
                tts_wave_delete(w);
            }
        } else {
            int n;
            while ((n = tts_streamer_synth0(s, buffer.data(), 1024)) > 0) samples += n;
        }
        tts_streamer_stop(s);
    }
    report(state, samples);
}

}  // namespace

BENCHMARK(BM_PagePipelineAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageThroughInterface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesiseWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesiseStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
