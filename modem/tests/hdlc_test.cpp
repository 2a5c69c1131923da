// Framing: check sequence, escaping, capacity limits and the decoders fed in pieces.
#include <gtest/gtest.h>

#include <vector>

#include "modem_sim.h"
#include "wanmodem/hdlc.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& in, int32_t cap = 4096) {
    Bytes out(static_cast<size_t>(cap));
    int32_t len = cap;
    if (hdlc_encode(in.data(), static_cast<int32_t>(in.size()), out.data(), &len) != 0) return {};
    out.resize(static_cast<size_t>(len));
    return out;
}

// Decodes a stream fed in pieces of `step` bytes; the packets of good frames.
std::vector<Bytes> decodeInPieces(const Bytes& stream, size_t step, int* last_result = nullptr) {
    std::vector<Bytes> packets;
    hdlc_decode_cookie cookie;
    hdlc_init_decode_cookie(&cookie);
    Bytes out(2048);
    int32_t produced = 0;
    for (size_t at = 0; at < stream.size();) {
        const size_t piece = std::min(step, stream.size() - at);
        size_t used = 0;
        while (used < piece) {
            int32_t in_len = static_cast<int32_t>(piece - used);
            int32_t out_len = static_cast<int32_t>(out.size()) - produced;
            const int rc = hdlc_decode_with_cookie(stream.data() + at + used, &in_len,
                                                   out.data() + produced, &out_len, &cookie);
            used += static_cast<size_t>(in_len);
            produced += out_len;
            if (rc == HDLC_MORE) break;
            if (last_result) *last_result = rc;
            if (rc == HDLC_OK) packets.emplace_back(out.begin(), out.begin() + produced);
            produced = 0;
            hdlc_init_decode_cookie(&cookie);
        }
        at += piece;
    }
    return packets;
}

TEST(HdlcEncode, CheckValueEmptyAndCapacity) {
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    Bytes expected = digits;
    expected.insert(expected.end(), {0x6E, 0x90, 0x7E});
    EXPECT_EQ(encode(digits), expected);
    EXPECT_EQ(encode({}), (Bytes{0x00, 0x00, 0x7E}));
    // Exactly the needed capacity succeeds, one byte less fails.
    EXPECT_EQ(encode(digits, 12), expected);
    Bytes out(11);
    int32_t len = 11;
    EXPECT_EQ(hdlc_encode(digits.data(), 9, out.data(), &len), -1);
}

TEST(HdlcEncode, CrcTableStartsAsInRfc1662) {
    EXPECT_EQ(sCrcTable[0], 0x0000);
    EXPECT_EQ(sCrcTable[1], 0x1189);
    EXPECT_EQ(sCrcTable[2], 0x2312);
    EXPECT_EQ(sCrcTable[3], 0x329B);
    EXPECT_EQ(sCrcTable[255], 0x0F78);
}

TEST(HdlcEncode, FlagAndEscapeBytesAreEscapedAndRoundTrip) {
    const Bytes packet = {0x7E, 0x01, 0x7D, 0x5E, 0x7E};
    const Bytes framed = encode(packet);
    EXPECT_EQ((Bytes(framed.begin(), framed.begin() + 6)),
              (Bytes{0x7D, 0x5E, 0x01, 0x7D, 0x5D, 0x5E}));
    EXPECT_EQ(modemsim::frame(packet), framed);  // the simulator's own framing agrees
    EXPECT_EQ(decodeInPieces(framed, 1000), std::vector<Bytes>{packet});
}

TEST(HdlcDecode, EverySplitGivesTheSamePacket) {
    // Check bytes that need escaping too: the last byte is the first one that puts 0x7D or
    // 0x7E into the packet's FCS.
    Bytes packet = {0x4B, 0x00, 0x0E, 0x00, 0x7D, 0x7E, 0x00};
    const auto escaped = [](unsigned byte) { return byte == 0x7D || byte == 0x7E; };
    bool found = false;
    for (unsigned last = 0; last <= 0xFF && !found; ++last) {
        packet.back() = static_cast<uint8_t>(last);
        const uint16_t fcs = modemsim::fcs16(packet);
        found = escaped(fcs & 0xFFu) || escaped(fcs >> 8);
    }
    ASSERT_TRUE(found);
    const Bytes framed = encode(packet);
    for (size_t step = 1; step <= framed.size(); ++step) {
        EXPECT_EQ(decodeInPieces(framed, step), std::vector<Bytes>{packet}) << "step " << step;
    }
}

TEST(HdlcDecode, IdleFlagOverflowAndBadCheck) {
    int last = -1;
    EXPECT_EQ(decodeInPieces({0x7E}, 1, &last), std::vector<Bytes>{Bytes{}});
    EXPECT_EQ(last, HDLC_OK);

    // A frame one byte longer than the capacity is dropped at its flag; the next one decodes.
    hdlc_decode_cookie cookie;
    hdlc_init_decode_cookie(&cookie);
    const Bytes big = encode(Bytes(9, 0x11));  // 9 + 2 check bytes need 11 bytes
    Bytes out(10);
    int32_t in_len = static_cast<int32_t>(big.size()) - 1;
    int32_t out_len = 10;
    EXPECT_EQ(hdlc_decode_with_cookie(big.data(), &in_len, out.data(), &out_len, &cookie),
              HDLC_MORE);
    in_len = 1;
    out_len = 10;
    EXPECT_EQ(hdlc_decode_with_cookie(big.data() + big.size() - 1, &in_len, out.data(), &out_len,
                                      &cookie),
              HDLC_OVERFLOW);
    hdlc_init_decode_cookie(&cookie);
    const Bytes small = encode({1, 2, 3});
    in_len = static_cast<int32_t>(small.size());
    out_len = 10;
    EXPECT_EQ(hdlc_decode_with_cookie(small.data(), &in_len, out.data(), &out_len, &cookie),
              HDLC_OK);
    EXPECT_EQ(out_len, 3);

    // A single flipped bit anywhere in a frame is caught.
    const Bytes good = encode({0x10, 0x20, 0x30, 0x40});
    for (size_t i = 0; i + 1 < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes bad = good;
            bad[i] ^= static_cast<uint8_t>(1 << bit);
            if (bad[i] == 0x7E || bad[i] == 0x7D || good[i] == 0x7D) continue;
            decodeInPieces(bad, bad.size(), &last);
            EXPECT_EQ(last, HDLC_BAD_CRC) << i << "/" << bit;
        }
    }
    EXPECT_EQ(hdlc_init_decode_cookie(nullptr), HDLC_NULL_COOKIE);
    EXPECT_EQ(hdlc_decode_with_cookie(good.data(), &in_len, out.data(), &out_len, nullptr),
              HDLC_NULL_COOKIE);
}

TEST(HdlcDecode, OneShotInPlace) {
    Bytes buf = encode({0x7D, 0x01, 0x7E});
    int32_t len = static_cast<int32_t>(buf.size());
    ASSERT_EQ(hdlc_decode(buf.data(), &len), HDLC_OK);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), (Bytes{0x7D, 0x01, 0x7E}));

    Bytes flag = {0x7E, 1, 2};
    len = 3;
    EXPECT_EQ(hdlc_decode(flag.data(), &len), HDLC_OK);
    EXPECT_EQ(len, 0);

    Bytes open_end = {1, 2, 0x7D};
    len = 3;
    EXPECT_EQ(hdlc_decode(open_end.data(), &len), HDLC_MORE);

    Bytes bad = encode({1, 2, 3});
    bad[0] ^= 1;
    len = static_cast<int32_t>(bad.size());
    EXPECT_EQ(hdlc_decode(bad.data(), &len), HDLC_BAD_CRC);
}

}  // namespace
