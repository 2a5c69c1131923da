// The text writer kind: Ion text written straight to the output stream as each call
// arrives, plain or pretty-printed, with nothing buffered but one base64 group.
#include "ion_writer_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "ion_helpers.h"

namespace {

using ion::fail;

// The type and flag stacks start with room for this many open levels; grow_stack doubles it, so
// the capacity runs 10, 20, 40 and so on.
constexpr int32_t kInitialStack = 10;
// The two flags are bits of one byte per open level, so a struct opened after an earlier sibling
// stores 1 | 2 = 3.
constexpr uint8_t kFlagInStruct = 1;
constexpr uint8_t kFlagSeparatorPending = 2;
constexpr int32_t kTimestampText = 56;
constexpr int32_t kIntText = 256;

// The state is shared by the methods below: depth and the two stacks describe what is open,
// separator and separator_pending what must precede the next value, and the pending_blob fields
// the bytes of an unfinished base64 group.
_ion_writer_text_state* writer_text_state_of(_ion_writer* w) {
    return &w->state.text;
}

// A zero or negative count is a successful no-op, which lets the escaping loops pass an empty run
// without testing for it. A short write counts as a failure even when the stream itself reports
// none.
ion_error_code put(_ion_stream* s, const void* bytes, int32_t count) {
    if (count <= 0) return ION_OK;
    int32_t written = 0;
    ion_error_code err = ion_stream_write(s, static_cast<const uint8_t*>(bytes), count, &written);
    if (err != ION_OK) return err;
    return written == count ? ION_OK : fail(ION_ERR_WRITE);
}

ion_error_code put_char(_ion_stream* s, int c) {
    return ion_stream_write_byte_no_checks(s, c);
}

// A fixed ASCII text; a byte above 0x7F is refused.
ion_error_code put_ascii(_ion_stream* s, const char* text) {
    size_t n = std::strlen(text);
    // The whole text is checked before its first byte goes out, so a refusal here leaves no
    // partial text behind.
    for (size_t i = 0; i < n; i++) {
        if (static_cast<uint8_t>(text[i]) > 0x7F) return fail(ION_ERR_INVALID_ARG);
    }
    return put(s, text, static_cast<int32_t>(n));
}

// Gives tid_none at depth 0, so callers can ask at the top level without a check of their own.
ION_TYPE top_type(_ion_writer* w) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    return t->depth > 0 ? t->type_stack[t->depth - 1] : tid_none;
}

// A lob written in pieces occupies a stack level like a container, so the top type alone tells
// whether one is open.
bool lob_is_open(_ion_writer* w) {
    ION_TYPE t = top_type(w);
    return t == tid_CLOB || t == tid_BLOB;
}

// Doubles both stacks by allocating new arrays from the writer's temp buffer and copying the open
// levels over. The old arrays are not released here; they stay with the temp buffer.
ion_error_code grow_stack(_ion_writer* w) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    // The doubling is done in 64 bits and then checked, because the byte size handed to the
    // allocator must fit in an int32_t.
    int64_t capacity = static_cast<int64_t>(t->stack_capacity) * 2;
    if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(ION_TYPE))) {
        return fail(ION_ERR_NO_MEMORY);
    }
    void* types = nullptr;
    void* flags = nullptr;
    ion_error_code err = ion_temp_buffer_alloc(
        &w->temp_buffer, static_cast<int32_t>(capacity * sizeof(ION_TYPE)), &types);
    if (err == ION_OK) {
        err = ion_temp_buffer_alloc(&w->temp_buffer, static_cast<int32_t>(capacity), &flags);
    }
    // Both allocations must succeed before either pointer is replaced; on failure the old stacks
    // and capacity stay valid and in step with each other.
    if (err != ION_OK) return err;
    std::memcpy(types, t->type_stack, sizeof(ION_TYPE) * static_cast<size_t>(t->depth));
    std::memcpy(flags, t->flag_stack, static_cast<size_t>(t->depth));
    t->type_stack = static_cast<ION_TYPE*>(types);
    t->flag_stack = static_cast<uint8_t*>(flags);
    t->stack_capacity = static_cast<int32_t>(capacity);
    return ION_OK;
}

// Opens a level. The separator is left alone here: start_container sets it for its children, and a
// lob has no child values that would need one.
ion_error_code push(_ion_writer* w, ION_TYPE type, uint8_t flags) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    if (t->depth >= t->stack_capacity) {
        ion_error_code err = grow_stack(w);
        if (err != ION_OK) return err;
    }
    t->type_stack[t->depth] = type;
    t->flag_stack[t->depth] = flags;
    t->depth++;
    return ION_OK;
}

// Lists and structs separate their children with a comma. S-expressions and the top level, where
// the type is tid_none, use a space.
int separator_for(ION_TYPE type) {
    return type == tid_LIST || type == tid_STRUCT ? ',' : ' ';
}

// Closes the top level and hands back its type and flags. The separator is worked out again from
// the level that is now on top, so after a list inside an s-expression closes, it goes from a
// comma back to a space.
ion_error_code pop(_ion_writer* w, ION_TYPE* type, uint8_t* flags) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    if (t->depth == 0) return fail(ION_ERR_INVALID_STATE);
    t->depth--;
    *type = t->type_stack[t->depth];
    *flags = t->flag_stack[t->depth];
    t->separator = separator_for(top_type(w));
    return ION_OK;
}

// Writes two spaces per open level, so a value inside two containers starts at column four. The
// result depends on whether it is called before or after a push or pop.
ion_error_code indent(_ion_writer* w) {
    for (int32_t i = 0; i < writer_text_state_of(w)->depth; i++) {
        ion_error_code err = put(w->output, "  ", 2);
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

// Writes what comes before a value, in the order Ion text needs: separator, field name with its
// colon, then annotations each followed by "::". Each value, container and lob goes through here
// first and ends in writer_text_close_value. In plain mode a list of 1 and 2 becomes [1,2]: no
// separator is pending at the 1, and the comma is written when the 2 arrives.
ion_error_code writer_text_start_value(_ion_writer* w) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    // Nothing may be written inside a lob that is open in pieces.
    if (t->pending_blob_bytes > 0 || lob_is_open(w)) return fail(ION_ERR_INVALID_STATE);
    _ion_stream* out = w->output;
    ion_error_code err = ION_OK;
    if (w->options.pretty_print) {
        // When pretty-printing, the line break below already separates values, so a space or
        // newline separator is dropped and only a visible one such as the comma is written.
        if (t->separator_pending && t->separator != '\n' && t->separator != ' ' &&
            t->separator != 0) {
            err = put_char(out, t->separator);
        }
        // The very first value of the output gets no line break before it, so the text does not
        // begin with an empty line.
        if (err == ION_OK && !t->first_value) err = put_char(out, '\n');
        if (err == ION_OK) err = indent(w);
    } else if (t->separator_pending) {
        err = put_char(out, t->separator);
    }
    if (err != ION_OK) return err;
    t->first_value = 0;
    if (w->in_struct) {
        _ion_string name;
        err = _ion_writer_get_field_name_as_string_helper(w, &name);
        if (err == ION_OK) err = _ion_writer_text_append_symbol_string(w, &name, 0);
        if (err == ION_OK) err = put_char(out, ':');
        if (err != ION_OK) return err;
        // The name is cleared only once it has been written, so that it is not used again for the
        // next field.
        _ion_writer_clear_field_name_helper(w);
    }
    for (int32_t i = 0; i < w->annotation_count; i++) {
        _ion_string text;
        err = _ion_writer_get_annotation_as_string_helper(w, i, &text);
        if (err == ION_OK) err = _ion_writer_text_append_symbol_string(w, &text, 0);
        if (err == ION_OK) err = put(out, "::", 2);
        if (err != ION_OK) return err;
    }
    // Annotations belong to one value; left in place, they would be written before the next one
    // too.
    _ion_writer_clear_annotations_helper(w);
    return ION_OK;
}

// Ends a value. The separator is only marked as pending, not written, because whether another
// value follows is not known yet; this is what keeps a comma from trailing the last element.
ion_error_code writer_text_close_value(_ion_writer* w) {
    if (w->options.flush_each_value) {
        ion_error_code err = ion_stream_flush(w->output);
        if (err != ION_OK) return err;
    }
    writer_text_state_of(w)->separator_pending = 1;
    return ION_OK;
}

// A whole value whose text is a fixed ASCII text.
ion_error_code write_ascii_value(_ion_writer* w, const char* text) {
    ion_error_code err = writer_text_start_value(w);
    if (err == ION_OK) err = put_ascii(w->output, text);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// Writes the prefix and then exactly the given number of hex digits, highest first, with leading
// zeros kept. For 0x20AC and 4 digits the shifts 12, 8, 4 and 0 pick 2, 0, A and C. The buffer of
// 12 holds the longest use here, a two-character prefix and 8 digits.
ion_error_code put_hex(_ion_stream* s, const char* prefix, uint32_t value, int digits) {
    char text[12];
    size_t n = std::strlen(prefix);
    std::memcpy(text, prefix, n);
    for (int i = digits - 1; i >= 0; i--) {
        text[n++] = _ion_hex_chars[(value >> (4 * i)) & 0xF];
    }
    return put(s, text, static_cast<int32_t>(n));
}

ion_error_code put_control_escape(_ion_stream* s, int byte) {
    const char* escape = _ion_writer_get_control_escape_string(byte);
    return put(s, escape, static_cast<int32_t>(std::strlen(escape)));
}

// Escapes one position: a control escape for backslash, quotes and bytes below 0x20, else a
// UTF-8 sequence written as one code point.
ion_error_code append_escape_sequence(_ion_stream* s, const uint8_t* at, const uint8_t* end,
                                      int32_t* used) {
    uint8_t b = *at;
    if (b == '\\' || b <= 0x1F || b == '\'' || b == '"') {
        *used = 1;
        return put_control_escape(s, b);
    }
    int32_t code_point = 0;
    ion_error_code err = _ion_writer_text_read_unicode_scalar(at, end, &code_point, used);
    if (err != ION_OK) return err;
    return _ion_writer_text_append_unicode_scalar(s, code_point);
}

// Copies stretches of plain bytes in one write and breaks them only at a byte that needs an
// escape. Only the quote in use is escaped, so an apostrophe inside a double-quoted string goes
// out as it is. Without escape_non_ascii, bytes from 0x80 up are copied unchanged and not decoded.
ion_error_code append_escaped(_ion_stream* s, const _ion_string* text, int quote,
                              bool escape_non_ascii) {
    const uint8_t* at = text->value;
    const uint8_t* end = at + text->length;
    const uint8_t* run = at;
    while (at < end) {
        uint8_t b = *at;
        bool escape = b == quote || b == '\\' || b <= 0x1F || (escape_non_ascii && b > 0x7E);
        if (!escape) {
            at++;
            continue;
        }
        ion_error_code err = put(s, run, static_cast<int32_t>(at - run));
        int32_t used = 1;
        if (err == ION_OK) err = append_escape_sequence(s, at, end, &used);
        if (err != ION_OK) return err;
        // A decoded sequence can take up to four bytes, so the position moves by what was used,
        // and the next plain run starts after it.
        at += used;
        run = at;
    }
    return put(s, run, static_cast<int32_t>(at - run));
}

// Puts the quote on both sides and lets the escape_non_ascii option choose between pure ASCII
// output and UTF-8 passed through.
ion_error_code append_quoted(_ion_writer* w, const _ion_string* text, int quote) {
    ion_error_code err = put_char(w->output, quote);
    if (err == ION_OK) {
        err = w->options.escape_non_ascii
                  ? _ion_writer_text_append_escaped_string(w->output, text, quote)
                  : _ion_writer_text_append_escaped_string_utf8(w->output, text, quote);
    }
    if (err == ION_OK) err = put_char(w->output, quote);
    return err;
}

// Clob content is bytes, not characters: outside printable ASCII each byte gets its own escape,
// and a UTF-8 sequence is not joined into one code point. The backslash and the double quote are
// escaped as well, since the quote would end the clob text.
ion_error_code append_clob_bytes(_ion_stream* s, const uint8_t* data, int32_t length) {
    const uint8_t* run = data;
    const uint8_t* end = data + length;
    for (const uint8_t* at = data; at < end; at++) {
        uint8_t b = *at;
        if (b >= 0x20 && b <= 0x7E && b != '\\' && b != '"') continue;
        ion_error_code err = put(s, run, static_cast<int32_t>(at - run));
        if (err == ION_OK) err = put_control_escape(s, b);
        if (err != ION_OK) return err;
        run = at + 1;
    }
    return put(s, run, static_cast<int32_t>(end - run));
}

// Writes the last, incomplete group. The first chars characters carry data and the rest become '='
// padding, so the group is always four characters long.
ion_error_code put_base64_group(_ion_stream* s, int32_t triple, int32_t chars) {
    char image[5];
    _ion_writer_text_write_blob_make_base64_image(triple, image);
    for (int32_t i = chars; i < 4; i++) image[i] = '=';
    return put(s, image, 4);
}

// Turns bytes into base64 in groups of three and keeps one or two left-over bytes in the writer
// state, so a blob gives the same text however it is cut into pieces. Five bytes, for example,
// produce one group now and leave pending_blob_bytes at 2 for the next call or for
// close_blob_contents.
ion_error_code append_blob_bytes(_ion_writer* w, const uint8_t* data, int32_t length) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    if (t->pending_blob_bytes < 0 || t->pending_blob_bytes > 2) return fail(ION_ERR_INVALID_STATE);
    char text[256];
    int32_t filled = 0;
    for (int32_t i = 0; i < length; i++) {
        // Earlier bytes move up by eight bits, so after three bytes the first one sits in the top
        // 8 of 24 bits.
        t->pending_blob_value = (t->pending_blob_value << 8) | data[i];
        if (++t->pending_blob_bytes < 3) continue;
        _ion_writer_text_write_blob_make_base64_image(t->pending_blob_value, text + filled);
        filled += 4;
        t->pending_blob_bytes = 0;
        // With 256 bytes of text the buffer is sent out at 252, because 252 + 5 is more than 256;
        // that is 63 groups, or 189 input bytes, per write.
        t->pending_blob_value = 0;
        // Each image is written with a terminating zero: room for five bytes stays.
        if (filled + 5 > static_cast<int32_t>(sizeof(text))) {
            ion_error_code err = put(w->output, text, filled);
            if (err != ION_OK) return err;
            filled = 0;
        }
    }
    return put(w->output, text, filled);
}

// Writes the one or two bytes still pending as a padded group and resets the state, which must
// happen before the closing braces and before another value starts. With nothing pending it writes
// nothing.
ion_error_code close_blob_contents(_ion_writer* w) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    ion_error_code err = ION_OK;
    switch (t->pending_blob_bytes) {
        case 0:
            break;
        case 1:
            // The bytes are shifted to the top of the 24-bit group. One byte has 8 bits and needs
            // two 6-bit characters: 0x4D gives "TQ==".
            err = put_base64_group(w->output, t->pending_blob_value << 16, 2);
            break;
        case 2:
            // Two bytes have 16 bits and need three characters: 0x4D 0x61 gives "TWE=".
            err = put_base64_group(w->output, t->pending_blob_value << 8, 3);
            break;
        default:
            return fail(ION_ERR_INVALID_STATE);
    }
    t->pending_blob_bytes = 0;
    t->pending_blob_value = 0;
    return err;
}

// Returns nullptr for a type that has no null text here, which the caller must test for.
const char* typed_null_text(ION_TYPE type) {
    switch (type) {
        case tid_NULL:
            return "null";
        case tid_BOOL:
            return "null.bool";
        case tid_INT:
            return "null.int";
        case tid_FLOAT:
            return "null.float";
        case tid_DECIMAL:
            return "null.decimal";
        case tid_TIMESTAMP:
            return "null.timestamp";
        case tid_SYMBOL:
            return "null.symbol";
        case tid_STRING:
            return "null.string";
        case tid_CLOB:
            return "null.clob";
        case tid_BLOB:
            return "null.blob";
        case tid_STRUCT:
            return "null.struct";
        case tid_LIST:
            return "null.list";
        case tid_SEXP:
            return "null.sexp";
        default:
            return nullptr;
    }
}

// The "%g" form with six significant digits, or with as many more as the value needs to
// read back as exactly the same double; an exponent is always present so that it reads as a
// float.
void format_double(double value, char* text, size_t size) {
    char* end = text;
    // Six digits are tried first and one more is added until the text parses back to the same
    // value; 17 significant digits are enough for a double. So 0.1 stops at once, while one third
    // needs 16 digits.
    for (int precision = 6; precision <= 17; precision++) {
        // The last four bytes are held back for "e+0" and the terminating zero added below.
        std::to_chars_result r =
            std::to_chars(text, text + size - 4, value, std::chars_format::general, precision);
        end = r.ptr;
        double back = 0;
        std::from_chars(text, end, back);
        if (back == value) break;
    }
    *end = '\0';
    // 0.1 becomes "0.1e+0"; a text such as "1e+06" already has its exponent. Without one, Ion
    // would read the number as a decimal or an int.
    if (std::strchr(text, 'e') == nullptr) std::strcat(text, "e+0");
}

}  // namespace

extern "C" {

// Sets the state for an empty output and takes both stacks from the writer's temp buffer, so their
// lifetime is tied to that buffer.
ion_error_code _ion_writer_text_initialize(_ion_writer* w) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    t->first_value = 1;
    t->separator_pending = 0;
    t->separator = _debug_on ? '\n' : ' ';
    t->pending_blob_bytes = 0;
    t->pending_blob_value = 0;
    t->depth = 0;
    t->stack_capacity = kInitialStack;
    void* types = nullptr;
    void* flags = nullptr;
    ion_error_code err = ion_temp_buffer_alloc(
        &w->temp_buffer, static_cast<int32_t>(kInitialStack * sizeof(ION_TYPE)), &types);
    if (err == ION_OK) err = ion_temp_buffer_alloc(&w->temp_buffer, kInitialStack, &flags);
    if (err != ION_OK) return err;
    t->type_stack = static_cast<ION_TYPE*>(types);
    t->flag_stack = static_cast<uint8_t*>(flags);
    return ION_OK;
}

int _ion_writer_text_has_open_container(_ion_writer* w) {
    return writer_text_state_of(w)->depth > 0;
}

ion_error_code _ion_writer_text_write_null(_ion_writer* w) {
    return write_ascii_value(w, "null");
}

// The type is checked before the value is started, so a refused type writes nothing and leaves
// field name and annotations in place.
ion_error_code _ion_writer_text_write_typed_null(_ion_writer* w, ION_TYPE type) {
    const char* text = typed_null_text(type);
    if (text == nullptr) return fail(ION_ERR_INVALID_STATE);
    return write_ascii_value(w, text);
}

ion_error_code _ion_writer_text_write_bool(_ion_writer* w, int32_t value) {
    return write_ascii_value(w, value ? "true" : "false");
}

ion_error_code _ion_writer_text_write_int64(_ion_writer* w, int64_t value) {
    // The longest int64_t text, the minimum value, has 20 characters, so 24 bytes leave room for
    // the terminating zero.
    char text[24];
    std::to_chars_result r = std::to_chars(text, text + sizeof(text) - 1, value);
    *r.ptr = '\0';
    return write_ascii_value(w, text);
}

// Converts the number before starting the value, so a failed conversion puts nothing into the
// output. Short texts use the local array and longer ones a heap string.
ion_error_code _ion_writer_text_write_ion_int(_ion_writer* w, _ion_int* value) {
    int32_t length = _ion_int_get_char_len_helper(value) + 1;
    char local[kIntText];
    std::string heap;
    char* text = local;
    // The same length + 2 is the size passed to the conversion, so this test and that call must
    // change together.
    if (length + 2 > kIntText) {
        heap.resize(static_cast<size_t>(length) + 2);
        text = heap.data();
    }
    int32_t written = 0;
    ion_error_code err = ion_int_to_char(value, text, length + 2, &written);
    if (err != ION_OK) return err;
    err = writer_text_start_value(w);
    if (err == ION_OK) err = put(w->output, text, written);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// Ion has words for the non-finite values, so they are handled before format_double, which relies
// on reading its text back and comparing: a NaN would never compare equal.
ion_error_code _ion_writer_text_write_double(_ion_writer* w, double value) {
    char text[40];
    switch (std::fpclassify(value)) {
        case FP_NAN:
            return write_ascii_value(w, "nan");
        case FP_INFINITE:
            return write_ascii_value(w, value > 0 ? "+inf" : "-inf");
        case FP_ZERO:
            // Negative zero compares equal to zero, so only signbit can tell them apart and keep
            // the sign in the text.
            return write_ascii_value(w, std::signbit(value) ? "-0e0" : "0e0");
        case FP_NORMAL:
        case FP_SUBNORMAL:
            format_double(value, text, sizeof(text));
            return write_ascii_value(w, text);
        default:
            return fail(ION_ERR_INVALID_FLOAT);
    }
}

ion_error_code _ion_writer_text_write_decimal(_ion_writer* w, decQuad* value) {
    if (value == nullptr) return _ion_writer_text_write_typed_null(w, tid_DECIMAL);
    if (decQuadIsInfinite(value)) {
        return write_ascii_value(w, decQuadIsSigned(value) ? "-inf" : "+inf");
    }
    if (decQuadIsNaN(value)) return write_ascii_value(w, "nan");
    // The four extra bytes cover the "d+0" that may be appended below.
    char text[DECQUAD_String + 4];
    decQuadToString(value, text);
    char* e = std::strchr(text, 'E');
    // Ion marks a decimal exponent with d, where e would mean a float: "1E+3" becomes "1d+3". A
    // text with a point, such as "1.5", is already a decimal, and a bare "12" becomes "12d+0" so
    // that it is not read as an int.
    if (e != nullptr) {
        *e = 'd';
    } else if (std::strchr(text, '.') == nullptr) {
        std::strcat(text, "d+0");
    }
    return write_ascii_value(w, text);
}

// The text is made and its length checked before the value is started, so a timestamp that cannot
// be formatted leaves the output untouched.
ion_error_code _ion_writer_text_write_timestamp(_ion_writer* w, _ion_timestamp* value) {
    if (value == nullptr) return _ion_writer_text_write_typed_null(w, tid_TIMESTAMP);
    char text[kTimestampText];
    int written = 0;
    ion_error_code err =
        ion_timestamp_to_string(value, text, kTimestampText, &written, &w->deccontext);
    if (err != ION_OK) return err;
    if (written < 0 || written > kTimestampText) return fail(ION_ERR_INVALID_TIMESTAMP);
    err = writer_text_start_value(w);
    if (err == ION_OK) err = put(w->output, text, written);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// Used for symbol values, field names and annotations alike. Only a symbol value, marked by
// is_value, may be empty; a field name or annotation needs at least one byte.
ion_error_code _ion_writer_text_append_symbol_string(_ion_writer* w, _ion_string* text,
                                                     int is_value) {
    if (text == nullptr || text->value == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (text->length < 1 && !is_value) return fail(ION_ERR_INVALID_ARG);
    if (_ion_symbol_needs_quotes_string(text)) return append_quoted(w, text, '\'');
    return put(w->output, text->value, text->length);
}

ion_error_code _ion_writer_text_write_symbol(_ion_writer* w, _ion_string* text) {
    if (text == nullptr || text->value == nullptr) {
        // A null value pointer stands for a null symbol only when its length is zero; a length
        // without bytes is refused as a contradiction.
        if (text != nullptr && text->length != 0) return fail(ION_ERR_INVALID_ARG);
        return _ion_writer_text_write_typed_null(w, tid_SYMBOL);
    }
    ion_error_code err = writer_text_start_value(w);
    if (err == ION_OK) err = _ion_writer_text_append_symbol_string(w, text, 1);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// Looks the id up in the writer's symbol table and writes the text it finds, not the id. An entry
// without text comes out as null.symbol.
ion_error_code _ion_writer_text_write_symbol_id(_ion_writer* w, int32_t sid) {
    _ion_symbol_table* table = nullptr;
    ion_error_code err = _ion_writer_get_symbol_table_helper(w, &table);
    _ion_string* text = nullptr;
    if (err == ION_OK) err = _ion_symbol_table_find_by_sid_helper(table, sid, &text);
    if (err != ION_OK) return err;
    if (text == nullptr || text->value == nullptr) {
        return _ion_writer_text_write_typed_null(w, tid_SYMBOL);
    }
    _ion_string copy = *text;
    return _ion_writer_text_write_symbol(w, &copy);
}

ion_error_code _ion_writer_text_write_string(_ion_writer* w, _ion_string* text) {
    if (text == nullptr || text->value == nullptr) {
        if (text != nullptr && text->length != 0) return fail(ION_ERR_INVALID_ARG);
        return _ion_writer_text_write_typed_null(w, tid_STRING);
    }
    if (text->length < 0) return fail(ION_ERR_INVALID_ARG);
    ion_error_code err = writer_text_start_value(w);
    if (err == ION_OK) err = append_quoted(w, text, '"');
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// A null data pointer writes null.clob, while a non-null pointer with length 0 writes an empty
// clob, {{""}}.
ion_error_code _ion_writer_text_write_clob(_ion_writer* w, uint8_t* data, int32_t length) {
    if (data == nullptr) return _ion_writer_text_write_typed_null(w, tid_CLOB);
    ion_error_code err = writer_text_start_value(w);
    if (err == ION_OK) err = put(w->output, "{{\"", 3);
    if (err == ION_OK) err = append_clob_bytes(w->output, data, length);
    if (err == ION_OK) err = put(w->output, "\"}}", 3);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// Runs the same steps as a blob written in pieces, but within one call, so no level is pushed on
// the stack.
ion_error_code _ion_writer_text_write_blob(_ion_writer* w, uint8_t* data, int32_t length) {
    if (data == nullptr) return _ion_writer_text_write_typed_null(w, tid_BLOB);
    ion_error_code err = writer_text_start_value(w);
    if (err == ION_OK) err = put(w->output, "{{", 2);
    if (err == ION_OK) err = append_blob_bytes(w, data, length);
    if (err == ION_OK) err = close_blob_contents(w);
    if (err == ION_OK) err = put(w->output, "}}", 2);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

ion_error_code _ion_writer_text_start_lob(_ion_writer* w, ION_TYPE type) {
    if (type != tid_CLOB && type != tid_BLOB) return fail(ION_ERR_INVALID_ARG);
    ion_error_code err = writer_text_start_value(w);
    // The push has to follow writer_text_start_value, which refuses to run while a lob is on top
    // of the stack.
    if (err == ION_OK)
        err = push(w, type, writer_text_state_of(w)->separator_pending ? kFlagSeparatorPending : 0);
    if (err == ION_OK)
        err = put(w->output, type == tid_CLOB ? "{{\"" : "{{", type == tid_CLOB ? 3 : 2);
    return err;
}

ion_error_code _ion_writer_text_append_lob(_ion_writer* w, uint8_t* data, int32_t length) {
    // An empty piece is an error for a blob but is accepted for a clob, where it writes nothing.
    if (length == 0 && top_type(w) == tid_BLOB) return fail(ION_ERR_INVALID_ARG);
    switch (top_type(w)) {
        case tid_CLOB:
            return append_clob_bytes(w->output, data, length);
        case tid_BLOB:
            return append_blob_bytes(w, data, length);
        default:
            return fail(ION_ERR_INVALID_STATE);
    }
}

ion_error_code _ion_writer_text_finish_lob(_ion_writer* w) {
    ION_TYPE type = top_type(w);
    if (type != tid_CLOB && type != tid_BLOB) return fail(ION_ERR_INVALID_ARG);
    uint8_t flags = 0;
    ion_error_code err = pop(w, &type, &flags);
    // The left-over bytes must go out before the closing braces, or the end of the blob would be
    // lost.
    if (err == ION_OK && type == tid_BLOB) err = close_blob_contents(w);
    if (err == ION_OK)
        err = put(w->output, type == tid_CLOB ? "\"}}" : "}}", type == tid_CLOB ? 3 : 2);
    if (err == ION_OK) err = writer_text_close_value(w);
    return err;
}

// Writes the opener and makes the new container the current level. The parent's pending separator
// is saved in the flags before it is cleared for the children.
ion_error_code _ion_writer_text_start_container(_ion_writer* w, ION_TYPE type) {
    const char* opener = type == tid_STRUCT ? "{"
                         : type == tid_LIST ? "["
                         : type == tid_SEXP ? "("
                                            : nullptr;
    if (opener == nullptr) return fail(ION_ERR_INVALID_ARG);
    _ion_writer_text_state* t = writer_text_state_of(w);
    ion_error_code err = writer_text_start_value(w);
    if (err != ION_OK) return err;
    int in_struct = type == tid_STRUCT;
    uint8_t flags = static_cast<uint8_t>((in_struct ? kFlagInStruct : 0) |
                                         (t->separator_pending ? kFlagSeparatorPending : 0));
    err = push(w, type, flags);
    if (err != ION_OK) return err;
    // From here on writer_text_start_value expects a field name if this is a struct. It is set
    // after the container's own start, which still had to follow the parent's rule.
    w->in_struct = in_struct;
    t->separator = separator_for(type);
    err = put(w->output, opener, 1);
    if (err == ION_OK && w->options.flush_each_value) err = ion_stream_flush(w->output);
    // The first child must not be preceded by a separator.
    t->separator_pending = 0;
    return err;
}

ion_error_code _ion_writer_text_finish_container(_ion_writer* w) {
    _ion_writer_text_state* t = writer_text_state_of(w);
    ION_TYPE type = top_type(w);
    const char* closer = type == tid_STRUCT ? "}"
                         : type == tid_LIST ? "]"
                         : type == tid_SEXP ? ")"
                                            : nullptr;
    // A lob has to be ended with finish_lob, which also writes its pending bytes, so it is refused
    // here together with depth 0.
    if (t->depth == 0 || lob_is_open(w)) return fail(ION_ERR_INVALID_STATE);
    if (closer == nullptr) return fail(ION_ERR_INVALID_ARG);
    uint8_t flags = 0;
    ion_error_code err = pop(w, &type, &flags);
    if (err != ION_OK) return err;
    t->separator_pending = (flags & kFlagSeparatorPending) != 0;
    // The level is already popped, so the indent puts the closer in the same column as the start
    // of the container's own line. An empty container gets this line break as well.
    if (w->options.pretty_print) {
        err = put_char(w->output, '\n');
        if (err == ION_OK) err = indent(w);
    }
    if (err == ION_OK) err = put(w->output, closer, 1);
    if (err == ION_OK) err = writer_text_close_value(w);
    // The parent's flag says whether the next value needs a field name again; at depth 0 none
    // does.
    w->in_struct = t->depth > 0 && (t->flag_stack[t->depth - 1] & kFlagInStruct) != 0;
    return err;
}

// A container or lob still open makes the result ION_ERR_INVALID_STATE, but the final newline and
// the flush are still carried out. The first error is the one returned.
ion_error_code _ion_writer_text_close(_ion_writer* w) {
    ion_error_code result = ION_OK;
    if (_ion_writer_text_has_open_container(w)) result = fail(ION_ERR_INVALID_STATE);
    if (w->output == nullptr) return result;
    if (w->options.pretty_print) {
        ion_error_code err = put_char(w->output, '\n');
        if (result == ION_OK) result = err;
    }
    ion_error_code err = ion_stream_flush(w->output);
    return result == ION_OK ? err : result;
}

ion_error_code _ion_writer_text_append_escaped_string(_ion_stream* out, const _ion_string* text,
                                                      int quote) {
    return append_escaped(out, text, quote, true);
}

ion_error_code _ion_writer_text_append_escaped_string_utf8(_ion_stream* out,
                                                           const _ion_string* text, int quote) {
    return append_escaped(out, text, quote, false);
}

// Decodes one UTF-8 sequence. The lead byte gives the number of following bytes, and each of those
// adds six bits: 0xC3 0xA9 starts at 3 and ends at (3 << 6) | 0x29 = 0xE9.
ion_error_code _ion_writer_text_read_unicode_scalar(const uint8_t* at, const uint8_t* end,
                                                    int32_t* code_point, int32_t* used) {
    if (at >= end) return fail(ION_ERR_INVALID_UNICODE);
    uint8_t b = *at;
    int32_t extra = 0;
    int32_t value = 0;
    if (b <= 0x7F) {
        value = b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1;
        value = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        value = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        value = b & 0x07;
    } else {
        return fail(ION_ERR_INVALID_UNICODE);
    }
    // Checked before the loop reads on, so a sequence cut off by the end of the text is refused
    // and nothing past end is read.
    if (end - at <= extra) return fail(ION_ERR_INVALID_UNICODE);
    for (int32_t i = 1; i <= extra; i++) {
        if ((at[i] & 0xC0) != 0x80) return fail(ION_ERR_INVALID_UNICODE);
        value = (value << 6) | (at[i] & 0x3F);
    }
    // Surrogates 0xD800 to 0xDFFF are not characters of their own, and Unicode ends at 0x10FFFF.
    if (extra == 2 && value >= 0xD800 && value <= 0xDFFF) return fail(ION_ERR_INVALID_UNICODE);
    if (extra == 3 && value >= 0x110000) return fail(ION_ERR_INVALID_UNICODE);
    *code_point = value;
    *used = extra + 1;
    return ION_OK;
}

ion_error_code _ion_writer_text_append_unicode_scalar(_ion_stream* out, int32_t code_point) {
    if (code_point < 0 || code_point > 0x10FFFF) return fail(ION_ERR_INVALID_UNICODE);
    if (code_point <= 0x7F) return put_char(out, code_point);
    if (code_point <= 0xFF) return put_hex(out, "\\x", static_cast<uint32_t>(code_point), 2);
    if (code_point <= 0xFFFF) return put_hex(out, "\\u", static_cast<uint32_t>(code_point), 4);
    return put_hex(out, "\\U", static_cast<uint32_t>(code_point), 8);
}

}  // extern "C"
