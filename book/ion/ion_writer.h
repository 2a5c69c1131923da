// The writer: one handle that writes Ion text or Ion binary to a stream, chosen at open.
// Field names, annotations, values, lobs in pieces, containers, copying from a reader,
// symbols and the symbol table, flush and close.
#ifndef ION_WRITER_H
#define ION_WRITER_H

#include "decquad.h"
#include "ion_catalog.h"
#include "ion_collection.h"
#include "ion_int.h"
#include "ion_reader.h"
#include "ion_stream.h"
#include "ion_string.h"
#include "ion_symbol_table.h"
#include "ion_timestamp.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Options, copied into the writer at open; a field left 0 takes its default.
typedef struct _ion_writer_options {
    int32_t binary_output;     // nonzero: Ion binary; 0: Ion text
    int32_t escape_non_ascii;  // text: escape every byte outside printable ASCII
    int32_t pretty_print;      // text: one value a line, two spaces a level
    int32_t reserved_1;        // not read; 0
    int32_t reserved_2;        // not read; 2
    int32_t reserved_3;        // not read; 0
    int32_t reserved_4;        // not read; 0
    int32_t flush_each_value;  // text: flush after each value; binary: after each top container
    int32_t reserved_5;        // not read; 10
    int32_t reserved_6;        // not read; 10
    int32_t temp_buffer_size;  // 1024: bytes of the writer's temp buffer
    int32_t reserved_7;        // not read; 32768
    _ion_catalog* catalog;     // resolves a shared table given to ion_writer_set_symbol_table
    _ion_symbol_table* symbol_table;  // imported into the writer's first local table
} _ion_writer_options;

#define ION_WRITER_DEFAULT_TEMP_BUFFER_SIZE 1024
#define ION_WRITER_DEFAULT_ANNOTATION_CAPACITY 10
#define ION_WRITER_ANNOTATION_TEXT_SIZE 256

enum { ION_WRITER_KIND_OPENING = 1, ION_WRITER_KIND_TEXT = 2, ION_WRITER_KIND_BINARY = 3 };

// A bump area: memory handed out from [position, end) and never given back singly.
typedef struct _ion_temp_buffer {
    uint8_t* base;
    uint8_t* position;
    uint8_t* end;
} _ion_temp_buffer;

typedef struct _ion_writer_text_state {
    int32_t first_value;
    int32_t separator_pending;
    int32_t separator;           // the current level's separator character, or 0
    int32_t pending_blob_bytes;  // 0 to 2 bytes of an incomplete base64 group
    int32_t pending_blob_value;  // those bytes, the first in the high position
    int32_t depth;               // open containers and lobs
    int32_t stack_capacity;
    ION_TYPE* type_stack;
    uint8_t* flag_stack;  // bit 0: in-struct inside the entry; bit 1: separator pending outside
} _ion_writer_text_state;

// Where the header of a container, lob in pieces or annotation wrapper goes into the buffered
// value bytes: three bytes of room are kept for it there.
typedef struct _ion_writer_binary_patch {
    int64_t position;  // offset in the buffered value bytes of the room for the header
    int64_t length;    // content length, once finished
    int64_t deferred;  // while open: the state's deferred count when it was opened
    int32_t type;      // binary type nibble, 14 for an annotation wrapper
} _ion_writer_binary_patch;

typedef struct _ion_writer_binary_state {
    int32_t version_marker_written;
    int32_t marker_pending;  // a version marker was asked for at the document's start
    ION_TYPE open_lob;       // tid_none unless a lob is being written in pieces
    // Buffered value bytes, finished headers in place, in one growing block of the C heap.
    uint8_t* bytes;
    int64_t byte_count;
    int64_t byte_capacity;
    // Records of the open containers and of the finished ones too long for their room, in
    // the order made, and the indexes of the open ones, innermost last; both grow on the
    // C heap.
    _ion_writer_binary_patch* patches;
    int32_t patch_count;
    int32_t patch_capacity;
    int32_t* open_patches;
    int32_t open_count;
    int32_t open_capacity;
    int32_t top;           // index of the innermost open record, -1 at top level
    int64_t deferred;      // header bytes beyond their room that the flush adds
    _ion_stream* scratch;  // where decimal and timestamp bodies are encoded; opened when needed
} _ion_writer_binary_state;

// A name the writer turned into a symbol id, remembered for the table it was found in. The
// cache starts small and grows as names come in.
#define ION_WRITER_SYMBOL_CACHE_SIZE 2048
#define ION_WRITER_SYMBOL_CACHE_FIRST_SIZE 64
#define ION_WRITER_CACHED_NAME_MAX 40
typedef struct _ion_writer_cached_symbol {
    const _ion_symbol_table* table;  // null: empty; the table it was filled for
    uint64_t head;                   // the name's first bytes and last bytes, as compared
    uint64_t tail;
    uint32_t generation;  // the writer's table generation when it was filled
    int32_t sid;
    int32_t length;
    char middle[ION_WRITER_CACHED_NAME_MAX - 16];  // bytes 8 to length - 8 of a longer name
} _ion_writer_cached_symbol;

struct _ion_writer {
    int32_t kind;
    _ion_writer_options options;
    decContext deccontext;
    _ion_catalog* catalog;
    _ion_symbol_table* symbol_table;
    int32_t owns_symbol_table;  // a table the writer made in the temp pool; gone at flush
    void* kept_table_owner;     // owner of a table made to carry a caller's import
    int32_t symbol_table_changed;
    uint32_t symbol_table_generation;  // changes whenever symbol_table may name another table
    _ion_writer_cached_symbol* symbol_cache;  // made with the first symbol written by name
    int32_t symbol_cache_size;                // entries, a power of two
    int32_t symbol_cache_shift;               // 64 less the bits of a pair's index
    int32_t symbol_cache_filled;              // names remembered since it was made
    int32_t annotation_cache_hint;  // the slot where the last annotation looked for was found
    _ion_temp_buffer temp_buffer;
    void* temp_pool;
    int32_t in_struct;
    int32_t depth;             // open containers
    ION_TYPE field_name_type;  // tid_none, tid_STRING (text) or tid_INT (symbol id)
    _ion_string field_name;    // the caller's text, not copied
    int32_t field_name_sid;
    ION_TYPE annotations_type;  // tid_none, tid_STRING or tid_INT
    int32_t annotation_capacity;
    int32_t annotation_count;
    _ion_string* annotations;  // capacity entries; read as int32 ids when they are ids
    // Where the texts of the pending annotations are copied, until the value takes them;
    // a text that no longer fits goes to the temp pool.
    uint8_t annotation_text[ION_WRITER_ANNOTATION_TEXT_SIZE];
    int32_t annotation_text_used;
    int32_t owns_stream;
    _ion_stream* output;
    union {
        _ion_writer_text_state text;
        _ion_writer_binary_state binary;
    } state;
};

// Opening, flushing, closing.
ion_error_code ion_writer_open_buffer(_ion_writer** out, uint8_t* buffer, int32_t length,
                                      _ion_writer_options* options);
ion_error_code ion_writer_open_stream(_ion_writer** out, ion_stream_handler handler,
                                      void* handler_context, _ion_writer_options* options);
ion_error_code ion_writer_open(_ion_writer** out, _ion_stream* stream,
                               _ion_writer_options* options);
ion_error_code ion_writer_flush(_ion_writer* writer, int32_t* written);
ion_error_code ion_writer_close(_ion_writer* writer);

// Symbols, catalog, depth.
ion_error_code ion_writer_set_catalog(_ion_writer* writer, _ion_catalog* catalog);
ion_error_code ion_writer_get_catalog(_ion_writer* writer, _ion_catalog** out);
ion_error_code ion_writer_get_symbol_table(_ion_writer* writer, _ion_symbol_table** out);
ion_error_code ion_writer_set_symbol_table(_ion_writer* writer, _ion_symbol_table* table);
ion_error_code ion_writer_make_symbol(_ion_writer* writer, _ion_string* text, int32_t* out_sid);
ion_error_code ion_writer_get_depth(_ion_writer* writer, int32_t* out);

// Field names.
ion_error_code ion_writer_write_field_name(_ion_writer* writer, _ion_string* name);
ion_error_code ion_writer_write_field_sid(_ion_writer* writer, int32_t sid);
ion_error_code ion_writer_clear_field_name(_ion_writer* writer);
ion_error_code ion_writer_get_field_name_as_string(_ion_writer* writer, _ion_string* out);
ion_error_code ion_writer_get_field_name_as_sid(_ion_writer* writer, int32_t* out);

// Annotations of the next value.
ion_error_code ion_writer_add_annotation(_ion_writer* writer, _ion_string* annotation);
ion_error_code ion_writer_add_annotation_sid(_ion_writer* writer, int32_t sid);
ion_error_code ion_writer_write_annotations(_ion_writer* writer, _ion_string** list, int32_t count);
ion_error_code ion_writer_write_annotation_sids(_ion_writer* writer, int32_t* list, int32_t count);
ion_error_code ion_writer_clear_annotations(_ion_writer* writer);
ion_error_code ion_writer_get_annotation_count(_ion_writer* writer, int32_t* out);
ion_error_code ion_writer_get_annotation_as_string(_ion_writer* writer, int32_t index,
                                                   _ion_string* out);
ion_error_code ion_writer_get_annotation_as_sid(_ion_writer* writer, int32_t index, int32_t* out);
ion_error_code ion_writer_set_max_annotation_count(_ion_writer* writer, int32_t count);

// Values.
ion_error_code ion_writer_write_null(_ion_writer* writer);
ion_error_code ion_writer_write_typed_null(_ion_writer* writer, ION_TYPE type);
ion_error_code ion_writer_write_bool(_ion_writer* writer, int32_t value);
ion_error_code ion_writer_write_int(_ion_writer* writer, int32_t value);
ion_error_code ion_writer_write_int32(_ion_writer* writer, int32_t value);
ion_error_code ion_writer_write_long(_ion_writer* writer, int32_t value);
ion_error_code ion_writer_write_int64(_ion_writer* writer, int64_t value);
ion_error_code ion_writer_write_ion_int(_ion_writer* writer, _ion_int* value);
ion_error_code ion_writer_write_double(_ion_writer* writer, double value);
ion_error_code ion_writer_write_decimal(_ion_writer* writer, decQuad* value);
ion_error_code ion_writer_write_timestamp(_ion_writer* writer, _ion_timestamp* value);
ion_error_code ion_writer_write_symbol_sid(_ion_writer* writer, int32_t sid);
ion_error_code ion_writer_write_symbol(_ion_writer* writer, _ion_string* text);
ion_error_code ion_writer_write_string(_ion_writer* writer, _ion_string* text);
ion_error_code ion_writer_write_clob(_ion_writer* writer, uint8_t* data, int32_t length);
ion_error_code ion_writer_write_blob(_ion_writer* writer, uint8_t* data, int32_t length);

// Lobs in pieces and containers.
ion_error_code ion_writer_start_lob(_ion_writer* writer, ION_TYPE type);
ion_error_code ion_writer_append_lob(_ion_writer* writer, uint8_t* data, int32_t length);
ion_error_code ion_writer_finish_lob(_ion_writer* writer);
ion_error_code ion_writer_start_container(_ion_writer* writer, ION_TYPE type);
ion_error_code ion_writer_finish_container(_ion_writer* writer);

// Copying from a reader.
ion_error_code ion_writer_write_one_value(_ion_writer* writer, _ion_reader* reader);
ion_error_code ion_writer_write_all_values(_ion_writer* writer, _ion_reader* reader);

// Temp buffers.
ion_error_code ion_temp_buffer_init(void* owner, _ion_temp_buffer* buffer, int32_t size);
ion_error_code ion_temp_buffer_alloc(_ion_temp_buffer* buffer, int32_t length, void** out);
ion_error_code ion_temp_buffer_make_utf8_string(_ion_temp_buffer* buffer, const uint8_t* bytes,
                                                int32_t length, uint8_t** out, int32_t* out_length);
ion_error_code ion_temp_buffer_make_string_copy(_ion_temp_buffer* buffer, _ion_string* out,
                                                _ion_string* src);
ion_error_code ion_temp_buffer_reset(_ion_temp_buffer* buffer);
ion_error_code ion_writer_set_temp_size(_ion_writer* writer, int32_t size);

// Internal steps, shared by the writer kinds.
ion_error_code _ion_writer_initialize_option_defaults(_ion_writer_options* options);
ion_error_code _ion_writer_open_helper(_ion_writer** out, _ion_stream* stream,
                                       _ion_writer_options* options);
ion_error_code _ion_writer_flush_helper(_ion_writer* writer, int32_t* written);
ion_error_code _ion_writer_close_helper(_ion_writer* writer);
ion_error_code _ion_writer_make_symbol_helper(_ion_writer* writer, _ion_string* text,
                                              int32_t* out_sid);
// Turns a name into an id, remembering it for the names the writer sees again.
ion_error_code _ion_writer_make_symbol_cached_helper(_ion_writer* writer, _ion_string* text,
                                                     int32_t* out_sid);
// The same for a name just looked for in the cache and not found there.
ion_error_code _ion_writer_make_uncached_symbol_helper(_ion_writer* writer, _ion_string* text,
                                                       int32_t* out_sid);
ion_error_code _ion_writer_set_symbol_table_helper(_ion_writer* writer, _ion_symbol_table* table);
ion_error_code _ion_writer_get_symbol_table_helper(_ion_writer* writer, _ion_symbol_table** out);
ion_error_code _ion_writer_get_field_name_as_string_helper(_ion_writer* writer, _ion_string* out);
ion_error_code _ion_writer_get_field_name_as_sid_helper(_ion_writer* writer, int32_t* out);
ion_error_code _ion_writer_get_annotation_as_string_helper(_ion_writer* writer, int32_t index,
                                                           _ion_string* out);
ion_error_code _ion_writer_get_annotation_as_sid_helper(_ion_writer* writer, int32_t index,
                                                        int32_t* out);
ion_error_code _ion_writer_clear_field_name_helper(_ion_writer* writer);
ion_error_code _ion_writer_clear_annotations_helper(_ion_writer* writer);
// Drops a table the writer made in its temp pool; a kept table stays.
void _ion_writer_drop_owned_symbol_table(_ion_writer* writer);
// Whether the current table carries anything beyond the system symbols.
int _ion_writer_symbol_table_needs_writing(_ion_writer* writer);
ion_error_code _ion_writer_write_one_value_helper(_ion_writer* writer, _ion_reader* reader);
ion_error_code _ion_writer_write_all_values_helper(_ion_writer* writer, _ion_reader* reader);

#ifdef __cplusplus
}
#endif

#endif
