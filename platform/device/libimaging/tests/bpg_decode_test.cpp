// BPG pictures decoded to gray: the luma plane, aligned rows, full and limited range.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "BpgFixtures.h"
#include "imaging.h"
#include "picture_writers.h"

namespace {

TEST(BpgDecoding, LumaPlaneBecomesTheGrayPicture) {
    qztest::YuvImage yuv = qztest::makeYuv(24, 16, "i400", 3);
    std::vector<uint8_t> stream = qztest::x265Encode(yuv, "--qp 4");
    ASSERT_FALSE(stream.empty()) << "x265 failed";
    qztest::DecodedPlanes reference;
    ASSERT_TRUE(qztest::de265Decode(stream, reference));
    for (bool limited : {false, true}) {
        qztest::BpgWriteOptions options;
        options.pixelFormat = 0;
        options.limitedRange = limited;
        options.width = 24;
        options.height = 15;
        std::vector<uint8_t> bpg = qztest::writeBpg(options, stream);
        ASSERT_FALSE(bpg.empty());
        std::string path = imagingtest::writeBytes(limited ? "limited.bpg" : "full.bpg",
                                                   std::string(bpg.begin(), bpg.end()));
        unsigned char* buffer = nullptr;
        int w = 0, h = 0, stride = 0;
        ASSERT_EQ(VG_DecodeBPGImageFile2Gray(path.c_str(), 32, &buffer, &w, &h, &stride), 1);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 15);
        EXPECT_EQ(stride, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int want = reference.sample(0, x, y);
                if (limited) want = std::clamp((want - 16) * 255 / 219, 0, 255);
                ASSERT_EQ(buffer[y * stride + x], want) << limited << " " << x << "," << y;
            }
        free(buffer);
        // A truncated file is refused.
        std::string cut =
            imagingtest::writeBytes("cut.bpg", std::string(bpg.begin(), bpg.begin() + 20));
        EXPECT_EQ(VG_DecodeBPGImageFile2Gray(cut.c_str(), 0, &buffer, &w, &h, &stride), 0);
        unlink(path.c_str());
        unlink(cut.c_str());
    }
}

}  // namespace
