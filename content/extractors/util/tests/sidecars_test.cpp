// Side-car probing, previous book information, silent-delete markers and the text cleaner.
#include <extractutil.h>

#include <cstdlib>
#include <string>

#include "util_fixture.h"

namespace {

class SideCarTest : public ExtractorRootTest {};

TEST_F(SideCarTest, ProbesThePlacesInOrder) {
    write(root_ + "/var/local/token/activeprofile_hashedId.txt", "X");
    const std::string book = root_ + "/books/Book.vzt";
    mkdir((root_ + "/books/Book.sdr").c_str(), 0755);
    const std::string places[] = {
        root_ + "/books/BookX.han", root_ + "/books/Book.han", root_ + "/books/Book.sdr/BookX.han",
        root_ + "/books/Book.sdr/X.han", root_ + "/books/Book.sdr/Book.han"};
    EXPECT_EQ(sideCarExists(book.c_str(), "han", 1), 0);
    for (const auto& place : places) {
        write(place, "");
        EXPECT_EQ(sideCarExists(book.c_str(), "han", 1), 1) << place;
        unlink(place.c_str());
    }
    // Not beside: the first two places are not probed.
    write(places[1], "");
    EXPECT_EQ(sideCarExists(book.c_str(), "han", 0), 0);
    EXPECT_EQ(sideCarExists((root_ + "/books/NoDot").c_str(), "han", 1), 0);
    EXPECT_EQ(sideCarExists(nullptr, "han", 1), 0);
}

TEST_F(SideCarTest, PreviousBookInfoIsReadOnce) {
    write(root_ + "/var/local/token/activeprofile_hashedId.txt", "P1");
    write(root_ + "/mnt/us/documents/K1_EBOK_P1.prevbookinfo",
          "{\"lastAccess\":1700000000,\"percentFinished\":42.5,\"newTag\":true}");
    cJSON* info = getPreviousBookInfo("K1", "EBOK");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(getLastAccessedTime(info), 1700000000.0);
    EXPECT_EQ(getPercentFinished(info), 42.5);
    EXPECT_TRUE(isNewTag(info));
    cJSON_Delete(info);
    EXPECT_EQ(getPreviousBookInfo("K1", "EBOK"), nullptr);
    // Keys that would leave the documents folder are refused.
    write(root_ + "/mnt/us/x_EBOK_P1.prevbookinfo", "{}");
    EXPECT_EQ(getPreviousBookInfoFilePath("../x", "EBOK"), nullptr);
    EXPECT_EQ(getPreviousBookInfoFilePath("..", "EBOK"), nullptr);
    EXPECT_EQ(isNewTag(nullptr), false);
}

TEST_F(SideCarTest, MarkersFilesAndText) {
    const std::string book = root_ + "/books/b.vzt";
    EXPECT_EQ(getSilentDeleteIndicatorFilePath(book.c_str()), nullptr);
    write(book + ".sd", "");
    char* marker = getSilentDeleteIndicatorFilePath(book.c_str());
    EXPECT_STREQ(marker, (book + ".sd").c_str());
    free(marker);

    const char* extensions[] = {"han", "qzf"};
    write(root_ + "/books/b.han", "");
    write(root_ + "/books/b.qzf", "");
    EXPECT_EQ(removeSideCars((root_ + "/books").c_str(), "b.vzt", extensions, 0), -1);
    EXPECT_TRUE(exists(root_ + "/books/b.han"));
    EXPECT_EQ(removeSideCars((root_ + "/books").c_str(), "b.vzt", extensions, 2), 0);
    EXPECT_FALSE(exists(root_ + "/books/b.han"));
    EXPECT_FALSE(exists(root_ + "/books/b.qzf"));

    write(root_ + "/books/epoch", "  4102444800 tail\n");
    EXPECT_EQ(readEpochTimeFromFile((root_ + "/books/epoch").c_str()), 4102444800u);
    EXPECT_EQ(readEpochTimeFromFile((root_ + "/books/none").c_str()), 0u);

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a\tb\n", "a b"}, {"   ", ""}, {"  x  y ", "x y"}, {"", ""}};
    for (const auto& c : cases) {
        char* got = strip_ctrl_chars(c.in);
        EXPECT_STREQ(got, c.out) << c.in;
        free(got);
    }
}

}  // namespace
