// The reader that replays recorded events, and its recorder. Built apart from the benchmark,
// so that its calls stay calls, as the library's are.
#include "replay_reader.h"

#include <cstddef>

namespace {

// Tag that replay_open stores in each reader. The calls compare it before they use the state, and
// a mismatch gives ION_ERR_INVALID_STATE.
constexpr int32_t kReplayKind = 0x5eed;

// kValueNext stands before a value, after opening or stepping in. kOnContainer is a non-null
// container, the one state step_in accepts. kOnScalar also covers a null container and a container
// just stepped out of. kAtEnd is the one state step_out accepts.
enum class State : int32_t { kNone, kValueNext, kOnContainer, kOnScalar, kAtEnd };

bool is_container(ION_TYPE type) {
    return type == tid_STRUCT || type == tid_LIST || type == tid_SEXP;
}

// One buffer serves all names and strings, so it only grows: lengths 5, 12 and 3 leave it 12 bytes
// long. The recorded text itself is not copied in.
void grow_text(int32_t length, ReplayRecording* out) {
    if (static_cast<std::size_t>(length) > out->text.size()) out->text.resize(length);
}

// `integer` and `real` share storage in the event, so each type fills just one of them.
bool record_scalar(_ion_reader* r, ION_TYPE type, ReplayEvent* e, ReplayRecording* out) {
    if (type == tid_INT) return ion_reader_read_int64(r, &e->integer) == ION_OK;
    if (type == tid_FLOAT) return ion_reader_read_double(r, &e->real) == ION_OK;
    if (type == tid_BOOL) {
        int v = 0;
        if (ion_reader_read_bool(r, &v) != ION_OK) return false;
        e->integer = v;
        return true;
    }
    if (type == tid_DECIMAL) {
        decQuad q;
        if (ion_reader_read_decimal(r, &q) != ION_OK) return false;
        // Taken before the push, so it is the new decimal's own place: with three stored, the
        // index is 3.
        e->index = static_cast<int32_t>(out->decimals.size());
        out->decimals.push_back(q);
        return true;
    }
    if (type == tid_STRING || type == tid_SYMBOL) {
        _ion_string s;
        if (ion_reader_read_string(r, &s) != ION_OK) return false;
        e->integer = s.length;
        grow_text(s.length, out);
    }
    // Containers and types without a branch above have nothing more to record, which counts as
    // success.
    return true;
}

// As record_scalar, for the walk by ids: a symbol by its id.
bool record_scalar_ids(_ion_reader* r, ION_TYPE type, ReplayEvent* e, ReplayRecording* out) {
    // The id lands in the field that otherwise holds a string's length. Such a recording must be
    // replayed by a walk that asks for ids, since ion_reader_read_string would hand the id out as
    // a length.
    if (type != tid_SYMBOL) return record_scalar(r, type, e, out);
    int32_t sid = 0;
    if (ion_reader_read_symbol_sid(r, &sid) != ION_OK) return false;
    e->integer = sid;
    return true;
}

// Records the walk by names (`by_ids` false) or by ids.
bool record(_ion_reader* r, bool in_struct, bool by_ids, ReplayRecording* out) {
    // One call covers one level and returns at that level's end. The list [1, [2]] at top level
    // gives LIST, INT, LIST, INT and then three ends: inner list, outer list, top level.
    for (;;) {
        ReplayEvent e{};
        if (ion_reader_next(r, &e.type) != ION_OK) return false;
        if (e.type == tid_EOF) {
            // The end is an event too: it is how the replay knows where a level stops, as
            // containers carry no count.
            out->events.push_back(e);
            return true;
        }
        if (in_struct && by_ids) {
            if (ion_reader_get_field_sid(r, &e.field_sid) != ION_OK) return false;
        } else if (in_struct) {
            _ion_string name;
            if (ion_reader_get_field_name(r, &name) != ION_OK) return false;
            e.name_length = name.length;
            grow_text(name.length, out);
        }
        if (ion_reader_is_null(r, &e.is_null) != ION_OK) return false;
        // A null has no payload to read, and the replay's read_value refuses nulls in the same
        // way.
        if (!e.is_null &&
            !(by_ids ? record_scalar_ids(r, e.type, &e, out) : record_scalar(r, e.type, &e, out))) {
            return false;
        }
        // Pushed before stepping in, so a container comes ahead of its contents and the replay can
        // go straight through the vector.
        out->events.push_back(e);
        if (e.is_null || !is_container(e.type)) continue;
        if (ion_reader_step_in(r) != ION_OK || !record(r, e.type == tid_STRUCT, by_ids, out) ||
            ion_reader_step_out(r) != ION_OK) {
            return false;
        }
    }
}

// Clears what an earlier walk left, so a recording can be reused. The text starts with one byte
// because data() of an empty vector may be null, and names and strings point there.
bool record_walk(_ion_reader* reader, bool by_ids, ReplayRecording* out) {
    out->events.clear();
    out->decimals.clear();
    out->text.assign(1, 0);
    return record(reader, false, by_ids, out);
}

}  // namespace

// The state lies apart from the kind tag: a compiler may otherwise test both with one wide
// load, which waits for the state's narrower store of the call before to reach the cache.
struct ReplayReader {
    int32_t kind;
    // The event last handed out by next, null until then. Whether it may be asked about is decided
    // by `state`.
    const ReplayEvent* current;
    const ReplayEvent* next;
    const ReplayEvent* end;
    const decQuad* decimals;
    uint8_t* text;
    // Containers stepped into and not yet out of. It tells the end of the top level, where
    // step_out is refused, from the end of a container.
    int32_t depth;
    State state;
};

// On failure `out` keeps the events recorded up to the error.
bool replay_record(_ion_reader* reader, ReplayRecording* out) {
    return record_walk(reader, false, out);
}

bool replay_record_ids(_ion_reader* reader, ReplayRecording* out) {
    return record_walk(reader, true, out);
}

// The reader keeps raw pointers into the recording's vectors, so recording into it again while the
// reader is open would leave them dangling.
ion_error_code replay_open(ReplayReader** reader, const ReplayRecording* recording) {
    if (reader == nullptr || recording == nullptr) return ION_ERR_INVALID_ARG;
    const ReplayEvent* begin = recording->events.data();
    *reader = new ReplayReader{kReplayKind,
                               nullptr,
                               begin,
                               begin + recording->events.size(),
                               recording->decimals.data(),
                               const_cast<uint8_t*>(recording->text.data()),
                               0,
                               State::kValueNext};
    return ION_OK;
}

ion_error_code replay_close(ReplayReader* reader) {
    delete reader;
    return ION_OK;
}

// The current value, when the reader stands on one.
static const ReplayEvent* on_value(ReplayReader* r) {
    // After a step in, `current` still points to the container's event, so the state has to be
    // tested and not the pointer alone.
    if (r->kind != kReplayKind || r->state == State::kNone || r->state == State::kValueNext) {
        return nullptr;
    }
    return r->current;
}

ion_error_code ion_reader_next(ReplayReader* r, ION_TYPE* type) {
    if (r == nullptr || type == nullptr) return ION_ERR_INVALID_ARG;
    if (r->kind != kReplayKind) return ION_ERR_INVALID_STATE;
    // A repeated next at an end consumes nothing. Otherwise it would run on into the parent's
    // events before the caller has stepped out.
    if (r->state == State::kAtEnd || r->next == r->end) {
        r->state = State::kAtEnd;
        *type = tid_EOF;
        return ION_OK;
    }
    const ReplayEvent* e = r->next++;
    r->current = e;
    if (e->type == tid_EOF) {
        r->state = State::kAtEnd;
    } else {
        // A null container has no recorded contents, so it counts as a scalar and step_in refuses
        // it.
        r->state = is_container(e->type) && !e->is_null ? State::kOnContainer : State::kOnScalar;
    }
    *type = e->type;
    return ION_OK;
}

ion_error_code ion_reader_get_field_name(ReplayReader* r, _ion_string* name) {
    if (r == nullptr || name == nullptr) return ION_ERR_INVALID_ARG;
    const ReplayEvent* e = on_value(r);
    if (e == nullptr) return ION_ERR_INVALID_STATE;
    name->length = e->name_length;
    // Only the length belongs to this name; the bytes are the shared buffer's.
    name->value = r->text;
    return ION_OK;
}

// Meaningful for a recording by ids only: the id shares its storage with the name length.
ion_error_code ion_reader_get_field_sid(ReplayReader* r, int32_t* sid) {
    if (r == nullptr || sid == nullptr) return ION_ERR_INVALID_ARG;
    const ReplayEvent* e = on_value(r);
    if (e == nullptr) return ION_ERR_INVALID_STATE;
    *sid = e->field_sid;
    return ION_OK;
}

ion_error_code ion_reader_is_null(ReplayReader* r, int* is_null) {
    if (r == nullptr || is_null == nullptr) return ION_ERR_INVALID_ARG;
    const ReplayEvent* e = on_value(r);
    if (e == nullptr) return ION_ERR_INVALID_STATE;
    *is_null = e->is_null;
    return ION_OK;
}

ion_error_code ion_reader_step_in(ReplayReader* r) {
    if (r == nullptr) return ION_ERR_INVALID_ARG;
    if (r->kind != kReplayKind || r->state != State::kOnContainer) return ION_ERR_INVALID_STATE;
    // Nothing is skipped or searched: the contents are simply the events that follow.
    r->state = State::kValueNext;
    r->depth++;
    return ION_OK;
}

// The walk steps out only at a container's end, where the recording stands too.
ion_error_code ion_reader_step_out(ReplayReader* r) {
    if (r == nullptr) return ION_ERR_INVALID_ARG;
    if (r->kind != kReplayKind || r->state != State::kAtEnd || r->depth == 0) {
        return ION_ERR_INVALID_STATE;
    }
    // The next call carries on with the parent's following event, and the container cannot be
    // entered a second time.
    r->state = State::kOnScalar;
    r->depth--;
    return ION_OK;
}

// Reads the current value with `get` when it is a non-null `type` (a string also a symbol).
template <typename T, typename Get>
static ion_error_code read_value(ReplayReader* r, T* value, ION_TYPE type, Get get) {
    if (r == nullptr || value == nullptr) return ION_ERR_INVALID_ARG;
    const ReplayEvent* e = on_value(r);
    // The type test also guards the unions, as it decides which member is read. Strings accept
    // symbols because the recorder reads both through one call; the reverse does not hold.
    const bool typed =
        e != nullptr && (e->type == type || (type == tid_STRING && e->type == tid_SYMBOL));
    if (!typed || e->is_null) return ION_ERR_INVALID_STATE;
    *value = get(*e);
    return ION_OK;
}

ion_error_code ion_reader_read_int64(ReplayReader* r, int64_t* value) {
    return read_value(r, value, tid_INT, [](const ReplayEvent& e) { return e.integer; });
}

ion_error_code ion_reader_read_double(ReplayReader* r, double* value) {
    return read_value(r, value, tid_FLOAT, [](const ReplayEvent& e) { return e.real; });
}

ion_error_code ion_reader_read_decimal(ReplayReader* r, decQuad* value) {
    return read_value(r, value, tid_DECIMAL,
                      [r](const ReplayEvent& e) { return r->decimals[e.index]; });
}

ion_error_code ion_reader_read_bool(ReplayReader* r, int* value) {
    return read_value(r, value, tid_BOOL,
                      [](const ReplayEvent& e) { return static_cast<int>(e.integer); });
}

ion_error_code ion_reader_read_string(ReplayReader* r, _ion_string* value) {
    return read_value(r, value, tid_STRING, [r](const ReplayEvent& e) {
        return _ion_string{static_cast<int32_t>(e.integer), r->text};
    });
}

ion_error_code ion_reader_read_symbol_sid(ReplayReader* r, int32_t* sid) {
    return read_value(r, sid, tid_SYMBOL,
                      [](const ReplayEvent& e) { return static_cast<int32_t>(e.integer); });
}
