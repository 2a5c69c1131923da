// Incremental base64 encoder and decoder (standard alphabet with '=' padding, no line
// breaks). Both carry their partial group between calls, so data can be fed in pieces.
#pragma once

namespace qzds {

struct Base64EncodeState {
    int step;        // bytes of the current 3-byte group already consumed: 0, 1 or 2
    char result;     // the 6-bit value pending for the next character
    int stepCount;   // kept for layout; always 0
};

struct Base64DecodeState {
    int step;        // position inside the current 4-character group: 0 to 3
    char plainChar;  // the partly filled output byte
};

void base64InitEncodeState(Base64EncodeState* state);
// The alphabet character of 0-63; '=' for anything larger.
char base64EncodeValue(int value);
// Encodes length bytes and returns the characters written (no terminator). out holds at
// least 4 * (length + 2) / 3 characters.
int base64EncodeBlock(char const* data, int length, char* out, Base64EncodeState* state);
// Closes the last group with its padding and a zero byte; returns the count written with
// the zero byte (4, 3 or 1).
int base64EncodeBlockEnd(char* out, Base64EncodeState* state);

void base64InitDecodeState(Base64DecodeState* state);
// The 6-bit value of an alphabet character, -2 for '=', -1 for anything else.
int base64DecodeValue(char c);
// Decodes length characters, skipping everything outside the alphabet, and returns the
// bytes completed into out (at most 3 * length / 4 + 1). A partial byte stays in the state.
int base64DecodeBlock(char const* text, int length, char* out, Base64DecodeState* state);

}  // namespace qzds
