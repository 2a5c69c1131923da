// Real-time factor of the test voice: a paragraph of the test language synthesised end to end
// (linguistic modules, unit selection, waveform generation), whole and in streamed pieces.
// Counters: samples produced per CPU second and seconds of audio per CPU second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "testlang.h"
#include "testvoice_glue.h"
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

}  // namespace

BENCHMARK(BM_SynthesiseWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesiseStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
