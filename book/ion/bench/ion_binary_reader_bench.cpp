// Full traversal of the same data by our binary reader and by msgpack-c over an equivalent
// MessagePack encoding, with a plain read-and-checksum pass over the Ion bytes as the ceiling,
// the same walk over a reader that replays recorded events as the floor of the calls
// themselves, and the three timed in turn within one benchmark.
// The data: style-like structs with symbol fields, a long-text story, a large int list and
// nested lists (in chains no deeper than msgpack-c's unpacker accepts, so that both sides
// read all of it).
// What each side materialises: our reader streams, handing out each value as it is reached
// (strings point into the input once their UTF-8 is checked, integers and symbol ids are
// decoded to machine words), the common cases of its calls inline in the walk as in any C++
// caller's; msgpack's C++ streaming parser with a visitor streams too, handing each value to
// the visitor as it is reached (strings point into the input unchecked, integers decoded),
// and is the comparison the aims name; msgpack-c's unpacker, which builds the whole input into
// a tree of objects in its zone (strings point into the input too) that the walk then visits,
// is kept beside it. All walks touch every value and add up the same sum; before timing, each
// side's walk is checked to succeed and to meet the same content.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "support/in_turn.h"
#include "support/msgpack_visit.h"
#include "support/replay_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A minimal Ion binary encoder for the fixture (length-prefixed values).
void put_var_uint(Bytes& out, uint64_t n) {
    uint8_t tmp[10];
    int i = 0;
    tmp[i++] = static_cast<uint8_t>(0x80 | (n & 0x7F));
    for (n >>= 7; n > 0; n >>= 7) tmp[i++] = static_cast<uint8_t>(n & 0x7F);
    while (i > 0) out.push_back(tmp[--i]);
}

Bytes ion_value(int tid, const Bytes& body) {
    Bytes out;
    if (body.size() < 14) {
        out.push_back(static_cast<uint8_t>(tid << 4 | body.size()));
    } else {
        out.push_back(static_cast<uint8_t>(tid << 4 | 14));
        put_var_uint(out, body.size());
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes ion_uint_body(uint64_t v) {
    Bytes b;
    for (; v > 0; v >>= 8) b.insert(b.begin(), static_cast<uint8_t>(v & 0xFF));
    return b;
}

Bytes ion_int(int64_t v) {
    return ion_value(v < 0 ? 3 : 2, ion_uint_body(v < 0 ? 0 - static_cast<uint64_t>(v) : v));
}
Bytes ion_symbol(uint32_t sid) {
    return ion_value(7, ion_uint_body(sid));
}
Bytes ion_string(const std::string& s) {
    return ion_value(8, Bytes(s.begin(), s.end()));
}
void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
void append_field(Bytes& out, uint32_t sid, const Bytes& v) {
    put_var_uint(out, sid);
    append(out, v);
}

// Symbols 10.. of the local table: field names first, then style names.
const char* const kFieldNames[] = {"style_name", "font_size", "color", "font_family", "weight"};
constexpr int kStyleNames = 50;
constexpr int kStyles = 2000, kParagraphs = 500, kInts = 100000;
// msgpack-c's unpacker stops at 32 levels of nesting: 8 chains of 25 levels.
constexpr int kChains = 8, kChainDepth = 25;

std::string paragraph(int i) {
    std::string p = "Chapter " + std::to_string(i) + ": ";
    while (p.size() < 200) p += "the quick brown fox jumps over the lazy dog, ";
    return p;
}

Bytes make_ion() {
    Bytes symbols;
    for (const char* f : kFieldNames) append(symbols, ion_string(f));
    for (int i = 0; i < kStyleNames; i++) append(symbols, ion_string("style_" + std::to_string(i)));
    Bytes table_fields;
    append_field(table_fields, 7, ion_value(11, symbols));
    Bytes wrapper = {0x81, 0x83};
    append(wrapper, ion_value(13, table_fields));
    Bytes out = {0xE0, 0x01, 0x00, 0xEA};
    append(out, ion_value(14, wrapper));

    Bytes styles;
    for (int i = 0; i < kStyles; i++) {
        Bytes s;
        append_field(s, 10, ion_symbol(15 + i % kStyleNames));
        append_field(s, 11, ion_int(8 + i % 30));
        append_field(s, 12, ion_int(0x102030 * (i % 7)));
        append_field(s, 13, ion_string(i % 2 ? "serif" : "sans-serif"));
        append_field(s, 14, ion_int(i % 9 * 100));
        append(styles, ion_value(13, s));
    }
    append(out, ion_value(11, styles));
    Bytes story;
    for (int i = 0; i < kParagraphs; i++) append(story, ion_string(paragraph(i)));
    append(out, ion_value(11, story));
    Bytes ints;
    for (int i = 0; i < kInts; i++)
        append(ints, ion_int((i % 2 ? -1 : 1) * (int64_t(i) * 7919 % 100000000)));
    append(out, ion_value(11, ints));
    for (int c = 0; c < kChains; c++) {
        Bytes nested = ion_int(42);
        for (int d = 0; d < kChainDepth; d++) {
            Bytes level = ion_int(c * kChainDepth + d);
            append(level, nested);
            nested = ion_value(11, level);
        }
        append(out, nested);
    }
    return out;
}

// The same data as MessagePack: maps keyed by field name, symbols as strings.
Bytes make_msgpack() {
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
    auto pack_str = [&pk](const std::string& s) {
        msgpack_pack_str(&pk, s.size());
        msgpack_pack_str_body(&pk, s.data(), s.size());
    };
    msgpack_pack_array(&pk, 3 + kChains);
    msgpack_pack_array(&pk, kStyles);
    for (int i = 0; i < kStyles; i++) {
        msgpack_pack_map(&pk, 5);
        pack_str(kFieldNames[0]);
        pack_str("style_" + std::to_string(i % kStyleNames));
        pack_str(kFieldNames[1]);
        msgpack_pack_int64(&pk, 8 + i % 30);
        pack_str(kFieldNames[2]);
        msgpack_pack_int64(&pk, 0x102030 * (i % 7));
        pack_str(kFieldNames[3]);
        pack_str(i % 2 ? "serif" : "sans-serif");
        pack_str(kFieldNames[4]);
        msgpack_pack_int64(&pk, i % 9 * 100);
    }
    msgpack_pack_array(&pk, kParagraphs);
    for (int i = 0; i < kParagraphs; i++) pack_str(paragraph(i));
    msgpack_pack_array(&pk, kInts);
    for (int i = 0; i < kInts; i++)
        msgpack_pack_int64(&pk, (i % 2 ? -1 : 1) * (int64_t(i) * 7919 % 100000000));
    for (int c = 0; c < kChains; c++) {
        for (int d = kChainDepth - 1; d >= 0; d--) {
            msgpack_pack_array(&pk, 2);
            msgpack_pack_int64(&pk, c * kChainDepth + d);
        }
        msgpack_pack_int64(&pk, 42);
    }
    Bytes out(sbuf.data, sbuf.data + sbuf.size);
    msgpack_sbuffer_destroy(&sbuf);
    return out;
}

const Bytes& ion_data() {
    static const Bytes data = make_ion();
    return data;
}

const Bytes& msgpack_data() {
    static const Bytes data = make_msgpack();
    return data;
}

// Field ids are asked for inside structs, as the msgpack walk reads keys in maps only.
// `Reader` is our reader, or the replay below, whose calls bear the same names.
template <typename Reader>
uint64_t walk_ion(Reader* r, bool in_struct) {
    uint64_t sum = 0;
    for (;;) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r, &type) != ION_OK) return 0;
        if (type == tid_EOF) return sum;
        if (in_struct) {
            int32_t field = 0;
            ion_reader_get_field_sid(r, &field);
            sum += static_cast<uint32_t>(field);
        }
        switch (type) {
            case tid_LIST:
            case tid_SEXP:
            case tid_STRUCT:
                ion_reader_step_in(r);
                sum += walk_ion(r, type == tid_STRUCT);
                ion_reader_step_out(r);
                break;
            case tid_INT: {
                int64_t v = 0;
                ion_reader_read_int64(r, &v);
                sum += static_cast<uint64_t>(v);
                break;
            }
            case tid_SYMBOL: {
                int32_t sid = 0;
                ion_reader_read_symbol_sid(r, &sid);
                sum += static_cast<uint32_t>(sid);
                break;
            }
            case tid_STRING: {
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

uint64_t walk_msgpack(const msgpack_object& o) {
    switch (o.type) {
        case MSGPACK_OBJECT_POSITIVE_INTEGER:
            return o.via.u64;
        case MSGPACK_OBJECT_NEGATIVE_INTEGER:
            return static_cast<uint64_t>(o.via.i64);
        case MSGPACK_OBJECT_STR:
            return o.via.str.size;
        case MSGPACK_OBJECT_ARRAY: {
            uint64_t sum = 0;
            for (uint32_t i = 0; i < o.via.array.size; i++) sum += walk_msgpack(o.via.array.ptr[i]);
            return sum;
        }
        case MSGPACK_OBJECT_MAP: {
            uint64_t sum = 0;
            for (uint32_t i = 0; i < o.via.map.size; i++) {
                sum += o.via.map.ptr[i].key.via.str.size + walk_msgpack(o.via.map.ptr[i].val);
            }
            return sum;
        }
        default:
            return 0;
    }
}

// Values a full traversal meets, for the check that both sides read the same content;
// -1 when the reader reports an error.
int64_t count_ion(_ion_reader* r) {
    int64_t count = 0;
    for (;;) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r, &type) != ION_OK) return -1;
        if (type == tid_EOF) return count;
        count++;
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            if (ion_reader_step_in(r) != ION_OK) return -1;
            int64_t inner = count_ion(r);
            if (inner < 0 || ion_reader_step_out(r) != ION_OK) return -1;
            count += inner;
        }
    }
}

int64_t count_ion_values() {
    const Bytes& data = ion_data();
    _ion_reader* r = nullptr;
    if (ion_reader_open_buffer(&r, reinterpret_cast<const char*>(data.data()),
                               static_cast<int32_t>(data.size()), nullptr) != ION_OK) {
        return -1;
    }
    int64_t count = count_ion(r);
    ion_reader_close(r);
    return count;
}

// Map keys are field names, not values, as on the Ion side.
int64_t count_msgpack(const msgpack_object& o) {
    int64_t count = 1;
    if (o.type == MSGPACK_OBJECT_ARRAY) {
        for (uint32_t i = 0; i < o.via.array.size; i++) count += count_msgpack(o.via.array.ptr[i]);
    } else if (o.type == MSGPACK_OBJECT_MAP) {
        for (uint32_t i = 0; i < o.via.map.size; i++) count += count_msgpack(o.via.map.ptr[i].val);
    }
    return count;
}

// The outer array has no counterpart on the Ion side, whose values stand at the top level.
int64_t count_msgpack_values() {
    const Bytes& data = msgpack_data();
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t offset = 0;
    int64_t count = -1;
    if (msgpack_unpack_next(&result, reinterpret_cast<const char*>(data.data()), data.size(),
                            &offset) == MSGPACK_UNPACK_SUCCESS &&
        offset == data.size()) {
        count = count_msgpack(result.data) - 1;
    }
    msgpack_unpacked_destroy(&result);
    return count;
}

bool same_content(benchmark::State& state) {
    int64_t ion = count_ion_values(), msgpack = count_msgpack_values();
    if (ion >= 0 && ion == msgpack) return true;
    state.SkipWithError(
        ("values read: Ion " + std::to_string(ion) + ", msgpack " + std::to_string(msgpack))
            .c_str());
    return false;
}

uint64_t read_ion(const Bytes& data) {
    _ion_reader* r = nullptr;
    ion_reader_open_buffer(&r, reinterpret_cast<const char*>(data.data()),
                           static_cast<int32_t>(data.size()), nullptr);
    const uint64_t sum = walk_ion(r, false);
    ion_reader_close(r);
    return sum;
}

void BM_IonBinaryReader(benchmark::State& state) {
    const Bytes& data = ion_data();
    if (!same_content(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(read_ion(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_IonBinaryReader);

uint64_t unpack_msgpack(const Bytes& data) {
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t offset = 0;
    uint64_t sum = 0;
    while (msgpack_unpack_next(&result, reinterpret_cast<const char*>(data.data()), data.size(),
                               &offset) == MSGPACK_UNPACK_SUCCESS) {
        sum += walk_msgpack(result.data);
    }
    msgpack_unpacked_destroy(&result);
    return sum;
}

// The sum of the streaming visit, or UINT64_MAX when the parser stops before the end: built
// apart, or in this unit.
uint64_t visit_msgpack(const Bytes& data) {
    return msgpack_visit_sum(data.data(), data.size());
}
uint64_t visit_msgpack_here(const Bytes& data) {
    return msgpack_visit_sum_here(data.data(), data.size());
}

bool same_visit(benchmark::State& state) {
    const uint64_t tree = unpack_msgpack(msgpack_data());
    if (visit_msgpack(msgpack_data()) == tree && visit_msgpack_here(msgpack_data()) == tree) {
        return true;
    }
    state.SkipWithError("the streaming visit adds up otherwise than the tree walk");
    return false;
}

void BM_MsgpackVisit(benchmark::State& state) {
    const Bytes& data = msgpack_data();
    if (!same_content(state) || !same_visit(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(visit_msgpack(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_MsgpackVisit);

void BM_MsgpackUnpack(benchmark::State& state) {
    const Bytes& data = msgpack_data();
    if (!same_content(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(unpack_msgpack(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_MsgpackUnpack);

void BM_ChecksumCeiling(benchmark::State& state) {
    const Bytes& data = ion_data();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint8_t b : data) sum += b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ChecksumCeiling);

uint64_t walk_replay(const ReplayRecording& recording) {
    return replay_walk(recording, [](ReplayReader* r) { return walk_ion(r, false); });
}

// Records what our reader meets in `data` for the replay, and checks that the replay's walk
// meets the same, or it would time another walk. False: it did not.
bool record_replay(const Bytes& data, ReplayRecording* recording) {
    _ion_reader* r = nullptr;
    if (ion_reader_open_buffer(&r, reinterpret_cast<const char*>(data.data()),
                               static_cast<int32_t>(data.size()), nullptr) != ION_OK) {
        return false;
    }
    const bool recorded = replay_record_ids(r, recording);
    ion_reader_close(r);
    return recorded && walk_replay(*recording) == read_ion(data);
}

// The same walk over a reader that parses nothing, replaying what our reader met: the cost
// of the walk and its calls alone, below which no reader whose calls stay calls can go (ours,
// whose common cases are inline, can).
void BM_PullWalkFloor(benchmark::State& state) {
    ReplayRecording recording;
    if (!record_replay(ion_data(), &recording)) {
        state.SkipWithError("the replay walks otherwise");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(walk_replay(recording));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ion_data().size()));
}
BENCHMARK(BM_PullWalkFloor);

// Our reader, msgpack's streaming visit in both builds, msgpack-c's unpacker and the floor, one
// traversal each in turn within every iteration: the counters give the medians of the
// per-iteration ratios and times (microseconds); "visit" is the faster build's time in each
// iteration.
void BM_InTurn(benchmark::State& state) {
    const Bytes& ion = ion_data();
    const Bytes& msgpack = msgpack_data();
    ReplayRecording recording;
    if (!same_content(state) || !same_visit(state)) return;
    if (!record_replay(ion, &recording)) {
        state.SkipWithError("the replay walks otherwise");
        return;
    }
    const auto times =
        in_turn::run(state, {[&] { benchmark::DoNotOptimize(read_ion(ion)); },
                             [&] { benchmark::DoNotOptimize(visit_msgpack(msgpack)); },
                             [&] { benchmark::DoNotOptimize(unpack_msgpack(msgpack)); },
                             [&] { benchmark::DoNotOptimize(walk_replay(recording)); },
                             [&] { benchmark::DoNotOptimize(visit_msgpack_here(msgpack)); }});
    std::vector<double> visit(times[1].size());
    for (size_t i = 0; i < visit.size(); i++) visit[i] = std::min(times[1][i], times[4][i]);
    state.counters["ours/visit"] = in_turn::ratio(times[0], visit);
    state.counters["ours/unpack"] = in_turn::ratio(times[0], times[2]);
    state.counters["floor/visit"] = in_turn::ratio(times[3], visit);
    state.counters["ours_us"] = in_turn::median(times[0]);
    state.counters["visit_us"] = in_turn::median(visit);
    state.counters["visit_apart_us"] = in_turn::median(times[1]);
    state.counters["visit_here_us"] = in_turn::median(times[4]);
    state.counters["unpack_us"] = in_turn::median(times[2]);
    state.counters["floor_us"] = in_turn::median(times[3]);
}
BENCHMARK(BM_InTurn);

}  // namespace

BENCHMARK_MAIN();
