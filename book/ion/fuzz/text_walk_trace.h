// A trace of every event a walk over an Ion reader sees (type, nullness, field name,
// annotations, value, result code, position, line, column and value offset), with values read,
// passed over or left early by a fixed pattern, so that two ways of reading one input can be
// compared event by event.
#ifndef ION_FUZZ_TEXT_WALK_TRACE_H
#define ION_FUZZ_TEXT_WALK_TRACE_H

#include <cstdint>
#include <cstring>
#include <string>

#include "ion_reader.h"

namespace ionfuzz {

// A container met at this depth is passed over instead of entered.
inline constexpr int kMaxDepth = 32;
// Caps the values of a whole walk, since the step counter is shared by all levels.
inline constexpr int kMaxSteps = 4000;

// A missing string leaves a mark and an empty one leaves nothing, so the two stay distinct in the
// trace.
inline void add(std::string* out, const _ion_string& s) {
    if (s.value == nullptr) {
        *out += "<none>";
    } else {
        out->append(reinterpret_cast<const char*>(s.value), static_cast<size_t>(s.length));
    }
}

inline void add_code(std::string* out, ion_error_code err) {
    if (err != ION_OK) *out += "!" + std::to_string(err);
}

// Where the reader stands, as a caller can see it.
inline void add_where(std::string* out, _ion_reader* r) {
    // The zeros are what the trace shows if a getter fails without setting its outputs;
    // uninitialised values could make two equal walks differ.
    int64_t position = 0, offset = 0;
    int32_t line = 0, column = 0;
    ion_reader_get_position(r, &position, &line, &column);
    ion_reader_get_value_offset(r, &offset);
    *out += " @" + std::to_string(position) + ":" + std::to_string(line) + ":" +
            std::to_string(column) + "/" + std::to_string(offset);
}

// Reads the text by pattern % 3: in pieces, whole after asking for its length, or whole at once.
// The code that ended the reading goes last.
inline void add_text(std::string* out, _ion_reader* r, int pattern) {
    ion_error_code err = ION_OK;
    if (pattern % 3 == 0) {
        char piece[3];
        int32_t n = 0;
        for (int i = 0; i < 100000; i++) {
            err = ion_reader_read_partial_string(r, piece, sizeof piece, &n);
            if (err != ION_OK || n == 0) break;
            // Pieces are joined without a separator, so the trace holds the text but not where the
            // reader happened to cut it.
            out->append(piece, static_cast<size_t>(n));
        }
    } else {
        if (pattern % 3 == 1) {
            // The -1 shows up in the trace if the call fails without setting a length; the read
            // below is then skipped and the error recorded.
            int32_t length = -1;
            err = ion_reader_get_string_length(r, &length);
            *out += std::to_string(length) + ",";
        }
        _ion_string s = {0, nullptr};
        if (err == ION_OK) err = ion_reader_read_string(r, &s);
        if (err == ION_OK) add(out, s);
    }
    add_code(out, err);
}

// Adds the value, then the result code, then the position after the read. The locals start from
// fixed values, so a failed read adds the same text in both walks.
inline void add_scalar(std::string* out, _ion_reader* r, ION_TYPE type, int pattern) {
    ion_error_code err = ION_OK;
    *out += "=";
    switch (type) {
        case tid_BOOL: {
            int v = 0;
            err = ion_reader_read_bool(r, &v);
            *out += v ? "T" : "F";
            break;
        }
        case tid_INT: {
            int64_t v = 0;
            err = ion_reader_read_int64(r, &v);
            *out += std::to_string(v);
            // On overflow the helper's code replaces the first one, so an integer too wide for
            // int64_t counts as an error only if the helper fails as well.
            if (err == ION_ERR_NUMERIC_OVERFLOW) err = _ion_reader_read_mixed_int_helper(r);
            break;
        }
        case tid_FLOAT: {
            double v = 0;
            err = ion_reader_read_double(r, &v);
            // The raw bits keep 0.0 apart from -0.0 and show differences that the six decimals of
            // std::to_string would hide.
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            *out += std::to_string(bits);
            break;
        }
        case tid_DECIMAL: {
            decQuad q;
            // Both halves go into the trace even after a failed read, so they must not hold stack
            // leftovers.
            std::memset(&q, 0, sizeof q);
            err = ion_reader_read_decimal(r, &q);
            *out += std::to_string(q.longs[0]) + "." + std::to_string(q.longs[1]);
            break;
        }
        case tid_TIMESTAMP: {
            _ion_timestamp ts;
            std::memset(&ts, 0, sizeof ts);
            err = ion_reader_read_timestamp(r, &ts);
            *out += std::to_string(ts.year) + "-" + std::to_string(ts.precision);
            break;
        }
        case tid_STRING:
        case tid_SYMBOL:
            add_text(out, r, pattern);
            break;
        case tid_CLOB:
        case tid_BLOB: {
            // Just the size is asked for. The content stays unread, so the next ion_reader_next
            // call has to get past it.
            int32_t size = -1;
            err = ion_reader_get_lob_size(r, &size);
            *out += std::to_string(size);
            break;
        }
        default:
            break;
    }
    add_code(out, err);
    add_where(out, r);
}

// Every event of a walk; values are read, passed over or left early by a fixed pattern.
inline void trace(std::string* out, _ion_reader* r, int depth, int* step) {
    // The loop counter bounds one level, *step the whole walk.
    for (int i = 0; i < kMaxSteps && *step < kMaxSteps; i++) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        // Recorded before the result is looked at, so the end of a level and a failed call leave a
        // position too.
        add_where(out, r);
        if (err != ION_OK || type == tid_EOF) {
            add_code(out, err);
            *out += err == ION_OK ? " end" : "";
            return;
        }
        // The running number of the value decides its treatment. A container with number 9 is
        // entered (9 % 4 is 1) but left after its first value (9 % 5 is 4); a scalar with number
        // 13 is passed over (13 % 7 is 6).
        const int s = (*step)++;
        _ion_string name = {0, nullptr};
        if (depth > 0) ion_reader_get_field_name(r, &name);
        int32_t count = 0;
        _ion_string notes[4];
        ion_reader_get_annotations(r, notes, 4, &count);
        int is_null = 0;
        ion_reader_is_null(r, &is_null);
        *out += " " + std::to_string(type) + (is_null ? "n " : " ");
        add(out, name);
        *out += ":";
        for (int32_t k = 0; k < count && k < 4; k++) {
            add(out, notes[k]);
            *out += "::";
        }
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            if (s % 4 == 3 || depth >= kMaxDepth) continue;  // passed over
            err = ion_reader_step_in(r);
            *out += " in";
            add_code(out, err);
            // Ends this level only: the caller's trace goes on with its own step out.
            if (err != ION_OK) return;
            if (s % 5 == 4) {
                ION_TYPE first = tid_none;
                err = ion_reader_next(r, &first);
                *out += " first";
                add_code(out, err);
                add_where(out, r);
            } else {
                *out += " [";
                trace(out, r, depth + 1, step);
                *out += " ]";
            }
            // Needed after both branches, and its code is traced because leaving a half-read
            // container is one of the compared events.
            err = ion_reader_step_out(r);
            *out += " out";
            add_code(out, err);
            add_where(out, r);
            if (err != ION_OK) return;
        } else if (s % 7 != 6 && !is_null) {
            // Reached for non-null scalars; a null is fully described by the "n" after its type.
            add_scalar(out, r, type, s);
        }
    }
}

// The trace of a whole walk; the reader is closed after it.
inline std::string trace_reader(_ion_reader* r) {
    // The trace owns its text, so it outlives the reader that is closed below. Callers must not
    // use the reader afterwards.
    std::string out;
    int step = 0;
    trace(&out, r, 0, &step);
    ion_reader_close(r);
    return out;
}

}  // namespace ionfuzz

#endif
