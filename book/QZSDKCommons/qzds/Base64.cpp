// Incremental base64 encoder and decoder (standard alphabet with '=' padding, no line
// breaks). Both carry their partial group between calls, so data can be fed in chunks.
#include "qzds/Base64.h"

namespace qzds {

namespace {

// Converts bytes to base64 text and back in chunks of any size, with the unfinished group held in
// a state struct. To encode, initialise the state, call base64EncodeBlock for each chunk, then
// base64EncodeBlockEnd once to flush the pending bits and padding. Decoding needs only the
// initialisation and the block calls, as bytes are written as soon as they are complete. Neither
// direction allocates; the caller provides an output buffer that is large enough.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void base64InitEncodeState(Base64EncodeState* state) {
    if (state == nullptr) return;
    state->step = 0;
    state->result = 0;
    state->stepCount = 0;
}

char base64EncodeValue(int value) {
    if (value < 0 || value > 63) return '=';
    return kAlphabet[value];
}

int base64EncodeBlock(char const* data, int length, char* out, Base64EncodeState* state) {
    if (data == nullptr || out == nullptr || state == nullptr || length <= 0) return 0;
    char* cursor = out;
    auto const* bytes = reinterpret_cast<unsigned char const*>(data);
    int result = static_cast<unsigned char>(state->result);
    for (int i = 0; i < length; ++i) {
        unsigned int b = bytes[i];
        // Three bytes become four characters. For "Man" (77, 97, 110): 77 >> 2 is 19, 'T', leaving
        // 16; 16 | 6 is 22, 'W', leaving 4; 4 | 1 is 5, 'F'; 110 & 63 is 46, 'u'.
        switch (state->step) {
            case 0:
                *cursor++ = base64EncodeValue(static_cast<int>(b >> 2));
                result = static_cast<int>((b & 0x03) << 4);
                state->step = 1;
                break;
            case 1:
                *cursor++ = base64EncodeValue(result | static_cast<int>(b >> 4));
                result = static_cast<int>((b & 0x0F) << 2);
                state->step = 2;
                break;
            default:
                *cursor++ = base64EncodeValue(result | static_cast<int>(b >> 6));
                *cursor++ = base64EncodeValue(static_cast<int>(b & 0x3F));
                result = 0;
                state->step = 0;
                break;
        }
    }
    state->result = static_cast<char>(result);
    return static_cast<int>(cursor - out);
}

// A lone "M" has already produced 'T' and left 16 pending, so this adds "Q==" and the zero byte
// and returns 4. The state is not reset; initialise it again before encoding another text.
int base64EncodeBlockEnd(char* out, Base64EncodeState* state) {
    if (out == nullptr || state == nullptr) return 0;
    char* cursor = out;
    int result = static_cast<unsigned char>(state->result);
    if (state->step == 1) {
        *cursor++ = base64EncodeValue(result);
        *cursor++ = '=';
        *cursor++ = '=';
    } else if (state->step == 2) {
        *cursor++ = base64EncodeValue(result);
        *cursor++ = '=';
    }
    *cursor++ = '\0';
    return static_cast<int>(cursor - out);
}

void base64InitDecodeState(Base64DecodeState* state) {
    if (state == nullptr) return;
    state->step = 0;
    state->plainChar = 0;
}

int base64DecodeValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return -2;
    return -1;
}

int base64DecodeBlock(char const* text, int length, char* out, Base64DecodeState* state) {
    if (text == nullptr || out == nullptr || state == nullptr || length <= 0) return 0;
    char* cursor = out;
    // Going through unsigned char keeps a partial byte of 0x80 or more from being sign-extended
    // where char is signed.
    unsigned int partial = static_cast<unsigned char>(state->plainChar);
    for (int i = 0; i < length; ++i) {
        int value = base64DecodeValue(text[i]);
        // Line breaks, other foreign characters and '=' are skipped without moving the step. After
        // "TQ==" the step is still 2, so the next text needs a freshly initialised state.
        if (value < 0) continue;
        auto v = static_cast<unsigned int>(value);
        // Four characters become three bytes. For "TWFu" (19, 22, 5, 46): 19 << 2 is 76; 76 | 1 is
        // 77, 'M', leaving 96; 96 | 1 is 97, 'a', leaving 64; 64 | 46 is 110, 'n'.
        switch (state->step) {
            case 0:
                partial = (v << 2) & 0xFC;
                state->step = 1;
                break;
            case 1:
                *cursor++ = static_cast<char>(partial | (v >> 4));
                partial = (v << 4) & 0xF0;
                state->step = 2;
                break;
            case 2:
                *cursor++ = static_cast<char>(partial | (v >> 2));
                partial = (v << 6) & 0xC0;
                state->step = 3;
                break;
            default:
                *cursor++ = static_cast<char>(partial | v);
                partial = 0;
                state->step = 0;
                break;
        }
    }
    state->plainChar = static_cast<char>(partial);
    return static_cast<int>(cursor - out);
}

}  // namespace qzds
