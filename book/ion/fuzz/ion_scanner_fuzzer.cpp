// Fuzzes the text scanner: every token of the input is recognised, and its text read (in
// small parts) or skipped, as the first byte chooses; any input must end in a token stream
// that reaches its end or an error, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ion_alloc.h"
#include "ion_scanner.h"

namespace {

ion_error_code readText(_ion_scanner* s, ION_SUB_TYPE t, int part) {
    char buffer[64];
    int count = 0, complete = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        ion_error_code err = t == IST_BLOB
                                 ? _ion_scanner_read_as_base64(s, buffer, part, &count, &complete)
                                 : _ion_scanner_read_as_string(s, buffer, part, t, &count, &complete);
        if (err != 0) return err;
        if (count < 0 || count > part) std::abort();
        if (complete) return 0;
    }
    std::abort();  // a partial read that never ends
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> text(data + 1, data + size);
    static uint8_t empty = 0;
    _ion_stream* stream = nullptr;
    if (ion_stream_open_buffer(text.empty() ? &empty : text.data(),
                               static_cast<int32_t>(text.size()),
                               static_cast<int32_t>(text.size()), 1, &stream) != 0) {
        return 0;
    }
    void* owner = _ion_alloc_owner(8);
    _ion_scanner scanner;
    if (owner != nullptr && _ion_scanner_initialize_helper(&scanner, stream, owner, 128) == 0) {
        const int part = 1 + (mode & 0x0F);
        for (size_t tokens = 0; tokens <= text.size() + 1; ++tokens) {
            ION_SUB_TYPE t = nullptr;
            if (_ion_scanner_next(&scanner, &t) != 0 || t == IST_EOF) break;
            if (t == IST_DOUBLE_BRACE && _ion_scanner_next_distinguish_lob(&scanner, &t) != 0) {
                break;
            }
            ion_error_code err = 0;
            if ((mode & 0x10) || (t->flags & ION_TOKEN_OPENS)) {
                err = _ion_scanner_skip_value_contents(&scanner, t);
            } else if (scanner._value_state == 2) {
                err = readText(&scanner, t, part);
            }
            if (err != 0) break;
            if (mode & 0x20) {
                int found = 0;
                if (_ion_scanner_peek_double_colon(&scanner, &found) != 0) break;
            }
        }
    }
    _ion_free_owner(owner);
    ion_stream_close(stream);
    return 0;
}
