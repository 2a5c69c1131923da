// Full traversal of Ion text by our text reader against RapidJSON's SAX reader on the
// equivalent JSON, with a plain byte sum over the same bytes as the read ceiling, and the same
// walk over a reader that replays recorded events as the floor of the calls themselves, and
// the three timed in turn within one benchmark, so that their ratios hold on a host whose
// speed changes while it runs.
// Each data set comes in two spellings: JSON (which is also Ion text) and Ion text as our
// writers would give it (symbols unquoted, floats with an exponent). Throughput is reported
// as bytes per second of the input read.
// RapidJSON is built as a user would build it for this machine: with its SIMD scanning of
// whitespace and strings (SSE4.2 where the compiler targets it, else SSE2), as our scanner uses
// SSE2.
// What each side materialises: neither builds a tree. RapidJSON (default flags, not in place)
// converts every number while parsing and copies every string and key, unescaped, before
// handing it to the handler, which adds up the lengths. Our walk is what a caller of the pull
// reader writes: for every value it asks the type, whether it is null and, inside a struct,
// the field name (copied into the reader's own buffer when asked for), and it reads every
// scalar by its type (integers converted, decimals into a decQuad, floats to double); strings
// are handed out pointing into the input when they have no escapes, and copied unescaped
// when they have.
#include <benchmark/benchmark.h>
#if defined(__SSE4_2__)
#define RAPIDJSON_SSE42
#elif defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decquad.h"
#include "ion_reader.h"
#include "ion_timestamp.h"
#include "support/in_turn.h"
#include "support/replay_reader.h"

namespace {

struct DataSet {
    std::string json;
    std::string ion;
};

// Style-like structs: names and enumerations as symbols, sizes, flags and a small list.
DataSet styles() {
    DataSet d;
    d.json = "[";
    d.ion = "[";
    const char* families[] = {"serif", "sans_serif", "monospace", "cursive"};
    const char* weights[] = {"normal", "bold", "light"};
    for (int i = 0; i < 4000; i++) {
        char json[400], ion[400];
        std::snprintf(json, sizeof json,
                      "%s{\"name\":\"style_%d\",\"font_family\":\"%s\",\"font_weight\":\"%s\","
                      "\"font_size\":%d,\"line_height\":%d.25,\"bold\":%s,"
                      "\"margins\":[0,%d,0,%d],\"color\":%d}",
                      i ? "," : "", i, families[i % 4], weights[i % 3], 8 + i % 20, 1 + i % 2,
                      i % 2 ? "true" : "false", i % 7, i % 5,
                      static_cast<int>(static_cast<uint32_t>(i) * 2654435u % 16777216u));
        std::snprintf(ion, sizeof ion,
                      "%s{name:style_%d,font_family:%s,font_weight:%s,font_size:%d,"
                      "line_height:%d.25e0,bold:%s,margins:[0,%d,0,%d],color:%d}",
                      i ? "," : "", i, families[i % 4], weights[i % 3], 8 + i % 20, 1 + i % 2,
                      i % 2 ? "true" : "false", i % 7, i % 5,
                      static_cast<int>(static_cast<uint32_t>(i) * 2654435u % 16777216u));
        d.json += json;
        d.ion += ion;
    }
    d.json += "]";
    d.ion += "]";
    return d;
}

// A story: a list of paragraphs of running text with the odd escape.
DataSet story() {
    const std::string words =
        "As the ship left the harbour the river narrowed and the lamps of the town went by. "
        "She said \\\"never\\\" twice,\\nthen walked on along the river path. ";
    DataSet d;
    d.json = "[";
    for (int i = 0; i < 2500; i++) {
        if (i) d.json += ",";
        d.json += "\"";
        for (int k = 0; k < 3; k++) d.json += words;
        d.json += "\"";
    }
    d.json += "]";
    d.ion = d.json;
    return d;
}

DataSet int_list() {
    DataSet d;
    d.json = "[";
    uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < 200000; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        int64_t v = static_cast<int64_t>(x % 2000000000ULL) - 1000000000;
        if (i % 3 == 0) v %= 1000;
        if (i) d.json += ",";
        d.json += std::to_string(v);
    }
    d.json += "]";
    d.ion = d.json;
    return d;
}

// Values nested 400 deep, a hundred of them.
DataSet deep() {
    DataSet d;
    d.json = "[";
    for (int i = 0; i < 100; i++) {
        if (i) d.json += ",";
        for (int k = 0; k < 400; k++) d.json += k % 2 ? "{\"a\":" : "[";
        d.json += std::to_string(i);
        for (int k = 399; k >= 0; k--) d.json += k % 2 ? "}" : "]";
    }
    d.json += "]";
    d.ion = d.json;
    return d;
}

const DataSet& data(int which) {
    static const DataSet sets[] = {styles(), story(), int_list(), deep()};
    return sets[which];
}

const char* const kNames[] = {"styles", "story", "int_list", "deep"};

// A pull reader's walk: every value visited, every field name taken, every scalar read by its
// type. `Reader` is our reader, or the replay below, whose calls bear the same names.
template <typename Reader>
uint64_t walk(Reader* r, bool in_struct) {
    uint64_t sum = 0;
    for (;;) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r, &type) != ION_OK || type == tid_EOF) return sum;
        if (in_struct) {
            _ion_string name;
            ion_reader_get_field_name(r, &name);
            sum += static_cast<uint64_t>(name.length);
        }
        int is_null = 0;
        ion_reader_is_null(r, &is_null);
        if (is_null) continue;
        switch (type) {
            case tid_STRUCT:
            case tid_LIST:
            case tid_SEXP:
                ion_reader_step_in(r);
                sum += walk(r, type == tid_STRUCT);
                ion_reader_step_out(r);
                break;
            case tid_INT: {
                int64_t v = 0;
                ion_reader_read_int64(r, &v);
                sum += static_cast<uint64_t>(v);
                break;
            }
            case tid_FLOAT: {
                double v = 0;
                ion_reader_read_double(r, &v);
                sum += static_cast<uint64_t>(v);
                break;
            }
            case tid_DECIMAL: {
                decQuad q;
                ion_reader_read_decimal(r, &q);
                sum += 1;
                break;
            }
            case tid_BOOL: {
                int v = 0;
                ion_reader_read_bool(r, &v);
                sum += static_cast<uint64_t>(v);
                break;
            }
            case tid_STRING:
            case tid_SYMBOL: {
                _ion_string s;
                ion_reader_read_string(r, &s);
                sum += static_cast<uint64_t>(s.length);
                break;
            }
            default:
                break;
        }
    }
}

void ion_text(benchmark::State& state, bool json_spelling) {
    const DataSet& d = data(static_cast<int>(state.range(0)));
    const std::string& text = json_spelling ? d.json : d.ion;
    for (auto _ : state) {
        _ion_reader* r = nullptr;
        if (ion_reader_open_buffer(&r, text.data(), static_cast<int32_t>(text.size()), nullptr) !=
            ION_OK) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(walk(r, false));
        ion_reader_close(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetLabel(kNames[state.range(0)]);
}

void BM_IonTextReader_IonText(benchmark::State& state) {
    ion_text(state, false);
}
void BM_IonTextReader_Json(benchmark::State& state) {
    ion_text(state, true);
}

// Opens our reader over `text` and hands it to `use`. False: the open or `use` failed.
template <typename Use>
bool with_reader(const std::string& text, Use use) {
    _ion_reader* r = nullptr;
    if (ion_reader_open_buffer(&r, text.data(), static_cast<int32_t>(text.size()), nullptr) !=
        ION_OK) {
        return false;
    }
    const bool ok = use(r);
    ion_reader_close(r);
    return ok;
}

uint64_t walk_replay(const ReplayRecording& recording) {
    return replay_walk(recording, [](ReplayReader* r) { return walk(r, false); });
}

// Records what our reader meets in `text` for the replay, and checks that the replay's
// walk meets the same, or it would time another walk. False: it did not.
bool record_replay(const std::string& text, ReplayRecording* recording) {
    uint64_t expected = 0;
    const auto walk_ours = [&](_ion_reader* source) {
        expected = walk(source, false);
        return true;
    };
    const auto record = [&](_ion_reader* source) { return replay_record(source, recording); };
    if (!with_reader(text, walk_ours) || !with_reader(text, record)) return false;
    return walk_replay(*recording) == expected;
}

// The same walk over a reader that parses nothing, replaying what our reader met in the
// JSON spelling: the cost of the walk and its calls alone, below which no reader walked this
// way can go.
void BM_PullWalkFloor(benchmark::State& state) {
    const std::string& text = data(static_cast<int>(state.range(0))).json;
    ReplayRecording recording;
    if (!record_replay(text, &recording)) {
        state.SkipWithError("the replay walks otherwise");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(walk_replay(recording));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetLabel(kNames[state.range(0)]);
}

struct Handler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
    uint64_t sum = 0;
    bool Null() { return true; }
    bool Bool(bool b) {
        sum += b;
        return true;
    }
    bool Int(int i) {
        sum += static_cast<uint64_t>(i);
        return true;
    }
    bool Uint(unsigned u) {
        sum += u;
        return true;
    }
    bool Int64(int64_t i) {
        sum += static_cast<uint64_t>(i);
        return true;
    }
    bool Uint64(uint64_t u) {
        sum += u;
        return true;
    }
    bool Double(double d) {
        sum += static_cast<uint64_t>(d);
        return true;
    }
    bool String(const char*, rapidjson::SizeType length, bool) {
        sum += length;
        return true;
    }
    bool Key(const char*, rapidjson::SizeType length, bool) {
        sum += length;
        return true;
    }
    bool StartObject() { return true; }
    bool EndObject(rapidjson::SizeType) { return true; }
    bool StartArray() { return true; }
    bool EndArray(rapidjson::SizeType) { return true; }
};

// RapidJSON's SAX parse of `text`, its handler's sum in `sum`. False: the parse failed.
bool rapidjson_parse(const std::string& text, uint64_t* sum) {
    rapidjson::Reader reader;
    rapidjson::StringStream in(text.c_str());
    Handler handler;
    if (!reader.Parse(in, handler)) return false;
    *sum = handler.sum;
    return true;
}

void BM_RapidJsonSax(benchmark::State& state) {
    const std::string& text = data(static_cast<int>(state.range(0))).json;
    for (auto _ : state) {
        uint64_t sum = 0;
        if (!rapidjson_parse(text, &sum)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetLabel(kNames[state.range(0)]);
}

// Our reader (JSON spelling), RapidJSON and the floor, one traversal each in turn within every
// iteration: the counters give the medians of the per-iteration ratios and times
// (microseconds).
void BM_InTurn(benchmark::State& state) {
    const std::string& text = data(static_cast<int>(state.range(0))).json;
    ReplayRecording recording;
    if (!record_replay(text, &recording)) {
        state.SkipWithError("the replay walks otherwise");
        return;
    }
    bool ok = true;
    const auto run_ours = [&] {
        ok &= with_reader(text, [](_ion_reader* r) {
            benchmark::DoNotOptimize(walk(r, false));
            return true;
        });
    };
    const auto run_theirs = [&] {
        uint64_t sum = 0;
        ok &= rapidjson_parse(text, &sum);
        benchmark::DoNotOptimize(sum);
    };
    const auto run_floor = [&] { benchmark::DoNotOptimize(walk_replay(recording)); };
    const auto times = in_turn::run(state, {run_ours, run_theirs, run_floor});
    if (!ok) {
        state.SkipWithError("a side failed");
        return;
    }
    const std::vector<double>& ours = times[0];
    const std::vector<double>& theirs = times[1];
    const std::vector<double>& floor = times[2];
    state.counters["ours/RJ"] = in_turn::ratio(ours, theirs);
    state.counters["floor/RJ"] = in_turn::ratio(floor, theirs);
    state.counters["ours_us"] = in_turn::median(ours);
    state.counters["RJ_us"] = in_turn::median(theirs);
    state.counters["floor_us"] = in_turn::median(floor);
    state.SetLabel(kNames[state.range(0)]);
}

void BM_ByteSumCeiling(benchmark::State& state) {
    const std::string& text = data(static_cast<int>(state.range(0))).json;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (unsigned char c : text) sum += c;  // independent adds: a read ceiling
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(BM_IonTextReader_IonText)->DenseRange(0, 3);
BENCHMARK(BM_IonTextReader_Json)->DenseRange(0, 3);
BENCHMARK(BM_RapidJsonSax)->DenseRange(0, 3);
BENCHMARK(BM_ByteSumCeiling)->DenseRange(0, 3);
BENCHMARK(BM_PullWalkFloor)->DenseRange(0, 3);
BENCHMARK(BM_InTurn)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
