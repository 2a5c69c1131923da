// Binary writer throughput against the MessagePack packer on equivalent data: style-like
// structs with symbol fields, a long-text story, a large int list and deep nesting. Each
// benchmark reports the bytes it produced per second; the time ratio of the two on the same
// data is the comparison.
//
// What each side does per iteration: the Ion side opens a writer over a caller's buffer,
// builds a fresh local symbol table for the document (every field name, symbol value and
// annotation becomes an id; written by id, the field names skip that), buffers the values,
// and at flush writes the version marker, the table and the values with every container's
// length in front of it. The MessagePack side appends to one reused growing buffer; its
// strings are copied as they are and its containers carry counts given up front.
//
// Both sides end each iteration with a complete document in memory. The Ion side also pays,
// every iteration, for opening and closing its writer (the writer, the symbol table and the
// name cache are allocated afresh) and for copying the values behind the table at flush; the
// MessagePack side writes every field name as a string in every struct, which the Ion side
// does only for its table.
//
// Content: BM_IonWriteStyles and BM_IonWriteStylesById tag every struct with a "style"
// annotation, which BM_MsgpackPackStyles does not carry. The matched pairs hold the same
// content on both sides: BM_IonWriteStylesByIdUntagged (no annotation) against
// BM_MsgpackPackStyles, and BM_IonWriteStylesById against BM_MsgpackPackStylesTagged, where
// each struct is the second item of a two-item array whose first is the string "style", the
// way a MessagePack user carries a type tag.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstring>
#include <string>
#include <vector>

#include "ion_writer.h"
#include "support/in_turn.h"

namespace {

constexpr int kStyles = 2000;
constexpr int kParagraphs = 300;
constexpr int kInts = 100000;
constexpr int kNestDepth = 200;
constexpr int kNestRepeats = 50;
constexpr int32_t kOutput = 8 << 20;

_ion_string text(const std::string& s) {
    _ion_string out;
    out.length = static_cast<int32_t>(s.size());
    out.value = reinterpret_cast<uint8_t*>(const_cast<char*>(s.data()));
    return out;
}

struct Style {
    std::string name;
    int64_t font_size;
    std::string family;
    double margin;
    std::string align;
    bool bold;
};

const std::vector<Style>& styles() {
    static const std::vector<Style> data = [] {
        std::vector<Style> v;
        const char* families[] = {"serif", "sans-serif", "monospace"};
        const char* aligns[] = {"justify", "left", "center", "right"};
        for (int i = 0; i < kStyles; i++) {
            v.push_back({"style_" + std::to_string(i % 400), 8 + i % 30, families[i % 3],
                         0.25 * (i % 9), aligns[i % 4], i % 5 == 0});
        }
        return v;
    }();
    return data;
}

const std::vector<std::string>& story() {
    static const std::vector<std::string> data = [] {
        std::vector<std::string> v;
        const std::string words =
            "As the ship left the harbour the river narrowed and the lamps of the town went by. "
            "Caf\xC3\xA9 au lait, na\xC3\xAFve r\xC3\xA9sum\xC3\xA9s and other words went by. ";
        for (int i = 0; i < kParagraphs; i++) {
            std::string p;
            while (p.size() < 600 + static_cast<size_t>(i % 7) * 200) p += words;
            v.push_back(p);
        }
        return v;
    }();
    return data;
}

const std::vector<int64_t>& ints() {
    static const std::vector<int64_t> data = [] {
        std::vector<int64_t> v;
        uint64_t x = 88172645463325252ull;
        for (int i = 0; i < kInts; i++) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            int shift = static_cast<int>(x % 48);
            int64_t value = static_cast<int64_t>(x >> (16 + shift));
            v.push_back(i % 3 == 0 ? -value : value);
        }
        return v;
    }();
    return data;
}

// ---- Ion ----

void ion_styles(_ion_writer* w) {
    static const std::string keys[] = {"style_name", "font_size",      "font_family",
                                       "margin_top", "text_alignment", "bold"};
    _ion_string k[6];
    for (int i = 0; i < 6; i++) k[i] = text(keys[i]);
    static const std::string annotation = "style";
    _ion_string ann = text(annotation);
    ion_writer_start_container(w, tid_LIST);
    for (const Style& s : styles()) {
        ion_writer_add_annotation(w, &ann);
        ion_writer_start_container(w, tid_STRUCT);
        _ion_string v = text(s.name);
        ion_writer_write_field_name(w, &k[0]);
        ion_writer_write_symbol(w, &v);
        ion_writer_write_field_name(w, &k[1]);
        ion_writer_write_int64(w, s.font_size);
        v = text(s.family);
        ion_writer_write_field_name(w, &k[2]);
        ion_writer_write_symbol(w, &v);
        ion_writer_write_field_name(w, &k[3]);
        ion_writer_write_double(w, s.margin);
        v = text(s.align);
        ion_writer_write_field_name(w, &k[4]);
        ion_writer_write_symbol(w, &v);
        ion_writer_write_field_name(w, &k[5]);
        ion_writer_write_bool(w, s.bold);
        ion_writer_finish_container(w);
    }
    ion_writer_finish_container(w);
}

// The same structs with their field names written by id: the ids are made once per document.
void write_styles_by_id(_ion_writer* w, bool tagged) {
    static const std::string keys[] = {"style_name", "font_size",      "font_family",
                                       "margin_top", "text_alignment", "bold"};
    int32_t k[6];
    for (int i = 0; i < 6; i++) {
        _ion_string name = text(keys[i]);
        ion_writer_make_symbol(w, &name, &k[i]);
    }
    static const std::string annotation = "style";
    _ion_string ann = text(annotation);
    ion_writer_start_container(w, tid_LIST);
    for (const Style& s : styles()) {
        if (tagged) ion_writer_add_annotation(w, &ann);
        ion_writer_start_container(w, tid_STRUCT);
        _ion_string v = text(s.name);
        ion_writer_write_field_sid(w, k[0]);
        ion_writer_write_symbol(w, &v);
        ion_writer_write_field_sid(w, k[1]);
        ion_writer_write_int64(w, s.font_size);
        v = text(s.family);
        ion_writer_write_field_sid(w, k[2]);
        ion_writer_write_symbol(w, &v);
        ion_writer_write_field_sid(w, k[3]);
        ion_writer_write_double(w, s.margin);
        v = text(s.align);
        ion_writer_write_field_sid(w, k[4]);
        ion_writer_write_symbol(w, &v);
        ion_writer_write_field_sid(w, k[5]);
        ion_writer_write_bool(w, s.bold);
        ion_writer_finish_container(w);
    }
    ion_writer_finish_container(w);
}

void ion_styles_by_id(_ion_writer* w) {
    write_styles_by_id(w, true);
}

void ion_styles_by_id_untagged(_ion_writer* w) {
    write_styles_by_id(w, false);
}

void ion_story(_ion_writer* w) {
    ion_writer_start_container(w, tid_LIST);
    for (const std::string& p : story()) {
        _ion_string s = text(p);
        ion_writer_write_string(w, &s);
    }
    ion_writer_finish_container(w);
}

void ion_ints(_ion_writer* w) {
    ion_writer_start_container(w, tid_LIST);
    for (int64_t v : ints()) ion_writer_write_int64(w, v);
    ion_writer_finish_container(w);
}

void ion_nesting(_ion_writer* w) {
    for (int r = 0; r < kNestRepeats; r++) {
        for (int d = 0; d < kNestDepth; d++) {
            ion_writer_start_container(w, tid_LIST);
            ion_writer_write_int64(w, d);
        }
        for (int d = 0; d < kNestDepth; d++) ion_writer_finish_container(w);
    }
}

// One document written by `body` into `buffer`: the bytes written, or -1 when the writer
// failed.
int32_t write_ion(std::vector<uint8_t>& buffer, void (*body)(_ion_writer*)) {
    _ion_writer_options options{};
    options.binary_output = 1;
    _ion_writer* w = nullptr;
    if (ion_writer_open_buffer(&w, buffer.data(), kOutput, &options) != ION_OK) return -1;
    body(w);
    int32_t written = 0;
    const bool flushed = ion_writer_flush(w, &written) == ION_OK;
    ion_writer_close(w);
    benchmark::DoNotOptimize(buffer.data());
    return flushed ? written : -1;
}

void run_ion(benchmark::State& state, void (*body)(_ion_writer*)) {
    std::vector<uint8_t> buffer(kOutput);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int32_t written = write_ion(buffer, body);
        if (written < 0) {
            state.SkipWithError("the writer failed");
            return;
        }
        bytes += written;
    }
    state.SetBytesProcessed(bytes);
}

// ---- MessagePack ----

void pack_str(msgpack_packer* pk, const std::string& s) {
    msgpack_pack_str(pk, s.size());
    msgpack_pack_str_body(pk, s.data(), s.size());
}

void write_packed_styles(msgpack_packer* pk, bool tagged) {
    static const std::string keys[] = {"style_name", "font_size",      "font_family",
                                       "margin_top", "text_alignment", "bold"};
    static const std::string tag = "style";
    msgpack_pack_array(pk, styles().size());
    for (const Style& s : styles()) {
        if (tagged) {
            msgpack_pack_array(pk, 2);
            pack_str(pk, tag);
        }
        msgpack_pack_map(pk, 6);
        pack_str(pk, keys[0]);
        pack_str(pk, s.name);
        pack_str(pk, keys[1]);
        msgpack_pack_int64(pk, s.font_size);
        pack_str(pk, keys[2]);
        pack_str(pk, s.family);
        pack_str(pk, keys[3]);
        msgpack_pack_double(pk, s.margin);
        pack_str(pk, keys[4]);
        pack_str(pk, s.align);
        pack_str(pk, keys[5]);
        if (s.bold) {
            msgpack_pack_true(pk);
        } else {
            msgpack_pack_false(pk);
        }
    }
}

void pack_styles(msgpack_packer* pk) {
    write_packed_styles(pk, false);
}

void pack_styles_tagged(msgpack_packer* pk) {
    write_packed_styles(pk, true);
}

void pack_story(msgpack_packer* pk) {
    msgpack_pack_array(pk, story().size());
    for (const std::string& p : story()) pack_str(pk, p);
}

void pack_ints(msgpack_packer* pk) {
    msgpack_pack_array(pk, ints().size());
    for (int64_t v : ints()) msgpack_pack_int64(pk, v);
}

void pack_nesting(msgpack_packer* pk) {
    for (int r = 0; r < kNestRepeats; r++) {
        for (int d = 0; d < kNestDepth; d++) {
            msgpack_pack_array(pk, d + 1 < kNestDepth ? 2 : 1);
            msgpack_pack_int64(pk, d);
        }
    }
}

// One document packed by `body` into `sbuf`, cleared first: the bytes packed.
size_t pack_msgpack(msgpack_sbuffer* sbuf, void (*body)(msgpack_packer*)) {
    msgpack_sbuffer_clear(sbuf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, sbuf, msgpack_sbuffer_write);
    body(&pk);
    benchmark::DoNotOptimize(sbuf->data);
    return sbuf->size;
}

void run_msgpack(benchmark::State& state, void (*body)(msgpack_packer*)) {
    int64_t bytes = 0;
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    for (auto _ : state) bytes += static_cast<int64_t>(pack_msgpack(&sbuf, body));
    msgpack_sbuffer_destroy(&sbuf);
    state.SetBytesProcessed(bytes);
}

void BM_IonWriteStyles(benchmark::State& s) {
    run_ion(s, ion_styles);
}
void BM_IonWriteStylesById(benchmark::State& s) {
    run_ion(s, ion_styles_by_id);
}
void BM_IonWriteStylesByIdUntagged(benchmark::State& s) {
    run_ion(s, ion_styles_by_id_untagged);
}
void BM_MsgpackPackStyles(benchmark::State& s) {
    run_msgpack(s, pack_styles);
}
void BM_MsgpackPackStylesTagged(benchmark::State& s) {
    run_msgpack(s, pack_styles_tagged);
}
void BM_IonWriteStory(benchmark::State& s) {
    run_ion(s, ion_story);
}
void BM_MsgpackPackStory(benchmark::State& s) {
    run_msgpack(s, pack_story);
}
void BM_IonWriteInts(benchmark::State& s) {
    run_ion(s, ion_ints);
}
void BM_MsgpackPackInts(benchmark::State& s) {
    run_msgpack(s, pack_ints);
}
void BM_IonWriteNesting(benchmark::State& s) {
    run_ion(s, ion_nesting);
}
void BM_MsgpackPackNesting(benchmark::State& s) {
    run_msgpack(s, pack_nesting);
}

BENCHMARK(BM_IonWriteStyles);
BENCHMARK(BM_IonWriteStylesById);
BENCHMARK(BM_MsgpackPackStyles);
BENCHMARK(BM_IonWriteStylesByIdUntagged);
BENCHMARK(BM_MsgpackPackStylesTagged);
BENCHMARK(BM_IonWriteStory);
BENCHMARK(BM_MsgpackPackStory);
BENCHMARK(BM_IonWriteInts);
BENCHMARK(BM_MsgpackPackInts);
BENCHMARK(BM_IonWriteNesting);
BENCHMARK(BM_MsgpackPackNesting);

// The styles, written in turn within every iteration: by id and by name against the packer
// with the same content (each struct tagged), and by id untagged against the packer untagged.
// The counters give the medians of the per-iteration ratios and times (microseconds).
void BM_InTurn(benchmark::State& state) {
    std::vector<uint8_t> buffer(kOutput);
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    bool ok = true;
    const auto ion = [&](void (*body)(_ion_writer*)) {
        return [&ok, &buffer, body] { ok &= write_ion(buffer, body) >= 0; };
    };
    const auto packer = [&](void (*body)(msgpack_packer*)) {
        return [&sbuf, body] { pack_msgpack(&sbuf, body); };
    };
    const auto times =
        in_turn::run(state, {ion(ion_styles_by_id), ion(ion_styles), packer(pack_styles_tagged),
                             ion(ion_styles_by_id_untagged), packer(pack_styles)});
    msgpack_sbuffer_destroy(&sbuf);
    if (!ok) {
        state.SkipWithError("the writer failed");
        return;
    }
    state.counters["by_id/msgpack"] = in_turn::ratio(times[0], times[2]);
    state.counters["by_name/msgpack"] = in_turn::ratio(times[1], times[2]);
    state.counters["by_id_untagged/msgpack"] = in_turn::ratio(times[3], times[4]);
    state.counters["by_id_us"] = in_turn::median(times[0]);
    state.counters["by_name_us"] = in_turn::median(times[1]);
    state.counters["msgpack_us"] = in_turn::median(times[2]);
}
BENCHMARK(BM_InTurn);

}  // namespace

BENCHMARK_MAIN();
