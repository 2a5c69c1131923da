// Shared types of the Ion library: result codes, value types, handle kinds.
// Usable from C and C++; every function of the library has C linkage.
#ifndef ION_TYPES_H
#define ION_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Result of every library call; 0 is success. Each code keeps one meaning everywhere.
typedef int32_t ion_error_code;

enum {
    ION_OK = 0,
    ION_ERR_NULL_WRITER = 1,
    ION_ERR_INVALID_ARG = 2,
    ION_ERR_NO_MEMORY = 3,
    ION_ERR_EOF = 4,
    ION_ERR_INVALID_STATE = 5,
    ION_ERR_TOO_MANY_ANNOTATIONS = 6,
    ION_ERR_INVALID_FLOAT = 7,
    ION_ERR_NULL_VALUE = 8,
    ION_ERR_BUFFER_TOO_SMALL = 9,
    ION_ERR_INVALID_TIMESTAMP = 10,
    ION_ERR_INVALID_UNICODE = 12,
    ION_ERR_INVALID_NULL = 14,
    ION_ERR_INVALID_UTF8 = 15,
    ION_ERR_INVALID_LOB = 17,
    ION_ERR_TOKEN_TOO_LONG = 18,
    ION_ERR_UNEXPECTED_EOF = 20,
    ION_ERR_INVALID_ESCAPE = 21,
    ION_ERR_INVALID_TOKEN = 22,
    ION_ERR_INVALID_SYMBOL = 24,
    ION_ERR_STEP_OUT_AT_TOP = 25,
    ION_ERR_WRONG_TOKEN = 27,
    ION_ERR_INVALID_SYMBOL_TABLE = 28,
    ION_ERR_SYMBOL_TABLE_LOCKED = 29,
    ION_ERR_SYMBOL_REBOUND = 31,
    ION_ERR_INVALID_FIELD_NAME = 33,
    ION_ERR_INVALID_BINARY = 34,
    ION_ERR_IMPORT_NOT_FOUND = 35,
    ION_ERR_NUMERIC_OVERFLOW = 36,
    ION_ERR_UNSUPPORTED_VERSION = 37,
    ION_ERR_KEY_EXISTS = 41,
    ION_ERR_HAS_LOCAL_SYMBOLS = 44,
    ION_ERR_NOT_A_SYMBOL_TABLE = 45,
    ION_ERR_NO_MARK = 46,
    ION_ERR_WRITE = 47,
    ION_ERR_SEEK = 48,
    ION_ERR_READ = 49,
    ION_ERR_DUPLICATE_PAGE = 50,
    ION_ERR_NEWLINE_IN_STRING = 51,
    ION_ERR_LEADING_ZEROS = 52,
    ION_ERR_UNCLOSED_CLOB = 53
};

// Value types. The containers are numbered struct, list, s-expression, which is not
// the order of their binary type ids (13, 11, 12).
typedef int32_t ION_TYPE;

enum {
    tid_NULL = 0x000,
    tid_BOOL = 0x100,
    tid_INT = 0x200,
    tid_FLOAT = 0x400,
    tid_DECIMAL = 0x500,
    tid_TIMESTAMP = 0x600,
    tid_SYMBOL = 0x700,
    tid_STRING = 0x800,
    tid_CLOB = 0x900,
    tid_BLOB = 0xA00,
    tid_STRUCT = 0xB00,
    tid_LIST = 0xC00,
    tid_SEXP = 0xD00,
    tid_DATAGRAM = 0xF00,
    tid_EOF = -0x100,
    tid_none = -0x200
};

typedef int32_t ION_WRITER_OUTPUT_TYPE;

enum { iWOT_UNKNOWN = 0, iWOT_UTF8 = 1, iWOT_BINARY = 2, iWOT_PRETTY_UTF8 = 3 };

// Handles: opaque records placed in an owner's memory.
typedef struct _ion_reader _ion_reader;
typedef struct _ion_writer _ion_writer;
typedef struct _ion_catalog _ion_catalog;
typedef struct _ion_symbol_table _ion_symbol_table;
typedef struct _ion_stream _ion_stream;
typedef struct _ion_user_stream _ion_user_stream;

// Value records that callers provide.
typedef struct _ion_int _ion_int;
typedef struct _ion_timestamp _ion_timestamp;

#ifdef __cplusplus
}
#endif

#endif
