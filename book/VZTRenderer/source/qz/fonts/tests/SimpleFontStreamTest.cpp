// Tests of the simple font stream: reading a font file, missing files and shared open files.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "qz/fonts/SimpleFontStream.h"
#include "qz/fonts/TableReader.h"
#include "qzio/InputStreams.h"

namespace qz::fontaccess {
namespace {

std::string testFontPath() {
    return (std::filesystem::path(QZ_FONT_TEST_DATA) / "kern-ot.ttf").string();
}

TEST(SimpleFontStream, ReadsAFontFile) {
    SimpleFontStream stream(testFontPath().c_str());
    EXPECT_TRUE(stream.hasSource());
    ASSERT_TRUE(stream.isValid());
    const uint64_t size = stream.size();
    EXPECT_EQ(size, std::filesystem::file_size(testFontPath()));

    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(stream.read(bytes.data(), unsigned(size)), size);
    EXPECT_EQ(stream.position(), size);
    EXPECT_EQ(stream.read(bytes.data(), 4), 0u);  // at the end

    // The bytes read are the font: its tables can be found.
    const TableReader quor =
        findSfntTable(TableReader(bytes.data(), uint32_t(bytes.size())), makeTag("QUOR"));
    EXPECT_EQ(quor.length(), 15u);

    ASSERT_TRUE(stream.seek(4));
    uint8_t two[2];
    ASSERT_EQ(stream.read(two, 2), 2u);
    EXPECT_EQ(two[0] << 8 | two[1], 12);  // table count of the sfnt directory
}

TEST(SimpleFontStream, MissingFileIsInvalid) {
    SimpleFontStream stream("/nonexistent/dir/none.ttf");
    EXPECT_TRUE(stream.hasSource());
    EXPECT_FALSE(stream.isValid());
    uint8_t b[4];
    EXPECT_EQ(stream.read(b, 4), 0u);
    EXPECT_EQ(stream.size(), 0u);
}

TEST(SimpleFontStream, SharesAnOpenFileStream) {
    auto file = std::make_shared<qzio::__SimpleIStream_File>(testFontPath().c_str());
    {
        SimpleFontStream stream(file);
        EXPECT_EQ(file.use_count(), 2);
        ASSERT_TRUE(stream.isValid());
        uint8_t b[4];
        stream.read(b, 4);
        EXPECT_EQ(file->position(), 4u);  // one shared position
    }
    EXPECT_EQ(file.use_count(), 1);

    SimpleFontStream none{std::shared_ptr<qzio::__SimpleIStream_File>()};
    EXPECT_FALSE(none.hasSource());
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.seek(0));
}

}  // namespace
}  // namespace qz::fontaccess
