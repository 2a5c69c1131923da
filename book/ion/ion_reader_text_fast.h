// The text reader's common case, taken by the public next inside a list or struct: the comma
// or closer after the last value, a plain field name and its colon, and a value token that
// lies whole in the stream's buffer, scanned with a pointer. Anything else takes the full
// path from where the reader stood, which gives the same results.
#ifndef ION_READER_TEXT_FAST_H
#define ION_READER_TEXT_FAST_H

#include <cstring>

#include "ion_reader.h"
#include "ion_text_scan.h"

namespace ion_text_fast {

// Forgets the value the reader stood on: no token put back, no annotations, no field name, no
// value text.
inline void forget_value(_ion_text_reader* t, _ion_scanner* s) {
    // In the order of the record, so that neighbouring stores combine.
    s->_value.length = 0;
    s->_value.value = nullptr;
    s->_value_state = 0;
    s->_int_ready = 0;
    s->_pending_next = s->_pending;
    s->_pending_end = s->_pending;
    t->annotation_start = -1;
    t->field_name.length = 0;
    t->field_name.value = nullptr;
    t->annotation_count = 0;
    t->annotation_cursor = t->annotation_area;
}

// The container's end, the stream already after its closer.
inline bool finish_container(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    // Without a current token (just after stepping out, or a reset) the record holds nothing
    // of a value: no annotations, field name, text, pending bytes or token position.
    if (t->token != IST_NONE) {
        forget_value(t, s);
        s->_token_start = -1;
        t->value_start = -1;
    }
    t->state = ION_TEXT_STATE_END;
    t->token = t->parent_type == tid_LIST ? IST_CLOSE_BRACKET : IST_CLOSE_SINGLE_BRACE;
    t->type = tid_EOF;
    r->at_end = 1;
    *type = tid_EOF;
    return true;
}

// A container's start where a value comes next, the stream on its opener: the reader moves
// onto it as the scan would.
inline bool open_container(_ion_reader* r, ION_SUB_TYPE token, ION_TYPE* type) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    _ion_stream* stream = s->_stream;
    const uint8_t* at = stream->current;
    stream->current++;
    s->_column++;  // no line end passed
    forget_value(t, s);
    s->_int_magnitude = 0;
    s->_token_start = stream->buffer_offset + (at - stream->buffer);
    t->value_start = s->_token_start;
    t->token = token;
    t->type = token->type;
    t->state = token->state;
    r->at_end = 0;
    *type = t->type;
    return true;
}

// The container a value opens with the byte at `at` (before `limit`), or null.
inline ION_SUB_TYPE container_opener(const uint8_t* at, const uint8_t* limit) {
    if (*at == '[') return IST_LIST;
    if (*at == '{' && limit - at >= 2 && at[1] != '{') return IST_STRUCT;  // "{{" opens a lob
    if (*at == '(') return IST_SEXP;
    return nullptr;
}

// A list's next item, `lead` bytes on, when a container's opener: the reader moves onto it, as
// the scan would. False: nothing changed.
inline bool next_list_container(_ion_reader* r, ION_TYPE* type, int lead) {
    _ion_scanner* s = &r->text.scanner;
    _ion_stream* stream = s->_stream;
    const uint8_t* at = stream->current + lead;
    if (stream->limit - at < 2) return false;
    const ION_SUB_TYPE token = container_opener(at, stream->limit);
    if (token == nullptr) return false;
    stream->current += lead;
    s->_column += lead;  // no line end passed
    return open_container(r, token, type);
}

// The first field of a struct, its name a short plain text in double quotes (its quote at
// `at`, where the stream stands), with its colon right after and a container's opener right
// after that: the reader moves onto the container, as the scan would. False: nothing changed.
bool open_field_container(_ion_reader* r, ION_TYPE* type);

// The scan behind try_next, for a reader inside a list or struct with its stream in a buffer
// and no token put back.
bool try_next_scan(_ion_reader* r, ION_TYPE* type);

// A list's next item, `lead` bytes on (1 after a comma right after the last value, 0 where a
// value comes next), when it is a decimal integer of at most 18 digits in a caller's
// unchanging buffer: the reader moves onto it, as the scan would, with its magnitude kept.
// False: nothing changed.
bool next_list_int(_ion_reader* r, ION_TYPE* type, int lead);

// A struct's next field, its name's first byte `lead` bytes on (2 after a comma and quote
// right after the last value, 1 after a quote where a field comes next), the name a short
// plain text with its colon and value right after it, and the value one the scan takes: the
// reader moves onto it, as the scan would. False: nothing changed.
bool next_struct_field(_ion_reader* r, ION_TYPE* type, int lead);

// What try_next did.
enum class Next {
    kMoved,      // the reader stands on the next value or the container's end
    kScan,       // nothing changed; try_next_scan may take it
    kField,      // nothing changed; a struct's first field: open_field_container, else kFirstName
    kFirstName,  // nothing changed; a field's quote next: next_struct_field, else the scan
    kListItem,   // nothing changed; a comma after a list's value: next_list_int, else the scan
    kListFirst,  // nothing changed; a digit or minus where a list's value comes next: as kListItem
    kField2,     // nothing changed; a comma and quote after a field: as kFirstName
    kFull        // nothing changed; only the full path takes it
};

// Whether `type` is a container the quick paths work inside.
inline bool is_quick_parent(ION_TYPE type) {
    return type == tid_STRUCT || type == tid_LIST;
}

// Whether the reader stands where the quick paths may run (what its quick flag stands for):
// inside a list or struct, no token put back, its stream with a current position.
inline bool allows_quick(const _ion_reader* r) {
    const _ion_text_reader* t = &r->text;
    if (r->depth <= 0 || !is_quick_parent(t->parent_type) || t->scanner._unread_token != IST_NONE) {
        return false;
    }
    const _ion_stream* stream = t->scanner._stream;
    return stream != nullptr && stream->current != nullptr;
}

// For a reader where the quick paths may run: a container's end right after its last value,
// and a container's start where a value comes next, are taken here without the scan and
// without a frame; the rest stays out of line.
inline Next try_next(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    const ION_TYPE parent = t->parent_type;
    _ion_stream* stream = s->_stream;
    const uint8_t* at = stream->current;
    const uint8_t* limit = stream->limit;
    if (at < limit) {
        // A string whose text was read is complete too.
        if (t->state == ION_TEXT_STATE_COMPLETE ||
            (t->state == ION_TEXT_STATE_CONTENTS && s->_value_state == 1)) {
            if (*at == (parent == tid_STRUCT ? '}' : ']')) {
                stream->current++;
                s->_column++;  // no line end passed
                finish_container(r, type);
                return Next::kMoved;
            }
            if (*at == ',') {
                if (parent == tid_LIST) return Next::kListItem;
                if (limit - at > 1 && at[1] == '"') return Next::kField2;
            }
            return Next::kScan;
        }
        if (t->state == ION_TEXT_STATE_FIELD_NEXT && *at == '"') {
            if (t->first_field_skips == 0) return Next::kField;
            t->first_field_skips--;
            return Next::kFirstName;
        }
        if (t->state == ION_TEXT_STATE_VALUE_NEXT) {
            const ION_SUB_TYPE token = container_opener(at, limit);
            if (token != nullptr) {
                open_container(r, token, type);
                return Next::kMoved;
            }
            if (parent == tid_LIST && (*at == '-' || static_cast<uint8_t>(*at - '0') < 10)) {
                return Next::kListFirst;
            }
        }
    }
    return Next::kScan;
}

// Hands a text out member by member. The reader wrote its length and pointer with two
// separate stores a few instructions earlier; a copy of the whole record would read both with
// one wide load, which the processor cannot serve from two narrower pending stores and so
// waits for them to reach the cache.
inline void give_string(int32_t length, const uint8_t* value, _ion_string* out) {
    out->length = length;
    out->value = const_cast<uint8_t*>(value);
}

// Longest field name the quick paths take, and copy into the reader's own buffer with one
// fixed move.
constexpr int32_t kShortName = 16;

// Copies a name of `length` bytes, at most kShortName, with its NUL, into the reader's own
// buffer with one fixed move (no call), when that many bytes can be read at `name` (before
// `end`) and the buffer holds them and the NUL. False: nothing copied.
inline bool copy_short_name(_ion_text_reader* t, const uint8_t* name, int32_t length,
                            const uint8_t* end) {
    if (end - name < kShortName || t->field_name_buffer_size <= kShortName) return false;
    std::memcpy(t->field_name_buffer, name, kShortName);
    t->field_name_buffer[length] = '\0';
    return true;
}

// The quick scan leaves a field name pointing into the caller's unchanging input; it is
// copied into the reader's own buffer, with its NUL, when first asked for.
void own_field_name_copy(_ion_text_reader* t);

inline void own_field_name(_ion_text_reader* t) {
    const uint8_t* name = t->field_name.value;
    if (name == nullptr || name == t->field_name_buffer) return;
    const int32_t length = t->field_name.length;
    if (length <= kShortName && copy_short_name(t, name, length, t->scanner._stream->limit)) {
        t->field_name.value = t->field_name_buffer;
    } else {
        own_field_name_copy(t);
    }
}

// True when it gave the current value's field name, already the reader's own or none (no
// bytes outside a struct); false: try_field_name must run. Makes no call, so that the public
// form needs no frame.
inline bool try_owned_field_name(_ion_reader* r, _ion_string* out) {
    const _ion_text_reader* t = &r->text;
    if (t->state == ION_TEXT_STATE_NONE || t->state == ION_TEXT_STATE_FAILED) return false;
    const uint8_t* name = t->field_name.value;
    if (name != nullptr && name != t->field_name_buffer) return false;
    give_string(t->field_name.length, name, out);
    return true;
}

// True when it gave the current value's field name (no bytes outside a struct); false: there
// is no current value and the full path gives the error.
inline bool try_field_name(_ion_reader* r, _ion_string* out) {
    _ion_text_reader* t = &r->text;
    if (t->state == ION_TEXT_STATE_NONE || t->state == ION_TEXT_STATE_FAILED) return false;
    own_field_name(t);
    give_string(t->field_name.length, t->field_name.value, out);
    return true;
}

// Structs skipped after a first field that could not be taken as a container's name.
constexpr int32_t kFirstFieldSkips = 8;

// Longest plain string handed out from a caller's buffer; well inside what a whole read takes.
constexpr int64_t kPlainStringLimit = 65536;

// Whether the stream is a caller's whole buffer that nothing writes or moves.
inline bool is_fixed_buffer(const _ion_stream* stream) {
    constexpr int32_t kMask =
        ION_STREAM_FLAG_FULLY_BUFFERED | ION_STREAM_FLAG_UNPAGED | ION_STREAM_FLAG_CAN_WRITE;
    return (stream->flags & kMask) == (ION_STREAM_FLAG_FULLY_BUFFERED | ION_STREAM_FLAG_UNPAGED);
}

// Whether the current value is a plain string whose text is still in the stream, with no
// bytes pending.
inline bool is_plain_string(const _ion_text_reader* t) {
    return t->token == IST_STRING_PLAIN && t->scanner._value_state == 2 &&
           t->scanner._pending_next == t->scanner._pending_end;
}

// True when the current string's text, still in the stream, has no escapes and lies whole in
// a caller's unchanging buffer: it is then the current text, pointing into that buffer, and
// the stream stands after it; `ascii`, when given, tells whether every byte is below 0x80.
// False: nothing changed.
inline bool load_plain_string(_ion_reader* r, bool* ascii = nullptr) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    const _ion_stream* stream = s->_stream;
    if (!is_fixed_buffer(stream) || !is_plain_string(t) || stream->current == nullptr) {
        return false;
    }
    const uint8_t* from = stream->current;
    bool all_ascii = false;
    const uint8_t* q = ion_text_scan::find_run_end_ascii(from, stream->limit, false, &all_ascii);
    if (q >= stream->limit || *q != '"') q = nullptr;
    // Longer texts go the full path, which knows the limits of a whole read.
    if (q == nullptr || q - from > kPlainStringLimit) return false;
    const int32_t length = static_cast<int32_t>(q - from);
    s->_stream->current = const_cast<uint8_t*>(q + 1);
    s->_column += length + 1;
    s->_value.value = const_cast<uint8_t*>(from);
    s->_value.length = length;
    s->_value_state = 1;
    if (ascii != nullptr) *ascii = all_ascii;
    return true;
}

// What try_read_string did.
enum class StringRead {
    kRead,      // the string was read
    kNotPlain,  // nothing changed, and the text was found not to be plain
    kFull       // the full path must run, and finds the text where this left it (loaded,
                // when only the UTF-8 check remains)
};

// Reads the current string when it is plain and all ASCII in a caller's buffer, pointing into
// that buffer.
inline StringRead try_read_string(_ion_reader* r, _ion_string* value) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    if (t->type != tid_STRING || t->state == ION_TEXT_STATE_NONE ||
        t->state == ION_TEXT_STATE_FAILED || s->_value_state != 2 ||
        (t->token->flags & ION_TOKEN_TYPED_NULL) != 0) {
        return StringRead::kFull;
    }
    bool ascii = false;
    if (!load_plain_string(r, &ascii)) return StringRead::kNotPlain;
    if (!ascii) return StringRead::kFull;
    give_string(s->_value.length, s->_value.value, value);
    return StringRead::kRead;
}

// True when it read the current integer from the magnitude kept while scanning it; false:
// the full path must run (and gives any error).
inline bool try_read_int64(_ion_reader* r, int64_t* value) {
    const _ion_text_reader* t = &r->text;
    const _ion_scanner* s = &t->scanner;
    if (!s->_int_ready || t->type != tid_INT || t->state == ION_TEXT_STATE_NONE ||
        t->state == ION_TEXT_STATE_FAILED || s->_value.length > 19 ||
        (t->token->flags & ION_TOKEN_TYPED_NULL) != 0) {
        return false;
    }
    const auto m = static_cast<int64_t>(s->_int_magnitude);
    *value = t->token == IST_INT_NEG_DECIMAL ? -m : m;
    return true;
}

// True when it stepped into the container the reader stands on (and counted the depth);
// false: the full path must run, and gives the error.
inline bool try_step_in(_ion_reader* r) {
    _ion_text_reader* t = &r->text;
    if (t->state != ION_TEXT_STATE_CONTAINER || t->container_count >= ION_TEXT_READER_MAX_DEPTH) {
        return false;
    }
    const ION_TYPE entered = t->type;
    t->container_parents[t->container_count++] = t->parent_type;
    t->parent_type = entered;
    // Without a branch: the kinds of container entered alternate in nested input.
    const bool is_struct = __builtin_expect_with_probability(entered == tid_STRUCT, 1, 0.5);
    t->state = ION_TEXT_STATE_VALUE_NEXT + static_cast<int32_t>(is_struct);
    static_assert(ION_TEXT_STATE_FIELD_NEXT == ION_TEXT_STATE_VALUE_NEXT + 1);
    // Nothing else the quick flag stands for changes here.
    if (!is_quick_parent(entered)) t->quick = 0;
    // The reader's at_end is already clear: it stands on a container, not at an end.
    r->depth++;
    return true;
}

// True when it answered whether the current value is a typed null; false: there is no
// current value and the full path gives the error.
inline bool try_is_null(_ion_reader* r, int* is_null) {
    const _ion_text_reader* t = &r->text;
    if (t->state == ION_TEXT_STATE_NONE || t->state == ION_TEXT_STATE_FAILED) return false;
    *is_null = (t->token->flags & ION_TOKEN_TYPED_NULL) != 0;
    return true;
}

// True when it stepped out of a container whose end the reader stands on; false: the full
// path must run.
inline bool try_step_out(_ion_reader* r) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    // The quick flag says the reader is inside a list or struct with no token put back.
    if (t->quick) {
        if (t->state != ION_TEXT_STATE_END) return false;
    } else if (t->state != ION_TEXT_STATE_END || t->container_count == 0 ||
               s->_unread_token != IST_NONE) {
        return false;
    }
    // Whichever way the reader reached the end, it cleared the value's annotations, field
    // name, text and pending bytes then, and nothing sets them at the end: what the full path
    // clears again needs no store here.
    const ION_TYPE left = t->parent_type;
    const ION_TYPE outer = t->container_parents[--t->container_count];
    t->parent_type = outer;
    t->token = IST_NONE;
    t->type = left;
    t->state = ION_TEXT_STATE_COMPLETE;
    const int32_t depth = --r->depth;
    if (!is_quick_parent(outer) || depth <= 0) t->quick = 0;
    r->at_end = 0;
    return true;
}

}  // namespace ion_text_fast

#endif
