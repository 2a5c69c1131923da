// The text reader's part of the reader record: the scanner, where the reader stands, the
// current value's annotations and field name, and the containers it has stepped into.
#ifndef ION_READER_TEXT_STATE_H
#define ION_READER_TEXT_STATE_H

#include "ion_collection.h"
#include "ion_scanner.h"
#include "ion_string.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Where the text reader stands.
enum {
    ION_TEXT_STATE_FAILED = -2,      // no current value; next fails until a reset or seek
    ION_TEXT_STATE_END = -1,         // the end of the container or of the input
    ION_TEXT_STATE_NONE = 0,         // no current value
    ION_TEXT_STATE_VALUE_NEXT = 1,   // a value, with its annotations, comes next
    ION_TEXT_STATE_FIELD_NEXT = 2,   // a field name comes next
    ION_TEXT_STATE_CONTENTS = 3,     // the current value's contents are still in the stream
    ION_TEXT_STATE_CONTAINER = 4,    // the current value is a container not stepped into
    ION_TEXT_STATE_STEPPED_OUT = 5,  // the caller left a container before its end
    ION_TEXT_STATE_COMPLETE = 6      // the current value is complete
};

// Most containers the text reader enters at once; deeper input is refused.
#define ION_TEXT_READER_MAX_DEPTH 1000

// Longest text a whole string read takes, its NUL included.
#define ION_TEXT_READER_MAX_WHOLE_STRING 262144

typedef struct _ion_text_reader {
    _ion_scanner scanner;
    int32_t state;
    int64_t value_start;       // stream position of the value's token; -1 when none
    int64_t annotation_start;  // stream position of the first annotation; -1 when none
    _ion_string field_name;    // length 0, no bytes outside a struct
    int32_t annotation_count;
    int32_t field_name_buffer_size;
    uint8_t* field_name_buffer;
    _ion_string* annotations;  // max_annotation_count entries
    int32_t max_annotation_count;
    uint8_t* annotation_cursor;  // next free byte of the annotation area
    uint8_t* annotation_area;    // every annotation text, each followed by a NUL
    int32_t annotation_area_size;
    ION_TYPE type;                // tid_none before the first value
    ION_SUB_TYPE token;           // IST_NONE when none
    ION_TYPE parent_type;         // tid_DATAGRAM at the top level
    ION_TYPE* container_parents;  // the parent type outside each container entered, outermost first
    int32_t container_count;
    // Structs whose first field is scanned without first trying it as a container's name:
    // set after such a try failed, so that structs that never start so pay for it rarely.
    int32_t first_field_skips;
    // Nonzero only while the public calls' quick paths may run without their own checks: the
    // reader inside a list or struct (its depth above 0), no token put back, and its stream
    // in place with a current position. Every path that may change one of these clears it;
    // the next call that finds them all true sets it again.
    uint8_t quick;
} _ion_text_reader;

#ifdef __cplusplus
}
#endif

#endif
