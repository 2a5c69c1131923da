// Handlers and data shared by the stream tests.
#ifndef ION_STREAM_TEST_SUPPORT_H
#define ION_STREAM_TEST_SUPPORT_H

#include <cstdint>
#include <vector>

#include "ion_stream.h"

namespace iontest {

// Serves `data` to an input handler stream in windows of at most `chunk` bytes.
struct Source {
    std::vector<uint8_t> data;
    size_t chunk = 1000;
    size_t next = 0;
    int calls = 0;
    ion_error_code error = ION_OK;  // returned instead of data when set

    static ion_error_code handler(_ion_user_stream* us) {
        auto* self = static_cast<Source*>(us->handler_state);
        self->calls++;
        if (self->error != ION_OK) return self->error;
        if (self->next >= self->data.size()) return ION_ERR_EOF;
        size_t n = std::min(self->chunk, self->data.size() - self->next);
        us->curr = self->data.data() + self->next;
        us->limit = us->curr + n;
        self->next += n;
        return ION_OK;
    }
};

// Collects what an output handler stream writes, through a window of `room` bytes.
struct Sink {
    std::vector<uint8_t> out;
    std::vector<uint8_t> window = std::vector<uint8_t>(777);
    int calls = 0;
    ion_error_code error = ION_OK;

    static ion_error_code handler(_ion_user_stream* us) {
        auto* self = static_cast<Sink*>(us->handler_state);
        self->calls++;
        if (self->error != ION_OK) return self->error;
        if (us->curr != nullptr) self->out.insert(self->out.end(), self->window.data(), us->curr);
        us->curr = self->window.data();
        us->limit = us->curr + self->window.size();
        return ION_OK;
    }
};

inline std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return v;
}

}  // namespace iontest

#endif
