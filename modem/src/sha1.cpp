// SHA-1 (FIPS 180-1) with the context interface whose result stays in the context.
#include "wanmodem/vesk.h"

namespace {

inline uint32_t rotl(uint32_t v, int bits) {
    return (v << bits) | (v >> (32 - bits));
}

}  // namespace

extern "C" {

void SHA1Reset(SHA1Context* c) {
    c->Length_Low = 0;
    c->Length_High = 0;
    c->Message_Block_Index = 0;
    c->Message_Digest[0] = 0x67452301;
    c->Message_Digest[1] = 0xEFCDAB89;
    c->Message_Digest[2] = 0x98BADCFE;
    c->Message_Digest[3] = 0x10325476;
    c->Message_Digest[4] = 0xC3D2E1F0;
    c->Computed = 0;
    c->Corrupted = 0;
}

int SHA1Result(SHA1Context* c) {
    if (c->Corrupted) return 0;
    if (!c->Computed) {
        SHA1PadMessage(c);
        c->Computed = 1;
    }
    return 1;
}

void SHA1Input(SHA1Context* c, const unsigned char* message, unsigned length) {
    if (!length) return;
    if (c->Computed || c->Corrupted) {
        c->Corrupted = 1;
        return;
    }
    while (length-- && !c->Corrupted) {
        c->Message_Block[c->Message_Block_Index++] = *message++;
        c->Length_Low += 8;
        if (c->Length_Low == 0) {
            c->Length_High++;
            if (c->Length_High == 0) c->Corrupted = 1;  // more than 2^64 bits
        }
        if (c->Message_Block_Index == 64) SHA1ProcessMessageBlock(c);
    }
}

void SHA1ProcessMessageBlock(SHA1Context* c) {
    static const uint32_t K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t W[80];
    for (int t = 0; t < 16; ++t) {
        W[t] = (uint32_t{c->Message_Block[t * 4]} << 24) |
               (uint32_t{c->Message_Block[t * 4 + 1]} << 16) |
               (uint32_t{c->Message_Block[t * 4 + 2]} << 8) | c->Message_Block[t * 4 + 3];
    }
    for (int t = 16; t < 80; ++t) W[t] = rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
    uint32_t A = c->Message_Digest[0], B = c->Message_Digest[1], C = c->Message_Digest[2],
             D = c->Message_Digest[3], E = c->Message_Digest[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) {
            f = (B & C) | (~B & D);
        } else if (t < 40 || t >= 60) {
            f = B ^ C ^ D;
        } else {
            f = (B & C) | (B & D) | (C & D);
        }
        const uint32_t temp = rotl(A, 5) + f + E + W[t] + K[t / 20];
        E = D;
        D = C;
        C = rotl(B, 30);
        B = A;
        A = temp;
    }
    c->Message_Digest[0] += A;
    c->Message_Digest[1] += B;
    c->Message_Digest[2] += C;
    c->Message_Digest[3] += D;
    c->Message_Digest[4] += E;
    c->Message_Block_Index = 0;
}

void SHA1PadMessage(SHA1Context* c) {
    c->Message_Block[c->Message_Block_Index++] = 0x80;
    if (c->Message_Block_Index > 56) {
        while (c->Message_Block_Index < 64) c->Message_Block[c->Message_Block_Index++] = 0;
        SHA1ProcessMessageBlock(c);
    }
    while (c->Message_Block_Index < 56) c->Message_Block[c->Message_Block_Index++] = 0;
    for (int i = 0; i < 4; ++i) {
        c->Message_Block[56 + i] = static_cast<unsigned char>(c->Length_High >> (24 - 8 * i));
        c->Message_Block[60 + i] = static_cast<unsigned char>(c->Length_Low >> (24 - 8 * i));
    }
    SHA1ProcessMessageBlock(c);
}

}  // extern "C"
