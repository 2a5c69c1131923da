// A reader that parses nothing: it hands back the events recorded from a walk of one of our
// readers, through calls of the same shape as the reader's (arguments checked, a kind tag and
// the state checked, answers written through the caller's pointers). The benchmark's walk
// over it costs what the walk and its calls cost with no reading at all: the least any
// reader walked that way can take. Its calls are overloads of ours, by the same names.
#ifndef ION_BENCH_REPLAY_READER_H
#define ION_BENCH_REPLAY_READER_H

#include <cstdint>
#include <vector>

#include "decquad.h"
#include "ion_reader.h"

// One answer of next, with what the walk then asks of the value.
struct ReplayEvent {
    ION_TYPE type;
    union {
        int32_t name_length;  // the walk by names
        int32_t field_sid;    // the walk by ids
    };
    int32_t is_null;
    int32_t index;  // a decimal's place in ReplayRecording::decimals
    union {
        int64_t integer;  // also a bool, a string's length and a symbol's id
        double real;
    };
};

struct ReplayRecording {
    std::vector<ReplayEvent> events;
    std::vector<decQuad> decimals;
    std::vector<uint8_t> text;  // as long as the longest name or string: what they point into
};

struct ReplayReader;

// Records what a walk of `reader` meets, every value and every container's end. False: the
// reader gave an error. The walk by names takes field names and reads symbols as text; the
// walk by ids takes field ids and symbol ids.
bool replay_record(_ion_reader* reader, ReplayRecording* out);
bool replay_record_ids(_ion_reader* reader, ReplayRecording* out);

// A reader over a recording, which must outlive it.
ion_error_code replay_open(ReplayReader** reader, const ReplayRecording* recording);
ion_error_code replay_close(ReplayReader* reader);

// Opens a reader over `recording`, hands it to `walk`, closes it: what the walk gave.
template <typename Walk>
uint64_t replay_walk(const ReplayRecording& recording, Walk walk) {
    ReplayReader* reader = nullptr;
    replay_open(&reader, &recording);
    const uint64_t sum = walk(reader);
    replay_close(reader);
    return sum;
}

// The reader's calls, by the names of ours, so that one walk serves both.
ion_error_code ion_reader_next(ReplayReader* reader, ION_TYPE* type);
ion_error_code ion_reader_get_field_name(ReplayReader* reader, _ion_string* name);
ion_error_code ion_reader_is_null(ReplayReader* reader, int* is_null);
ion_error_code ion_reader_step_in(ReplayReader* reader);
ion_error_code ion_reader_step_out(ReplayReader* reader);
ion_error_code ion_reader_read_int64(ReplayReader* reader, int64_t* value);
ion_error_code ion_reader_read_double(ReplayReader* reader, double* value);
ion_error_code ion_reader_read_decimal(ReplayReader* reader, decQuad* value);
ion_error_code ion_reader_read_bool(ReplayReader* reader, int* value);
ion_error_code ion_reader_read_string(ReplayReader* reader, _ion_string* value);
ion_error_code ion_reader_get_field_sid(ReplayReader* reader, int32_t* sid);
ion_error_code ion_reader_read_symbol_sid(ReplayReader* reader, int32_t* sid);

#endif
