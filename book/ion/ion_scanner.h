// The text scanner: cuts Ion text into tokens, folds line ends while counting lines and
// columns, skips whitespace and comments, and reads or skips a token's text.
#ifndef ION_SCANNER_H
#define ION_SCANNER_H

#include "ion_stream.h"
#include "ion_string.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Character codes beyond the bytes 0-255: end of input and the folded line ends. Stored in a
// byte, -6, -7 and -8 appear as 0xFA, 0xF9 and 0xF8.
#define ION_CHAR_EOF (-1)
#define ION_CHAR_ESC_NL (-3)    // backslash, line feed
#define ION_CHAR_ESC_CRNL (-4)  // backslash, carriage return, line feed
#define ION_CHAR_ESC_CR (-5)    // backslash, lone carriage return
#define ION_CHAR_NL (-6)        // line feed
#define ION_CHAR_CRNL (-7)      // carriage return, line feed
#define ION_CHAR_CR (-8)        // lone carriage return

// Token flags.
#define ION_TOKEN_FOLLOWS_TOP 0x1     // may follow a value at the top level
#define ION_TOKEN_FOLLOWS_SEXP 0x2    // ... in an s-expression
#define ION_TOKEN_FOLLOWS_LIST 0x4    // ... in a list
#define ION_TOKEN_FOLLOWS_STRUCT 0x8  // ... in a struct
#define ION_TOKEN_TYPED_NULL 0x10
#define ION_TOKEN_NUMERIC 0x20
#define ION_TOKEN_CLOSES 0x40
#define ION_TOKEN_OPENS 0x100

// Reader states after a token.
#define ION_TOKEN_STATE_NONE 0
#define ION_TOKEN_STATE_COLON 1
#define ION_TOKEN_STATE_CONTENTS 3  // the value's contents are still in the stream
#define ION_TOKEN_STATE_CONTAINER 4
#define ION_TOKEN_STATE_LOB 5
#define ION_TOKEN_STATE_COMPLETE 6
#define ION_TOKEN_STATE_END (-1)
#define ION_TOKEN_STATE_NOT_VALUE (-2)

// A token kind; kinds are compared by address.
typedef struct _ion_token {
    const char* name;
    ION_TYPE type;
    int32_t state;
    int32_t flags;
} _ion_token;

typedef const _ion_token* ION_SUB_TYPE;

#define ION_TOKEN_KINDS(X)                                                                        \
    X(STRUCT)                                                                                     \
    X(LIST)                                                                                       \
    X(SEXP) X(BLOB) X(CLOB_LONG) X(CLOB_PLAIN) X(STRING_LONG) X(STRING_PLAIN) X(NAN) X(MINUS_INF) \
        X(PLUS_INF) X(SYMBOL_EXTENDED) X(SYMBOL_QUOTED) X(SYMBOL_PLAIN)                           \
            X(TIMESTAMP_WITH_FRAC_SECS) X(TIMESTAMP_WITH_SECS) X(TIMESTAMP_TIME) X(TIMESTAMP_DAY) \
                X(TIMESTAMP_MONTH) X(TIMESTAMP_YEAR) X(DECIMAL_D) X(DECIMAL) X(FLOAT_32)          \
                    X(FLOAT_64) X(INT_POS_HEX) X(INT_POS_DECIMAL) X(INT_NEG_HEX)                  \
                        X(INT_NEG_DECIMAL) X(BOOL_FALSE) X(BOOL_TRUE) X(NULL_STRUCT) X(NULL_LIST) \
                            X(NULL_SEXP) X(NULL_BLOB) X(NULL_CLOB) X(NULL_STRING) X(NULL_SYMBOL)  \
                                X(NULL_TIMESTAMP) X(NULL_DECIMAL) X(NULL_FLOAT) X(NULL_INT)       \
                                    X(NULL_BOOL) X(NULL_NULL) X(COMMA) X(CLOSE_PAREN)             \
                                        X(CLOSE_BRACKET) X(CLOSE_SINGLE_BRACE) X(DOUBLE_BRACE)    \
                                            X(SINGLE_COLON) X(EOF) X(NONE) X(DATAGRAM) X(ERROR)

#define ION_DECLARE_TOKEN(kind)           \
    extern const _ion_token g_IST_##kind; \
    extern const ION_SUB_TYPE IST_##kind;
ION_TOKEN_KINDS(ION_DECLARE_TOKEN)
#undef ION_DECLARE_TOKEN

// Character classes, indexed by byte.
extern const int32_t _Ion_is_whitespace_char[256];
extern const int32_t _Ion_value_terminators[256];
extern const int32_t _Ion_value_terminators2[256];
extern const int32_t _ion_is_basic_symbol_character[256];
extern const int32_t _ion_is_operator_character[256];
extern const int32_t _ion_hex_character_value[256];
extern const int32_t _Ion_base64_value[256];
extern const int32_t _Ion_is_base64_char[256];

typedef struct _ion_scanner {
    _ion_stream* _stream;
    _ion_string _value;    // text of the current token
    int32_t _value_state;  // 0 nothing waiting, 1 text in the buffer, 2 still in the stream
    // A decimal integer token of at most 18 digits keeps its magnitude, built while its digits
    // were scanned; _int_ready is cleared whenever a new token text is started.
    int32_t _int_ready;
    uint64_t _int_magnitude;
    uint8_t* _value_buffer;  // where token texts are read
    int32_t _value_buffer_size;
    int64_t _token_start;  // stream position of the token's first character
    uint8_t _pending[4];   // bytes of a multi-byte result that did not fit
    uint8_t* _pending_next;
    uint8_t* _pending_end;
    ION_SUB_TYPE _unread_token;  // pushed back, IST_NONE when none
    int32_t _unread_value_state;
    int32_t _unread_value_length;
    int32_t _line;
    int32_t _column;
    int32_t _saved_column;  // the column at the end of the previous line
} _ion_scanner;

// Life cycle. The value buffer is allocated in owner at value_buffer_size bytes;
// _ion_scanner_initialize takes the reader's stream, the reader as owner and the size of its
// value_buffer_size option.
ion_error_code _ion_scanner_initialize(_ion_scanner* scanner, _ion_reader* reader);
ion_error_code _ion_scanner_initialize_helper(_ion_scanner* scanner, _ion_stream* stream,
                                              void* owner, int32_t value_buffer_size);
ion_error_code _ion_scanner_reset(_ion_scanner* scanner);
ion_error_code _ion_scanner_reset_value(_ion_scanner* scanner);
ion_error_code _ion_scanner_close(_ion_scanner* scanner);

// Tokens.
ion_error_code _ion_scanner_next(_ion_scanner* scanner, ION_SUB_TYPE* out);
ion_error_code _ion_scanner_next_actual(_ion_scanner* scanner, ION_SUB_TYPE* out);
ion_error_code _ion_scanner_un_next(_ion_scanner* scanner, ION_SUB_TYPE token);
ion_error_code _ion_scanner_next_distinguish_lob(_ion_scanner* scanner, ION_SUB_TYPE* out);

// Characters.
ion_error_code _ion_scanner_read_char(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_char_newline_helper(_ion_scanner* scanner, int byte, int* c);
ion_error_code _ion_scanner_unread_char(_ion_scanner* scanner, int c);
ion_error_code _ion_scanner_unread_char_uncount_line(_ion_scanner* scanner, int c);
ion_error_code _ion_scanner_read_past_whitespace(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_past_lob_whitespace(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_past_comment(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_to_one_line_comment(_ion_scanner* scanner);
ion_error_code _ion_scanner_read_to_end_of_long_comment(_ion_scanner* scanner);
ion_error_code _ion_scanner_read_past_unicode_byte_order_mark(_ion_scanner* scanner, int* c);

// Peeks: each leaves the input where it was unless it matched.
ion_error_code _ion_scanner_peek_double_colon(_ion_scanner* scanner, int* found);
ion_error_code _ion_scanner_peek_two_single_quotes(_ion_scanner* scanner, int* found);
ion_error_code _ion_scanner_peek_for_next_triple_quote(_ion_scanner* scanner, int* found);
ion_error_code _ion_scanner_peek_keyword(_ion_scanner* scanner, const char* rest, int* found);
ion_error_code _ion_scanner_peek_for_null(_ion_scanner* scanner, int* found, int* following);
ion_error_code _ion_scanner_is_value_terminator(_ion_scanner* scanner, int c, int* is);

// Token texts.
ion_error_code _ion_scanner_read_as_string(_ion_scanner* scanner, char* buffer, int size,
                                           ION_SUB_TYPE token, int* count, int* complete);
ion_error_code _ion_scanner_read_as_base64(_ion_scanner* scanner, char* buffer, int size,
                                           int* count, int* complete);
ion_error_code _ion_scanner_read_as_symbol(_ion_scanner* scanner, char* buffer, int size,
                                           int* count);
ion_error_code _ion_scanner_read_as_extended_symbol(_ion_scanner* scanner, char* buffer, int size,
                                                    int* count);
ion_error_code _ion_scanner_read_as_string_to_quote(_ion_scanner* scanner, char* buffer, int size,
                                                    int quote, int* count, int* complete);
ion_error_code _ion_scanner_read_escaped_char(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_hex_escape_value(_ion_scanner* scanner, int digits, int* value);
ion_error_code _ion_scanner_encode_utf8_char(_ion_scanner* scanner, int c, char* at, int room,
                                             int* count);
ion_error_code _ion_scanner_read_cached_bytes(_ion_scanner* scanner, char* buffer, int size,
                                              int* count);
ion_error_code _ion_scanner_read_lob_closing_braces(_ion_scanner* scanner);
ion_error_code _ion_scanner_read_null_type(_ion_scanner* scanner, ION_SUB_TYPE* out);
ION_SUB_TYPE _ion_scanner_check_typename(const char* name, int length);
ion_error_code _ion_scanner_read_possible_number(_ion_scanner* scanner, int first_digit, int sign,
                                                 ION_SUB_TYPE* out);
ion_error_code _ion_scanner_read_digits(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_hex_int(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_exponent(_ion_scanner* scanner, int* c);
ion_error_code _ion_scanner_read_timestamp(_ion_scanner* scanner, int c, ION_SUB_TYPE* out);

// Skipping a value the reader has not read.
ion_error_code _ion_scanner_skip_value_contents(_ion_scanner* scanner, ION_SUB_TYPE token);
ion_error_code _ion_scanner_skip_plain_string(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_long_string(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_one_long_string(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_single_quoted_string(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_plain_clob(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_long_clob(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_unknown_lob(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_blob(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_container(_ion_scanner* scanner, int closing);
ion_error_code _ion_scanner_skip_sexp(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_list(_ion_scanner* scanner);
ion_error_code _ion_scanner_skip_struct(_ion_scanner* scanner);

#ifdef __cplusplus
}
#endif

#endif  // ION_SCANNER_H
