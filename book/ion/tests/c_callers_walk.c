/* A walk of binary input written in C: its calls of next, the field id and the integer and
   symbol id reads reach the library's out-of-line copies of the calls C++ has inline. */
#include <stdio.h>
#include <string.h>

#include "ion_reader.h"

static void c_walk_note(char* log, size_t size, const char* what, long long a, long long b) {
    size_t used = strlen(log);
    if (used < size) snprintf(log + used, size - used, " %s%lld/%lld", what, a, b);
}

static void c_walk_level(_ion_reader* r, char* log, size_t size) {
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(r, &type);
        c_walk_note(log, size, "next", err, type);
        if (err != ION_OK || type == tid_EOF) return;
        int32_t sid = -7;
        err = ion_reader_get_field_sid(r, &sid);
        c_walk_note(log, size, "field", err, sid);
        if (type == tid_LIST || type == tid_SEXP || type == tid_STRUCT) {
            if (ion_reader_step_in(r) != ION_OK) return;
            c_walk_level(r, log, size);
            c_walk_note(log, size, "out", ion_reader_step_out(r), 0);
        } else if (type == tid_INT) {
            int64_t v = -7;
            err = ion_reader_read_int64(r, &v);
            c_walk_note(log, size, "int", err, (long long)v);
        } else if (type == tid_SYMBOL) {
            err = ion_reader_read_symbol_sid(r, &sid);
            c_walk_note(log, size, "sid", err, sid);
        }
    }
}

int ion_test_c_walk(const char* input, int32_t length, char* log, size_t size) {
    _ion_reader* r = NULL;
    if (size == 0 || ion_reader_open_buffer(&r, input, length, NULL) != ION_OK) return -1;
    log[0] = '\0';
    c_walk_level(r, log, size);
    ion_reader_close(r);
    return 0;
}
