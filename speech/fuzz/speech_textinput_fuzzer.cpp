// Decodes arbitrary bytes as host input in an encoding chosen by the first byte, chunk by
// chunk as a stream does, and converts every chunk to the voice encodings.
#include <cstdint>

#include "chunking.h"
#include "text_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kEncodings[] = {"UTF-8",      "UTF-16",      "UTF-16LE",
                                             "UTF-16BE",   "ISO-8859-1",  "WINDOWS-1252",
                                             "ISO-8859-7", "ISO-8859-16", "CP1255"};
    static const char* const kVoice[] = {"UTF-8", "ISO-8859-1", "ISO-8859-2", "ISO-8859-16",
                                         "ASCII"};
    if (size < 1) return 0;
    const char* encoding = kEncodings[data[0] % 9];
    const char* voice = kVoice[(data[0] / 9) % 5];
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    int state = data[0] & 0x80 ? CHUNK_STATE_UNDECIDED : CHUNK_STATE_LINES;
    size_t offset = 0;
    for (int guard = 0; offset < n && guard < 10000; ++guard) {
        positioned_text* rest =
            ptext_new(static_cast<uint32_t>(offset), bytes + offset, n - offset);
        size_t split = 0;
        positioned_text* chunk = convert_input_chunk(rest, encoding, &state, &split);
        ptext_free(rest);
        if (!chunk) return 0;
        ptext_free(convert_to_voice_encoding(chunk, voice));
        ptext_free(chunk);
        if (!split) break;
        offset += split;
    }
    ptext_free(decode_bytes_to_utf8(bytes, n, encoding));
    return 0;
}
