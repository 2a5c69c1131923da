// The text reader: where it stands, moving from value to value, containers, annotations,
// field names, and the version markers and symbol tables that the input carries.
#include "ion_reader_text.h"

#include <climits>
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_reader_text_fast.h"
#include "ion_utf8.h"

namespace {

_ion_text_reader* text_of(_ion_reader* r) {
    return &r->text;
}

// True also between values and at a container's end. Just NONE and FAILED are refused, so at the
// end get_type succeeds and reports tid_EOF.
bool has_value(const _ion_text_reader* t) {
    return t->state != ION_TEXT_STATE_NONE && t->state != ION_TEXT_STATE_FAILED;
}

ion_error_code reader_text_need_value(const _ion_text_reader* t) {
    return has_value(t) ? ION_OK : ion::fail(ION_ERR_INVALID_STATE);
}

// The flag a token must carry to follow a value in the container.
int32_t follow_flag(ION_TYPE parent) {
    switch (parent) {
        case tid_DATAGRAM:
            return ION_TOKEN_FOLLOWS_TOP;
        case tid_SEXP:
            return ION_TOKEN_FOLLOWS_SEXP;
        case tid_LIST:
            return ION_TOKEN_FOLLOWS_LIST;
        case tid_STRUCT:
            return ION_TOKEN_FOLLOWS_STRUCT;
        // Zero matches no token flag, and the follow check turns it into ION_ERR_WRONG_TOKEN
        // before it reads anything.
        default:
            return 0;
    }
}

// The token that ends the container.
ION_SUB_TYPE closing_token(ION_TYPE parent) {
    switch (parent) {
        case tid_SEXP:
            return IST_CLOSE_PAREN;
        case tid_LIST:
            return IST_CLOSE_BRACKET;
        case tid_STRUCT:
            return IST_CLOSE_SINGLE_BRACE;
        // The datagram comes here: the end of the input is what closes the top level.
        default:
            return IST_EOF;
    }
}

// Whatever is neither an s-expression nor a list gets '}', so this must be called with a real
// container type. Step-out does so, since it has already refused the top level.
int closing_char(ION_TYPE container) {
    return container == tid_SEXP ? ')' : container == tid_LIST ? ']' : '}';
}

// True for a closer of any kind, matching or not. The caller must still compare the token with
// closing_token, or a list could be ended by ')'.
bool is_closing(ION_SUB_TYPE token) {
    return token == IST_EOF || (token->flags & ION_TOKEN_CLOSES) != 0;
}

// A null value equals nothing, not even another null value, so text that is absent cannot match a
// name by having length 0. Case and bytes must agree exactly.
bool same_text(const _ion_string& a, const _ion_string& b) {
    return a.length == b.length && a.value != nullptr && b.value != nullptr &&
           std::memcmp(a.value, b.value, static_cast<size_t>(a.length)) == 0;
}

bool has_annotation_text(const _ion_text_reader* t, const _ion_string& text) {
    for (int32_t i = 0; i < t->annotation_count; i++) {
        if (same_text(t->annotations[i], text)) return true;
    }
    return false;
}

// Looks the text up in the table that is current at the time of the call, so the same annotation
// can give another id once a version marker or a new local table has been taken in.
ion_error_code symbol_id(_ion_reader* r, _ion_string* text, int32_t* sid) {
    _ion_symbol_table* table = nullptr;
    ion_error_code err = _ion_reader_text_get_symbol_table(r, &table);
    if (err != ION_OK) return err;
    if (table == nullptr) return ion::fail(ION_ERR_WRONG_TOKEN);
    return _ion_symbol_table_local_find_by_name(table, text, sid, nullptr);
}

// Reads a token's whole text into a buffer of `size` bytes (its NUL included).
ion_error_code read_token_text(_ion_scanner* s, ION_SUB_TYPE token, uint8_t* buffer, int32_t size,
                               int32_t* length) {
    // load_utas sets this state once it has a symbol's text in the value buffer; the scanner is
    // then past the token and cannot scan it again. The length test uses >= to keep a byte for the
    // NUL: 10 bytes of text need a size of at least 11.
    if (s->_value_state == 1) {
        // Already read (a token put back after its text was taken).
        if (s->_value.length >= size) return ion::fail(ION_ERR_TOKEN_TOO_LONG);
        // The text may already stand in the buffer asked for. Otherwise it is moved with memmove,
        // which stays correct if the two areas overlap.
        if (buffer != s->_value.value) {
            std::memmove(buffer, s->_value.value, static_cast<size_t>(s->_value.length));
        }
        buffer[s->_value.length] = '\0';
        *length = s->_value.length;
        return ION_OK;
    }
    int count = 0, complete = 0;
    ion_error_code err = _ion_scanner_read_as_string(s, reinterpret_cast<char*>(buffer), size,
                                                     token, &count, &complete);
    if (err != ION_OK) return err;
    // The scanner filled the buffer before the token ended. A shortened name could pass for a
    // different one, so this is an error and no part of the text is used.
    if (!complete) return ion::fail(ION_ERR_TOKEN_TOO_LONG);
    *length = count;
    return ION_OK;
}

// Ion text is UTF-8: a quoted field name or annotation with other bytes is refused when it is
// read, as a string or symbol value is when the caller reads it (a plain symbol is ASCII).
ion_error_code check_name_text(ION_SUB_TYPE token, const uint8_t* text, int32_t length) {
    return token == IST_SYMBOL_PLAIN ? ION_OK : _ion_validate_whole_utf8(text, length);
}

// Copies the text into the annotation area, because the scanner's value buffer it came from is
// written again by the next symbol. On failure neither the count nor the cursor has moved.
ion_error_code add_annotation(_ion_text_reader* t, const _ion_string& text) {
    if (t->annotation_count >= t->max_annotation_count) {
        return ion::fail(ION_ERR_TOO_MANY_ANNOTATIONS);
    }
    // Bytes left between the cursor and the end of the area. The sum below is done in 64 bits, so
    // adding the NUL to a very large length cannot overflow.
    int64_t room = (t->annotation_area + t->annotation_area_size) - t->annotation_cursor;
    if (static_cast<int64_t>(text.length) + 1 > room) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
    std::memcpy(t->annotation_cursor, text.value, static_cast<size_t>(text.length));
    t->annotation_cursor[text.length] = '\0';
    t->annotations[t->annotation_count].length = text.length;
    t->annotations[t->annotation_count].value = t->annotation_cursor;
    t->annotation_count++;
    t->annotation_cursor += text.length + 1;
    return ION_OK;
}

// Leaves the reader at the top level after a failure inside a symbol table's struct.
void unwind_to_top(_ion_reader* r) {
    // The loader may fail several containers deep. The state is not set here: the error travels up
    // through advance to _ion_reader_text_next, which marks the reader as failed.
    _ion_text_reader* t = text_of(r);
    t->quick = 0;
    t->container_count = 0;
    t->parent_type = tid_DATAGRAM;
    r->depth = 0;
}

// Called with the reader on the annotated struct at the top level. The loader calls the reader
// again from inside advance, so the per-value fields cannot be relied on after it returns.
ion_error_code load_symbol_table(_ion_reader* r, bool local) {
    _ion_text_reader* t = text_of(r);
    _ion_symbol_table* system = nullptr;
    ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (err != ION_OK) return err;
    void* owner = nullptr;
    if (local) {
        err = _ion_reader_get_new_local_symbol_table_owner(r, &owner);
        if (err != ION_OK) return err;
    } else {
        // A shared table goes into the catalog, so it is built with the catalog's owner and not
        // with this reader's.
        owner = r->catalog->owner;
    }
    // The loader walks the struct through the reader interface.
    t->state = ION_TEXT_STATE_CONTAINER;
    // These are the fields step-in looks at: it refuses a state other than CONTAINER and takes the
    // new parent type from the type.
    t->type = tid_STRUCT;
    t->token = IST_STRUCT;
    _ion_symbol_table* table = nullptr;
    err = _ion_symbol_table_load_helper(r, owner, system, &table);
    // Success without a table would otherwise make a null table current or put one in the catalog.
    if (err == ION_OK && table == nullptr) err = ion::fail(ION_ERR_NOT_A_SYMBOL_TABLE);
    if (err != ION_OK) {
        unwind_to_top(r);
        return err;
    }
    if (local) {
        r->current_symtab = table;
        return ION_OK;
    }
    // A shared table changes just the catalog. The current symbol table stays as it was.
    return _ion_catalog_add_symbol_table_helper(r->catalog, table);
}

// A put-back token and the text after it, when the caller leaves a container early.
ion_error_code skip_put_back_token(_ion_text_reader* t, bool* closed) {
    _ion_scanner* s = &t->scanner;
    *closed = false;
    // IST_NONE means that nothing is pending, and the scanner then already stands inside the
    // container's remaining text.
    if (s->_unread_token == IST_NONE) return ION_OK;
    ION_SUB_TYPE token = IST_NONE;
    ion_error_code err = _ion_scanner_next(s, &token);
    if (err != ION_OK) return err;
    // The closer has now been consumed. Step-out must learn this, or its search for a closer would
    // run on and swallow the end of the enclosing container.
    if (token == closing_token(t->parent_type)) {
        *closed = true;
        return ION_OK;
    }
    // A pending opener needs its whole contents passed first. In [1, [2], 3] with the inner '['
    // pending, a search for ']' would otherwise stop after the 2.
    return _ion_scanner_skip_value_contents(s, token);
}

// The END state stays until a step-out or a reset, so calling next again at the end reports
// tid_EOF again without reading further.
ion_error_code end_of_container(_ion_text_reader* t, ION_SUB_TYPE token, ION_TYPE* type) {
    t->state = ION_TEXT_STATE_END;
    t->token = token;
    t->type = tid_EOF;
    *type = tid_EOF;
    return ION_OK;
}

// Finishes the value the reader stands on, checks what follows it, clears the per-value fields and
// then reads the next field name, annotations and token. The state chooses which of these steps
// run, so each step must leave the right state for the one after it.
ion_error_code advance(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = text_of(r);
    _ion_scanner* s = &t->scanner;
    for (;;) {
        ion_error_code err = ION_OK;
        if (t->state == ION_TEXT_STATE_CONTENTS || t->state == ION_TEXT_STATE_CONTAINER) {
            // Whatever the caller did not read of the value is skipped unconverted.
            err = _ion_scanner_skip_value_contents(s, t->token);
            if (err != ION_OK) return err;
            t->state = ION_TEXT_STATE_COMPLETE;
        }
        // A reader just opened, reset or stepped into a container is in a NEXT state instead and
        // skips this check, as no value precedes the first one.
        if (t->state == ION_TEXT_STATE_COMPLETE) {
            err = _ion_reader_text_check_follow_token(r);
            if (err != ION_OK) return err;
        }
        // A token put back by the follow check keeps its start across the value reset.
        int64_t start = s->_token_start;
        bool put_back = s->_unread_token != IST_NONE;
        _ion_reader_text_reset_value(r);
        if (put_back) s->_token_start = start;

        // Either the follow check has just consumed the closer or the reader was already at the
        // end. In both cases there is no token left to read.
        if (t->state == ION_TEXT_STATE_END) {
            return end_of_container(t, closing_token(t->parent_type), type);
        }
        ION_SUB_TYPE token = IST_NONE;
        if (t->state == ION_TEXT_STATE_FIELD_NEXT) {
            err = _ion_reader_text_load_fieldname(r, &token);
            if (err != ION_OK) return err;
            // An empty struct, {}, ends here. After a field, the follow check has already dealt
            // with the closing brace.
            if (token == IST_CLOSE_SINGLE_BRACE) return end_of_container(t, token, type);
        } else if (t->state != ION_TEXT_STATE_VALUE_NEXT) {
            return ion::fail(ION_ERR_INVALID_STATE);
        }
        // Runs after the field name, as annotations belong to the value: in {f: a::5} the name is
        // f, the annotation is a and the token returned is the 5.
        err = _ion_reader_text_load_utas(r, &token);
        if (err != ION_OK) return err;
        if (is_closing(token)) {
            // Only the container's own end closes it, and nothing may annotate or name it.
            if (token == IST_EOF && t->parent_type != tid_DATAGRAM) {
                return ion::fail(ION_ERR_UNEXPECTED_EOF);
            }
            // Refuses a closer of the wrong kind as well as [a::] and {f:}, where an annotation or
            // a field name has been read but no value follows.
            if (token != closing_token(t->parent_type) || t->annotation_count > 0 ||
                t->field_name.value != nullptr) {
                return ion::fail(ION_ERR_INVALID_TOKEN);
            }
            return end_of_container(t, token, type);
        }
        // In [1,,2] the follow check consumes the first comma and puts the second back, which then
        // arrives here as if it were a value.
        if (token->state == ION_TOKEN_STATE_NONE || token->state == ION_TOKEN_STATE_NOT_VALUE ||
            token->state == ION_TOKEN_STATE_COLON) {
            // A comma or colon where a value should be.
            return ion::fail(ION_ERR_INVALID_TOKEN);
        }
        // Taken after the annotations, so it marks the value itself. The start of the first
        // annotation is kept separately in annotation_start.
        t->value_start = s->_token_start;
        t->token = token;
        t->type = token->type;
        t->state = token->state;
        // Version markers and symbol tables count just at the top level; the same text inside a
        // container is an ordinary value.
        if (t->parent_type == tid_DATAGRAM) {
            int processed = 0;
            err = _ion_reader_text_check_for_system_values_to_skip_or_process(r, token, &processed);
            if (err != ION_OK) return err;
            if (processed) {
                // The system value is treated as one already read: the next turn of the loop
                // checks what follows it and clears its annotations, and the caller does not see
                // it.
                t->state = ION_TEXT_STATE_COMPLETE;
                continue;
            }
        }
        *type = t->type;
        return ION_OK;
    }
}

}  // namespace

extern "C" {

// Life cycle.

ion_error_code _ion_reader_text_open_alloc_buffered_string(_ion_reader* r, int32_t size,
                                                           _ion_string* text, uint8_t** buffer,
                                                           int32_t* buffer_size) {
    // The size must leave room for at least one byte, the NUL of an empty text. The text starts
    // out empty, pointing at the start of the new buffer.
    if (size < 1) return ion::fail(ION_ERR_INVALID_ARG);
    auto* bytes = static_cast<uint8_t*>(_ion_alloc_with_owner(r, size));
    if (bytes == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    *buffer = bytes;
    *buffer_size = size;
    text->length = 0;
    text->value = bytes;
    return ION_OK;
}

ion_error_code _ion_reader_text_open_realloc_buffered_string(_ion_reader* r, int32_t size,
                                                             _ion_string* text, uint8_t** buffer,
                                                             int32_t* buffer_size) {
    // The buffer can grow or keep its size but not shrink.
    if (size < *buffer_size) return ion::fail(ION_ERR_INVALID_ARG);
    auto* bytes = static_cast<uint8_t*>(_ion_realloc_with_owner(r, size, *buffer, *buffer_size));
    if (bytes == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    // The text may begin part way into the buffer, so its offset is carried over: 5 bytes into the
    // old buffer becomes 5 bytes into the new one. A null value or an offset outside the new size
    // goes to the start. The length is left alone.
    int64_t used = text->value != nullptr ? text->value - *buffer : 0;
    *buffer = bytes;
    *buffer_size = size;
    text->value = bytes + (used >= 0 && used <= size ? used : 0);
    return ION_OK;
}

// Takes all the buffers from the reader as owner, sized by its options. The value reset comes last
// because it needs the annotation area for its cursor and an initialized scanner.
ion_error_code _ion_reader_text_open(_ion_reader* r) {
    _ion_text_reader* t = text_of(r);
    const _ion_reader_options& o = r->options;
    int64_t array_bytes = static_cast<int64_t>(o.max_annotation_count) * sizeof(_ion_string);
    // One extra byte for each annotation holds its NUL, so the whole option size is left for text:
    // a maximum of 10 annotations and 512 bytes give an area of 522. The sums are in 64 bits
    // because the allocator takes 32-bit sizes.
    int64_t area_bytes = static_cast<int64_t>(o.max_annotation_count) + o.annotation_buffer_size;
    if (array_bytes > INT32_MAX || area_bytes > INT32_MAX) return ion::fail(ION_ERR_INVALID_ARG);
    ion_error_code err = _ion_reader_text_open_alloc_buffered_string(
        r, o.field_name_buffer_size, &t->field_name, &t->field_name_buffer,
        &t->field_name_buffer_size);
    if (err != ION_OK) return err;
    t->annotations =
        static_cast<_ion_string*>(_ion_alloc_with_owner(r, static_cast<int32_t>(array_bytes)));
    t->annotation_area =
        static_cast<uint8_t*>(_ion_alloc_with_owner(r, static_cast<int32_t>(area_bytes)));
    if (t->annotations == nullptr || t->annotation_area == nullptr) {
        return ion::fail(ION_ERR_NO_MEMORY);
    }
    t->max_annotation_count = o.max_annotation_count;
    t->annotation_area_size = static_cast<int32_t>(area_bytes);
    // A stack of fixed size holding the parent type of each container entered. Step-in checks the
    // same limit before it writes.
    t->container_parents = static_cast<ION_TYPE*>(
        _ion_alloc_with_owner(r, ION_TEXT_READER_MAX_DEPTH * sizeof(ION_TYPE)));
    if (t->container_parents == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    t->container_count = 0;
    t->first_field_skips = 0;
    t->quick = 0;
    err = _ion_scanner_initialize(&t->scanner, r);
    if (err != ION_OK) return err;
    t->state = ION_TEXT_STATE_VALUE_NEXT;
    t->parent_type = tid_DATAGRAM;
    return _ion_reader_text_reset_value(r);
}

// Clears what belongs to one value but leaves the state and parent type alone, so callers set
// those themselves. Rewinding the cursor lets the next annotations overwrite the old ones, so
// strings that point into the area are good just until this call.
ion_error_code _ion_reader_text_reset_value(_ion_reader* r) {
    _ion_text_reader* t = text_of(r);
    t->annotation_count = 0;
    t->field_name.length = 0;
    // A null value, not a zero length, is what marks a value without a field name. The buffer
    // itself is kept for the next name.
    t->field_name.value = nullptr;
    t->type = tid_none;
    t->value_start = -1;
    t->annotation_start = -1;
    t->annotation_cursor = t->annotation_area;
    t->token = IST_NONE;
    return _ion_scanner_reset_value(&t->scanner);
}

ion_error_code _ion_reader_text_reset_reader(_ion_reader* r) {
    _ion_text_reader* t = text_of(r);
    _ion_reader_text_reset_value(r);
    t->quick = 0;
    t->state = ION_TEXT_STATE_VALUE_NEXT;
    t->parent_type = tid_DATAGRAM;
    t->container_count = 0;
    _ion_scanner_reset(&t->scanner);
    // Points the scanner at the stream the reader holds at this moment.
    t->scanner._stream = r->stream;
    return ION_OK;
}

ion_error_code _ion_reader_text_reset(_ion_reader* r, ION_TYPE parent) {
    // A reset drops the stack of containers, so reading can resume just at the top level.
    if (parent != tid_DATAGRAM) return ion::fail(ION_ERR_INVALID_ARG);
    return _ion_reader_text_reset_reader(r);
}

ion_error_code _ion_reader_text_close(_ion_reader* r) {
    text_of(r)->quick = 0;
    _ion_reader_reset_local_symbol_table(r);
    return _ion_scanner_close(&text_of(r)->scanner);
}

// Moving.

ion_error_code _ion_reader_text_check_follow_token(_ion_reader* r) {
    // Consumes the separator or closer after a finished value and sets the next state. In [1, 2]
    // after the 1, the comma is taken and the 2 is read and put back, giving VALUE_NEXT; in [1, ]
    // the bracket after the comma gives END.
    _ion_text_reader* t = text_of(r);
    _ion_scanner* s = &t->scanner;
    int32_t flag = follow_flag(t->parent_type);
    if (flag == 0) return ion::fail(ION_ERR_WRONG_TOKEN);
    ION_SUB_TYPE token = IST_NONE;
    ion_error_code err = _ion_scanner_next(s, &token);
    if (err != ION_OK) return err;
    // Tested before the flags so that input which stops inside a container is reported as cut
    // short and not as a bad token.
    if (token == IST_EOF && t->parent_type != tid_DATAGRAM) {
        return ion::fail(ION_ERR_UNEXPECTED_EOF);
    }
    if ((token->flags & flag) == 0) return ion::fail(ION_ERR_INVALID_TOKEN);
    if (token == IST_COMMA) {
        err = _ion_scanner_next(s, &token);
        if (err != ION_OK) return err;
    }
    if (token == closing_token(t->parent_type)) {
        // The closer is not put back. The END state alone records that it has been consumed, and
        // both advance and step-out rely on that.
        t->state = ION_TEXT_STATE_END;
        return ION_OK;
    }
    t->quick = 0;  // a token put back: the scan must take it
    err = _ion_scanner_un_next(s, token);
    if (err != ION_OK) return err;
    t->state = t->parent_type == tid_STRUCT ? ION_TEXT_STATE_FIELD_NEXT : ION_TEXT_STATE_VALUE_NEXT;
    return ION_OK;
}

ion_error_code _ion_reader_text_load_fieldname(_ion_reader* r, ION_SUB_TYPE* out) {
    // Leaves the reader past the colon with the name in its own buffer, apart from the scanner's
    // value buffer, so that reading the annotations and a symbol value does not overwrite it.
    _ion_text_reader* t = text_of(r);
    _ion_scanner* s = &t->scanner;
    ION_SUB_TYPE token = IST_NONE;
    ion_error_code err = _ion_scanner_next(s, &token);
    if (err != ION_OK) return err;
    // Returned with no name set, which tells advance that the struct has ended.
    if (token == IST_CLOSE_SINGLE_BRACE) {
        *out = token;
        return ION_OK;
    }
    if (token == IST_EOF) return ion::fail(ION_ERR_UNEXPECTED_EOF);
    // Strings may name fields as well as symbols, so {a:1}, {'a':1} and {"a":1} all give the name
    // a.
    if (token != IST_SYMBOL_PLAIN && token != IST_SYMBOL_QUOTED && token != IST_STRING_PLAIN &&
        token != IST_STRING_LONG) {
        return ion::fail(ION_ERR_INVALID_FIELD_NAME);
    }
    int32_t length = 0;
    err = read_token_text(s, token, t->field_name_buffer, t->field_name_buffer_size, &length);
    if (err == ION_OK) err = check_name_text(token, t->field_name_buffer, length);
    if (err != ION_OK) return err;
    t->field_name.length = length;
    t->field_name.value = t->field_name_buffer;
    ION_SUB_TYPE colon = IST_NONE;
    err = _ion_scanner_next(s, &colon);
    if (err != ION_OK) return err;
    if (colon != IST_SINGLE_COLON) return ion::fail(ION_ERR_INVALID_FIELD_NAME);
    *out = token;
    return ION_OK;
}

ion_error_code _ion_reader_text_load_utas(_ion_reader* r, ION_SUB_TYPE* out) {
    // Whether a symbol is an annotation or the value depends on what follows it, so its text is
    // read before looking for the double colon. For a::b::5 the loop stores a, then b, and returns
    // the token for 5 with an annotation count of 2.
    _ion_text_reader* t = text_of(r);
    _ion_scanner* s = &t->scanner;
    for (;;) {
        ION_SUB_TYPE token = IST_NONE;
        ion_error_code err = _ion_scanner_next(s, &token);
        if (err != ION_OK) return err;
        if (token == IST_SYMBOL_PLAIN || token == IST_SYMBOL_QUOTED) {
            int32_t length = 0;
            err = read_token_text(s, token, s->_value_buffer, s->_value_buffer_size, &length);
            if (err != ION_OK) return err;
            s->_value.length = length;
            s->_value.value = s->_value_buffer;
            // Marks the text as already taken, so a later read of this symbol uses the buffer
            // instead of scanning again from past its end.
            s->_value_state = 1;
            int found = 0;
            err = _ion_scanner_peek_double_colon(s, &found);
            if (err != ION_OK) return err;
            if (found) {
                err = check_name_text(token, s->_value_buffer, length);
                if (err != ION_OK) return err;
                // Set for the first annotation alone: the offset reported for the value covers all
                // of its annotations.
                if (t->annotation_count == 0) t->annotation_start = s->_token_start;
                err = add_annotation(t, s->_value);
                if (err != ION_OK) return err;
                continue;
            }
            // Reached when no double colon follows, so this refuses '' as a value.
            if (token == IST_SYMBOL_QUOTED && length == 0) {
                return ion::fail(ION_ERR_INVALID_SYMBOL);
            }
        } else if (token == IST_DOUBLE_BRACE) {
            // The opening braces are the same for a blob and a clob. The scanner must look further
            // to tell which one it is, and the token is replaced by the answer.
            err = _ion_scanner_next_distinguish_lob(s, &token);
            if (err != ION_OK) return err;
        }
        *out = token;
        return ION_OK;
    }
}

ion_error_code _ion_reader_text_check_for_system_values_to_skip_or_process(_ion_reader* r,
                                                                           ION_SUB_TYPE token,
                                                                           int* processed) {
    _ion_text_reader* t = text_of(r);
    *processed = 0;
    // The marker counts just as a plain symbol without annotations; quoted or annotated, the same
    // text is an ordinary value. The comparison works because load_utas left the symbol's text in
    // the scanner.
    if (token == IST_SYMBOL_PLAIN && t->annotation_count == 0) {
        if (!same_text(t->scanner._value, ION_SYMBOL_VTM_STRING)) return ION_OK;
        _ion_symbol_table* system = nullptr;
        ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
        if (err != ION_OK) return err;
        // A version marker starts afresh: the local table is dropped before the system table
        // becomes current, so ids defined earlier no longer apply.
        _ion_reader_reset_local_symbol_table(r);
        r->current_symtab = system;
        *processed = 1;
        return ION_OK;
    }
    if ((token != IST_STRUCT && token != IST_NULL_STRUCT) || t->annotation_count == 0) {
        return ION_OK;
    }
    // With the option set to 1 the struct is returned to the caller as plain data and is not
    // loaded. A struct carrying both annotations is treated as local.
    bool local = has_annotation_text(t, ION_SYMBOL_SYMBOL_TABLE_STRING) &&
                 r->options.return_local_symbol_tables != 1;
    bool shared = !local && has_annotation_text(t, ION_SYMBOL_SHARED_SYMBOL_TABLE_STRING) &&
                  r->options.return_shared_symbol_tables != 1;
    if (!local && !shared) return ION_OK;
    *processed = 1;
    if (token == IST_NULL_STRUCT) {
        // A null table defines nothing: the system symbols alone apply.
        if (local) _ion_reader_reset_local_symbol_table(r);
        return ION_OK;
    }
    return load_symbol_table(r, local);
}

ion_error_code _ion_reader_text_next(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = text_of(r);
    t->quick = 0;  // the full path may leave the reader where the quick paths may not run
    if (!has_value(t)) return ion::fail(ION_ERR_INVALID_STATE);
    // The result goes through a local, so the caller's type is left untouched when the move fails.
    ION_TYPE found = tid_none;
    ion_error_code err = advance(r, &found);
    if (err != ION_OK) {
        // Input that went wrong is not read on: every next fails until a reset or seek.
        t->state = ION_TEXT_STATE_FAILED;
        return err;
    }
    r->at_end = found == tid_EOF;
    *type = found;
    return ION_OK;
}

ion_error_code _ion_reader_text_step_in(_ion_reader* r) {
    _ion_text_reader* t = text_of(r);
    t->quick = 0;
    if (t->state != ION_TEXT_STATE_CONTAINER) return ion::fail(ION_ERR_INVALID_STATE);
    if (t->container_count >= ION_TEXT_READER_MAX_DEPTH) return ion::fail(ION_ERR_INVALID_STATE);
    // Saves the outer parent before it is replaced. For [{a:1}], entering the list pushes
    // tid_DATAGRAM and entering the struct pushes tid_LIST. Nothing is read here, as the scanner
    // already stands past the opener.
    t->container_parents[t->container_count++] = t->parent_type;
    t->parent_type = t->type;
    t->state = t->type == tid_STRUCT ? ION_TEXT_STATE_FIELD_NEXT : ION_TEXT_STATE_VALUE_NEXT;
    r->at_end = 0;
    return ION_OK;
}

ion_error_code _ion_reader_text_step_out(_ion_reader* r) {
    _ion_text_reader* t = text_of(r);
    _ion_scanner* s = &t->scanner;
    t->quick = 0;
    if (t->container_count == 0) return ion::fail(ION_ERR_STEP_OUT_AT_TOP);
    if (!has_value(t)) return ion::fail(ION_ERR_INVALID_STATE);
    // At END the closer has been consumed, so there is nothing left to skip.
    if (t->state != ION_TEXT_STATE_END) {
        // The rest of the container is skipped now, so that stepping out of several
        // containers in a row leaves each of them behind.
        bool closed = false;
        ion_error_code err = ION_OK;
        if (t->state == ION_TEXT_STATE_CONTENTS || t->state == ION_TEXT_STATE_CONTAINER) {
            // The reader stands on a value whose text has not been passed. That goes first, or a
            // closer inside it could be taken for the container's own.
            err = _ion_scanner_skip_value_contents(s, t->token);
        } else {
            err = skip_put_back_token(t, &closed);
        }
        if (err == ION_OK && !closed)
            err = _ion_scanner_skip_container(s, closing_char(t->parent_type));
        if (err != ION_OK) {
            t->state = ION_TEXT_STATE_FAILED;
            return err;
        }
    }
    ION_TYPE left = t->parent_type;
    t->parent_type = t->container_parents[--t->container_count];
    // The reset clears the type and leaves the state, so both are set after it. The container then
    // counts as a finished value, and the next move begins by checking what follows it in the
    // outer container.
    _ion_reader_text_reset_value(r);
    t->type = left;
    t->state = ION_TEXT_STATE_COMPLETE;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_depth(_ion_reader* r, int32_t* depth) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    *depth = t->container_count;
    return ION_OK;
}

// The current value.

ion_error_code _ion_reader_text_get_type(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    *type = t->type;
    return ION_OK;
}

// Answered from the token's flags alone, without reading the value's text.
ion_error_code _ion_reader_text_is_null(_ion_reader* r, int* is_null) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    *is_null = (t->token->flags & ION_TOKEN_TYPED_NULL) != 0;
    return ION_OK;
}

ion_error_code _ion_reader_text_has_any_annotations(_ion_reader* r, int* has) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    *has = t->annotation_count > 0;
    return ION_OK;
}

ion_error_code _ion_reader_text_has_annotation(_ion_reader* r, _ion_string* text, int* has) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    *has = has_annotation_text(t, *text);
    return ION_OK;
}

ion_error_code _ion_reader_text_has_annotation_sid(_ion_reader* r, int32_t sid, int* has) {
    // Ids are found by looking up each annotation's text in the current table, stopping at the
    // first match. A failed lookup ends the search with its error.
    _ion_text_reader* t = text_of(r);
    *has = 0;
    for (int32_t i = 0; i < t->annotation_count; i++) {
        int32_t id = 0;
        ion_error_code err = symbol_id(r, &t->annotations[i], &id);
        if (err != ION_OK) return err;
        if (id == sid) {
            *has = 1;
            break;
        }
    }
    return ION_OK;
}

ion_error_code _ion_reader_text_get_annotation_count(_ion_reader* r, int32_t* count) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    *count = t->annotation_count;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_an_annotation(_ion_reader* r, int32_t index, _ion_string* out) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    if (index < 0 || index >= t->annotation_count) return ion::fail(ION_ERR_INVALID_ARG);
    // The copy is made from the temporary pool, so it does not point into the annotation area that
    // the next move reuses.
    return ion_string_copy_to_owner(r->temp_pool, out, &t->annotations[index]);
}

ion_error_code _ion_reader_text_get_annotations(_ion_reader* r, _ion_string* array, int32_t max,
                                                int32_t* count) {
    _ion_text_reader* t = text_of(r);
    // Checked before anything is written. If a later copy fails, the entries before it are already
    // filled but the count is not set.
    if (max < t->annotation_count) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
    for (int32_t i = 0; i < t->annotation_count; i++) {
        ion_error_code err = ion_string_copy_to_owner(r->temp_pool, &array[i], &t->annotations[i]);
        if (err != ION_OK) return err;
    }
    *count = t->annotation_count;
    return ION_OK;
}

ion_error_code _ion_reader_get_annotations(_ion_reader* r, _ion_string* array, int32_t max,
                                           int32_t* count) {
    if (r == nullptr || array == nullptr || count == nullptr) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    if (r->kind != ION_READER_KIND_TEXT) return ion::fail(ION_ERR_INVALID_STATE);
    _ion_text_reader* t = text_of(r);
    if (max < t->annotation_count) return ion::fail(ION_ERR_INVALID_ARG);
    // These strings are not copied: they point into the reader's annotation area, and moving to
    // another value or stepping out lets it be overwritten.
    for (int32_t i = 0; i < t->annotation_count; i++) array[i] = t->annotations[i];
    *count = t->annotation_count;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_annotation_sids(_ion_reader* r, int32_t* array, int32_t max,
                                                    int32_t* count) {
    _ion_text_reader* t = text_of(r);
    if (max < t->annotation_count) return ion::fail(ION_ERR_INVALID_ARG);
    for (int32_t i = 0; i < t->annotation_count; i++) {
        ion_error_code err = symbol_id(r, &t->annotations[i], &array[i]);
        if (err != ION_OK) return err;
    }
    *count = t->annotation_count;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_field_name(_ion_reader* r, _ion_string** name) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    // Must come before the name is handed out. The caller gets a pointer to the reader's own
    // field, whose contents change on the next move; without a field name its value is null.
    ion_text_fast::own_field_name(t);
    *name = &t->field_name;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_field_sid(_ion_reader* r, int32_t* sid) {
    _ion_text_reader* t = text_of(r);
    ion_error_code err = reader_text_need_value(t);
    if (err != ION_OK) return err;
    // Zero stands for no field name, as at the top level or in a list, and needs no symbol lookup.
    if (t->field_name.value == nullptr) {
        *sid = 0;
        return ION_OK;
    }
    ion_text_fast::own_field_name(t);
    return symbol_id(r, &t->field_name, sid);
}

ion_error_code _ion_reader_text_get_value_offset(_ion_reader* r, int64_t* offset) {
    _ion_text_reader* t = text_of(r);
    // An annotated value is reported from its first annotation: for a::5 with the a at offset 10
    // the answer is 10, not 13. At the end of a container there is no value, hence -1.
    if (r->at_end) {
        *offset = -1;
    } else {
        *offset = t->annotation_count > 0 ? t->annotation_start : t->value_start;
    }
    return ION_OK;
}

// Text values carry no length ahead of them, so the answer is -1 for every value.
ion_error_code _ion_reader_text_get_value_length(_ion_reader* r, int32_t* length) {
    (void)r;
    *length = -1;
    return ION_OK;
}

// Tells how far the input has been read, which may be well past the start of the current value.
ion_error_code _ion_reader_text_get_position(_ion_reader* r, int64_t* offset, int32_t* line,
                                             int32_t* column) {
    *offset = ion_stream_get_position(r->stream);
    *line = text_of(r)->scanner._line;
    *column = text_of(r)->scanner._column;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_symbol_table(_ion_reader* r, _ion_symbol_table** table) {
    // The system table is fetched on first need, so a reader that has met neither a marker nor a
    // table still resolves the system symbols.
    if (r->current_symtab == nullptr) {
        ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&r->current_symtab, 1);
        if (err != ION_OK) return err;
    }
    *table = r->current_symtab;
    return ION_OK;
}

ion_error_code _ion_reader_text_set_symbol_table(_ion_reader* r, _ion_symbol_table* table) {
    _ion_symbol_table* system = nullptr;
    ion_error_code err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (err != ION_OK) return err;
    // The system table and tables this reader owns can be used directly. Any other is cloned with
    // the reader as owner, so that the current table does not depend on how long another owner
    // lives.
    if (table == system || table->owner == r) {
        r->current_symtab = table;
        return ION_OK;
    }
    _ion_symbol_table* clone = nullptr;
    err = _ion_symbol_table_clone_with_owner_helper(&clone, table, r, system);
    if (err != ION_OK) return err;
    r->current_symtab = clone;
    return ION_OK;
}

}  // extern "C"
